// Reading the TLS trust anchor: X.509 certificates in PEM text form.
#pragma once

#include <cstddef>
#include <string_view>

namespace qlm::crypto {

// Number of X.509 certificates that read from `pem`; 0 when none reads (or the text is not PEM).
std::size_t count_pem_certificates(std::string_view pem);

// True when `pem` holds at least one readable certificate and nothing unreadable after it.
bool is_pem_certificate(std::string_view pem);

}  // namespace qlm::crypto
