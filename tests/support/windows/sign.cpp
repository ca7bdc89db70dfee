// Release signatures with the Linux openssl program (there is no OpenSSL for this target),
// the same Ed25519 signing the stand-in's publisher does.
#include "support/devserver.h"

#include <vector>

namespace qlm::test {

std::vector<std::uint64_t> sign_payload(std::string_view payload, const std::filesystem::path& keys) {
    TempDir scratch;
    write_text(scratch.path() / "payload", payload);
    std::vector<std::uint64_t> result;
    if (run_and_wait({"/usr/bin/openssl", "pkeyutl", "-sign", "-rawin", "-inkey", (keys / "release.key").string(), "-in",
                      (scratch.path() / "payload").string(), "-out", (scratch.path() / "signature").string()},
                     scratch.path() / "openssl.log") != 0)
        return result;
    for (unsigned char byte : read_text(scratch.path() / "signature")) result.push_back(byte);
    return result;
}

}  // namespace qlm::test
