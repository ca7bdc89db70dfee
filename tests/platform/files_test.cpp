// Bounded reads of regular files, on real files in a temporary folder.
#include "platform/files.h"
#include "platform/read_regular_file_fixture.h"

#include <gtest/gtest.h>

#include <string>

namespace qlm::platform {
namespace {

TEST_F(ReadRegularFile, SizeAgainstTheLimit) {
    struct Case { const char* name; std::size_t size, limit; bool read; };
    constexpr Case cases[] = {
        {"empty", 0, 10, true},        {"empty, no room", 0, 0, true}, {"under", 9, 10, true},
        {"exactly the limit", 10, 10, true}, {"one over", 11, 10, false},
    };
    for (const auto& c : cases) {
        std::string bytes(c.size, 'q');
        auto path = write(c.name, bytes);
        auto content = read_regular_file(path, c.limit);
        ASSERT_EQ(content.has_value(), c.read) << c.name;
        if (content) {
            EXPECT_EQ(*content, bytes) << c.name;
        }
        else EXPECT_EQ(content.error(), std::errc::file_too_large) << c.name;
    }
}

TEST_F(ReadRegularFile, SmallFileUnderALargeLimitTakesItsOwnSize) {
    // The launcher reads its own few-megabyte file with the 128 MiB artifact limit.
    auto content = read_regular_file(write("launcher", std::string(4096, 'L')), 134217728);
    ASSERT_TRUE(content);
    EXPECT_EQ(content->size(), 4096u);
    EXPECT_LT(content->capacity(), 65536u);
}

}  // namespace
}  // namespace qlm::platform
