// The system handle behind a File or a LoopbackListener is closed exactly once,
// however the owners are moved: counted in the system's own table of the process.
#include "platform/files.h"
#include "platform/socket.h"
#include "platform/open_handles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace qlm::platform {
namespace {

namespace fs = std::filesystem;

using qlm::testing::open_handles;

class Descriptors : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = fs::temp_directory_path() / ("qlm-descriptors-" + std::to_string(process_id()));
        std::ofstream(path_, std::ios::binary) << "quellmoor";
    }
    void TearDown() override { fs::remove(path_); }

    fs::path path_;
};

TEST_F(Descriptors, MovedFilesCloseOnceAndKeepReading) {
    auto before = open_handles();
    {
        auto first = File::open_read(path_);
        auto second = File::open_read(path_);
        ASSERT_TRUE(first && second);
        File moved(std::move(*first));
        EXPECT_FALSE(first->is_open());
        *second = std::move(moved);  // closes what `second` held
        EXPECT_EQ(open_handles(), before + 1);
        std::byte buffer[16];
        auto n = second->read(buffer);
        ASSERT_TRUE(n);
        EXPECT_EQ(*n, 9u);
        EXPECT_TRUE(second->close());
        EXPECT_FALSE(second->is_open());
        EXPECT_FALSE(second->read(buffer)) << "a closed file reads nothing";
    }
    EXPECT_EQ(open_handles(), before);
}

TEST_F(Descriptors, MovedListenerClosesOnce) {
    // The first socket may open the network stack's own handles (Winsock does), which stay.
    ASSERT_TRUE(LoopbackListener::bind());
    auto before = open_handles();
    {
        auto bound = LoopbackListener::bind();
        ASSERT_TRUE(bound);
        LoopbackListener listener = std::move(*bound);
        ASSERT_FALSE(listener.set_non_blocking());
        auto port = listener.port();
        ASSERT_TRUE(port);
        auto nothing = listener.accept_pending();
        ASSERT_TRUE(nothing);
        EXPECT_FALSE(nothing->has_value());
        EXPECT_EQ(open_handles(), before + 1);
        listener.close();
        EXPECT_EQ(open_handles(), before);
        EXPECT_FALSE(listener.port()) << "a closed listener has no port";
        EXPECT_FALSE(bound->port()) << "the moved-from listener owns nothing";
    }
    EXPECT_EQ(open_handles(), before);
}

TEST_F(Descriptors, AListenerWithoutItsSocketRefusesEveryCall) {
    auto closed = LoopbackListener::bind();
    auto moved_from = LoopbackListener::bind();
    ASSERT_TRUE(closed && moved_from);
    closed->close();
    LoopbackListener taker = std::move(*moved_from);
    const auto bad = std::make_error_code(std::errc::bad_file_descriptor);
    for (LoopbackListener* listener : {&*closed, &*moved_from}) {
        EXPECT_EQ(listener->set_non_blocking(), bad);
        auto port = listener->port();
        ASSERT_FALSE(port);
        EXPECT_EQ(port.error(), bad);
        auto accepted = listener->accept_pending();
        ASSERT_FALSE(accepted);
        EXPECT_EQ(accepted.error(), bad);
    }
    EXPECT_TRUE(taker.port()) << "the socket went with the move";
}

}  // namespace
}  // namespace qlm::platform
