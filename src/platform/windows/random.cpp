#include "platform/random.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>

namespace qlm::platform {

bool random_bytes(std::span<std::byte> out) {
    while (!out.empty()) {
        ULONG ask = static_cast<ULONG>(std::min<std::size_t>(out.size(), 1u << 30));
        if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()), ask,
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG)))
            return false;
        out = out.subspan(ask);
    }
    return true;
}

}  // namespace qlm::platform
