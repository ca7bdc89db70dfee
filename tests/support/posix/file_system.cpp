#include "support/file_system.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

namespace qlm::test {

bool make_fifo(const std::filesystem::path& path) { return mkfifo(path.c_str(), 0644) == 0; }

// read(2)'s count.
std::uint64_t bytes_read_by_process() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:") return value;
    return 0;
}

}  // namespace qlm::test
