#include "crypto/pem.h"

#include "crypto/backend/primitives.h"

namespace qlm::crypto {

std::size_t count_pem_certificates(std::string_view pem) { return backend::read_pem_certificates(pem).certificates; }

bool is_pem_certificate(std::string_view pem) {
    backend::PemReading reading = backend::read_pem_certificates(pem);
    return reading.certificates > 0 && !reading.unreadable_block;
}

}  // namespace qlm::crypto
