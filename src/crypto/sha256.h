// SHA-256: one-shot and incremental (OpenSSL or libgcrypt underneath, chosen by the build).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace qlm::crypto {

using Sha256Digest = std::array<std::byte, 32>;

// Incremental hasher; feed `update` any number of times, then `finish` once.
class Sha256 {
public:
    Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    ~Sha256();

    // Adds bytes to the running digest.
    void update(std::span<const std::byte> bytes);
    void update(std::string_view text);

    // The digest of everything fed so far; the hasher starts over afterwards.
    Sha256Digest finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Digest of one byte sequence.
Sha256Digest sha256(std::span<const std::byte> bytes);
Sha256Digest sha256(std::string_view text);

}  // namespace qlm::crypto
