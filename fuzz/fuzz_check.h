// What every fuzzer here shares: the input as text, and a check that stops the run with a
// reason when the code under test breaks one of its own promises, so that libFuzzer keeps
// the input as a crash like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace qlm::fuzz {

// The fuzzer's bytes as the text the parsers take.
inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Aborts with `what` unless `ok`.
inline void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    std::abort();
}

}  // namespace qlm::fuzz
