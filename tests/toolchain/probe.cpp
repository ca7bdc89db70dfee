// A small program for the build's own checks: an exit status, a crash, and embedded bytes
// compared with the file they came from.
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "common/embed.h"

QLM_EMBEDDED_DECLARE(toolchain_fixture);

namespace {

int usage() {
    std::fputs("usage: qlm-toolchain-probe exit STATUS | crash | embedded FILE\n", stderr);
    return 2;
}

int compare_embedded(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path);
        return 1;
    }
    std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    auto embedded = QLM_EMBEDDED(toolchain_fixture);
    if (embedded.size() != file.size()) {
        std::fprintf(stderr, "embedded %zu bytes, the file has %zu\n", embedded.size(), file.size());
        return 1;
    }
    for (std::size_t i = 0; i < file.size(); ++i) {
        if (embedded[i] != file[i]) {
            std::fprintf(stderr, "byte %zu differs: embedded %d, file %d\n", i, embedded[i], file[i]);
            return 1;
        }
    }
    // The bytes start where the directive aligned them.
    if (reinterpret_cast<std::uintptr_t>(embedded.data()) % 16 != 0) {
        std::fputs("embedded bytes are not 16-byte aligned\n", stderr);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    std::string_view mode = argv[1];
    if (mode == "exit" && argc == 3) {
        std::string_view text = argv[2];
        int status = 0;
        auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), status);
        if (error != std::errc{} || end != text.data() + text.size()) return usage();
        std::puts("exiting");
        return status;
    }
    if (mode == "crash" && argc == 2) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
        return 0;
    }
    if (mode == "embedded" && argc == 3) return compare_embedded(argv[2]);
    return usage();
}
