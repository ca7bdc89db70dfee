// Files written into a fresh temporary folder, for the bounded-read tests.
#pragma once

#include "platform/test_folder.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace qlm::platform {

namespace fs = std::filesystem;

class ReadRegularFile : public testing::TestFolder {
protected:
    fs::path write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return dir_ / name;
    }
};

}  // namespace qlm::platform
