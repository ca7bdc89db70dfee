#include "gcrypt_library.h"

#include <gcrypt.h>

namespace qlm::crypto {

void ensure_gcrypt() {
    static const bool ready = [] {
        gcry_check_version(nullptr);
        // Only public data passes through here: no key material needs locked pages.
        gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
        gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
        return true;
    }();
    (void)ready;
}

}  // namespace qlm::crypto
