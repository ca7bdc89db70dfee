#include "crypto/backend/primitives.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>

namespace qlm::crypto::backend {

PemReading read_pem_certificates(std::string_view pem) {
    PemReading result;
    if (pem.empty() || pem.size() > INT_MAX) return result;
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio) return result;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
        ++result.certificates;
        X509_free(cert);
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
