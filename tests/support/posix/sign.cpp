// Release signatures with OpenSSL, as the stand-in's publisher makes them.
#include "support/devserver.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>

namespace qlm::test {

std::vector<std::uint64_t> sign_payload(std::string_view payload, const std::filesystem::path& keys) {
    std::vector<std::uint64_t> result;
    FILE* file = std::fopen((keys / "release.key").c_str(), "rb");
    if (!file) return result;
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    if (!key) return result;
    unsigned char signature[64];
    std::size_t length = sizeof signature;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    if (EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestSign(ctx, signature, &length, reinterpret_cast<const unsigned char*>(payload.data()),
                       payload.size()) == 1)
        result.assign(signature, signature + length);
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    ERR_clear_error();
    return result;
}

}  // namespace qlm::test
