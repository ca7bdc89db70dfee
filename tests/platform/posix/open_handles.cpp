#include "platform/open_handles.h"

#include <filesystem>
#include <iterator>

namespace qlm::testing {

std::ptrdiff_t open_handles() {
    namespace fs = std::filesystem;
    return std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator());
}

}  // namespace qlm::testing
