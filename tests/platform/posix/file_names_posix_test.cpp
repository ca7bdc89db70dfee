// On Linux a name is bytes: what the pair gets it keeps, valid UTF-8 or not.
#include "platform/file_names.h"

#include <gtest/gtest.h>

namespace qlm::platform {
namespace {

TEST(PathTextOnLinux, BytesStayBytes) {
    for (const char* text : {"Jos\xE9", "\xE6\x9D", "\xFF/\xFE"}) {
        EXPECT_EQ(path_from_utf8(text).native(), text);
        EXPECT_EQ(utf8_from_path(path_from_utf8(text)), text);
    }
}

}  // namespace
}  // namespace qlm::platform
