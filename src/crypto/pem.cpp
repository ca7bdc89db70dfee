#include "crypto/pem.h"

#include "crypto/backend/primitives.h"

namespace qlm::crypto {

PemCertificates read_pem_certificates(std::string_view pem) { return backend::read_pem_certificates(pem); }

std::optional<std::vector<Certificate>> trust_anchors_of(std::string_view pem) {
    PemCertificates reading = backend::read_pem_certificates(pem);
    if (reading.certificates.empty() || reading.unreadable_block) return std::nullopt;
    return std::move(reading.certificates);
}

}  // namespace qlm::crypto
