// A patch as a server or mirror could send it, applied to a fixed base. Whatever the reader
// accepts must write exactly the target's length in whole blocks; and any bytes, taken as a
// target, must come back unchanged through the writer and the reader.
#include "fuzz_check.h"
#include "updates/patch.h"

#include <cstring>
#include <string>

using namespace qlm;
using qlm::fuzz::check;

namespace {

// The base the seeds were made from: 40,000 bytes of a repeating sentence.
const std::string& base() {
    static const std::string text = [] {
        std::string s;
        while (s.size() < 40000) s += "The quick launcher patched the slow game. ";
        s.resize(40000);
        return s;
    }();
    return text;
}

struct Result {
    bool ok = false;
    std::string out;
    std::size_t writes = 0;
};

Result apply(std::string_view patch, std::uint64_t target_size, std::uint64_t base_size) {
    Result result;
    std::size_t at = 0;
    updates::PatchIo io{
        .read_patch = [&](std::span<std::byte> out) -> std::optional<std::size_t> {
            std::size_t n = std::min(out.size(), patch.size() - at);
            std::memcpy(out.data(), patch.data() + at, n);
            at += n;
            return n;
        },
        .read_base = [&](std::uint64_t offset, std::span<std::byte> out) {
            if (offset + out.size() > base().size()) return false;
            std::memcpy(out.data(), base().data() + offset, out.size());
            return true;
        },
        .write = [&](std::span<const std::byte> bytes) {
            // Bounded: a hostile header may claim a large target.
            if (result.out.size() < (1u << 20)) result.out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            ++result.writes;
            return true;
        },
        .target_size = target_size,
        .base_size = base_size,
    };
    result.ok = updates::apply_patch(io).has_value();
    return result;
}

std::uint64_t field(std::string_view s, std::size_t at, int bytes) {
    std::uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= std::uint64_t(static_cast<unsigned char>(s[at + i])) << (8 * i);
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);
    if (text.size() >= 36) {
        // The sizes the header names, so that the fuzzer gets past the header's checks.
        const std::uint64_t target_size = field(text, 16, 8);
        const std::uint64_t base_size = field(text, 24, 8);
        const std::uint64_t block = field(text, 12, 4);
        if (base_size == 0 || base_size == base().size()) {
            Result result = apply(text, target_size, base_size);
            if (result.ok) {
                check(block >= updates::MIN_PATCH_BLOCK && block <= updates::MAX_PATCH_BLOCK,
                      "a patch with an impossible block length was applied");
                check(result.writes == (target_size + block - 1) / block, "a block was written in pieces or not at all");
                check(target_size > (1u << 20) || result.out.size() == target_size,
                      "an applied patch wrote another length than its target's");
            }
        }
    }

    if (size > 0 && size <= 200000) {
        const auto target = std::as_bytes(std::span(data, size));
        for (std::string_view from : {std::string_view(), std::string_view(base())}) {
            const std::string patch = updates::build_patch(target, std::as_bytes(std::span(from.data(), from.size())));
            Result result = apply(patch, size, from.size());
            check(result.ok && result.out == text, "a written patch does not make its target");
        }
    }
    return 0;
}
