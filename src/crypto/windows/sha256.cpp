// SHA-256 through libgcrypt: under Wine it hashes about seven times faster than BCrypt,
// and verifying a downloaded artifact is bound by the hash.
#include "crypto/sha256.h"

#include "gcrypt_library.h"

#include <gcrypt.h>

#include <cstring>
#include <new>

namespace qlm::crypto {

struct Sha256::State {
    gcry_md_hd_t md = nullptr;
    ~State() { gcry_md_close(md); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
    ensure_gcrypt();
    if (gcry_md_open(&state_->md, GCRY_MD_SHA256, 0) != 0) throw std::bad_alloc();
}
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;
Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::byte> bytes) {
    if (!bytes.empty()) gcry_md_write(state_->md, bytes.data(), bytes.size());
}

Sha256Digest Sha256::finish() {
    Sha256Digest digest{};
    std::memcpy(digest.data(), gcry_md_read(state_->md, GCRY_MD_SHA256), digest.size());
    gcry_md_reset(state_->md);
    return digest;
}

Sha256Digest sha256(std::span<const std::byte> bytes) {
    ensure_gcrypt();
    Sha256Digest digest{};
    gcry_md_hash_buffer(GCRY_MD_SHA256, digest.data(), bytes.data(), bytes.size());
    return digest;
}

}  // namespace qlm::crypto
