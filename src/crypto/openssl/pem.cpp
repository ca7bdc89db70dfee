#include "crypto/backend/primitives.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>

namespace qlm::crypto::backend {

PemCertificates read_pem_certificates(std::string_view pem) {
    PemCertificates result;
    if (pem.empty() || pem.size() > INT_MAX) return result;
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return result;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        int size = i2d_X509(cert, nullptr);
        Certificate der(size > 0 ? static_cast<std::size_t>(size) : 0);
        unsigned char* out = reinterpret_cast<unsigned char*>(der.data());
        bool encoded = size > 0 && i2d_X509(cert, &out) == size;
        X509_free(cert);
        if (!encoded) {
            result.unreadable_block = true;
            break;
        }
        result.certificates.push_back(std::move(der));
    }
    // The end of a bundle leaves "no start line" queued; anything else means a block that
    // looked like PEM did not read.
    unsigned long err = ERR_peek_last_error();
    if (err != 0 && !(ERR_GET_LIB(err) == ERR_LIB_PEM && ERR_GET_REASON(err) == PEM_R_NO_START_LINE))
        result.unreadable_block = true;
    ERR_clear_error();
    BIO_free(bio);
    return result;
}

}  // namespace qlm::crypto::backend
