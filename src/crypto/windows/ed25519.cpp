// Ed25519 through libgcrypt. It takes S + L as well as S, and fails or crashes on messages
// near 64 KiB: the shared code refuses both before we are called.
#include "crypto/backend/primitives.h"

#include "gcrypt_library.h"

#include <gcrypt.h>

namespace qlm::crypto::backend {

namespace {

struct Sexp {
    gcry_sexp_t value = nullptr;
    Sexp() = default;
    Sexp(const Sexp&) = delete;
    Sexp& operator=(const Sexp&) = delete;
    ~Sexp() { gcry_sexp_release(value); }
};

}  // namespace

bool ed25519_verify(const Ed25519PublicKey& key, std::span<const std::byte> message,
                    std::span<const std::byte, 64> signature) {
    ensure_gcrypt();
    Sexp public_key, signed_data, signature_value;
    if (gcry_sexp_build(&public_key.value, nullptr, "(public-key (ecc (curve Ed25519) (flags eddsa) (q %b)))",
                        static_cast<int>(key.size()), key.data()) != 0)
        return false;
    if (gcry_sexp_build(&signature_value.value, nullptr, "(sig-val (eddsa (r %b) (s %b)))", 32, signature.data(), 32,
                        signature.data() + 32) != 0)
        return false;
    if (gcry_sexp_build(&signed_data.value, nullptr, "(data (flags eddsa) (hash-algo sha512) (value %b))",
                        static_cast<int>(message.size()), message.data()) != 0)
        return false;
    return gcry_pk_verify(signature_value.value, signed_data.value, public_key.value) == 0;
}

}  // namespace qlm::crypto::backend
