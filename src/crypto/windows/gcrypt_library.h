// libgcrypt wants one initialisation before first use, from any thread.
#pragma once

namespace qlm::crypto {

// Initialises libgcrypt on the first call; later calls return at once.
void ensure_gcrypt();

}  // namespace qlm::crypto
