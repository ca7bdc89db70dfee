// Reading the TLS trust anchors: X.509 certificates in PEM text form, as DER for the
// client that pins them. The one reader of certificate files in the program.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace qlm::crypto {

// One X.509 certificate in its DER encoding, checked to decode as a certificate.
using Certificate = std::vector<std::byte>;

struct PemCertificates {
    std::vector<Certificate> certificates;  // in the order of the text
    // A block that began like PEM did not read; reading stopped there.
    bool unreadable_block = false;
};

// Every certificate block of `pem` (labels "CERTIFICATE" and "X509 CERTIFICATE") read in
// order, stopping at the first block that does not read. Text outside blocks and blocks of
// other kinds are passed over.
PemCertificates read_pem_certificates(std::string_view pem);

// The trust anchors `pem` names: all of its certificates, or nothing when none reads or any
// block does not read. A file that reads only in part would trust less, or other, than it says.
std::optional<std::vector<Certificate>> trust_anchors_of(std::string_view pem);

}  // namespace qlm::crypto
