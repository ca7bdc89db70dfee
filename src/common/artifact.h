// One executable named by a signed release: its digest text and length.
#pragma once

#include <cstdint>
#include <string>

namespace qlm {

struct Artifact {
    std::string sha256;  // as the release wrote it, letter case included
    std::uint64_t size = 0;

    bool operator==(const Artifact&) const = default;
};

}  // namespace qlm
