#include "crypto/pem.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>

namespace qlm::crypto {

namespace {

struct Reading {
    std::size_t certificates = 0;
    bool trailing_garbage = false;
};

Reading read_all(std::string_view pem) {
    Reading result;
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
        result.trailing_garbage = true;
    ERR_clear_error();
    BIO_free(bio);
    return result;
}

}  // namespace

std::size_t count_pem_certificates(std::string_view pem) { return read_all(pem).certificates; }

bool is_pem_certificate(std::string_view pem) {
    Reading reading = read_all(pem);
    return reading.certificates > 0 && !reading.trailing_garbage;
}

}  // namespace qlm::crypto
