#include "updates/download.h"

#include "support/devserver.h"
#include "updates/install.h"
#include "updates/release.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace qlm::updates {
namespace {

using namespace std::chrono_literals;

struct Progress {
    std::string text;
    float progress = 0;
};

// Keeps the progress a download reports; a download has no notices to give.
class ProgressLog final : public UpdateReport {
public:
    void progress(std::string_view stage, float fraction) override { events.push_back({std::string(stage), fraction}); }
    void notice(const Message& message) override { ADD_FAILURE() << "only progress events: " << message; }

    std::vector<Progress> events;
};

std::string pattern_bytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

class FetchArtifact : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = test::DevServer::start();
        ASSERT_TRUE(started) << started.error();
        server_.emplace(std::move(*started));
        folder_ = install_.path() / "installed";
        std::filesystem::create_directories(folder_);
    }

    Artifact serve(std::string_view bytes) {
        Artifact a{sha256_hex(bytes), bytes.size()};
        server_->put_artifact(a.sha256, bytes);
        return a;
    }

    struct Run {
        std::expected<std::filesystem::path, Message> result;
        std::vector<Progress> events;
    };

    Run fetch(const Artifact& a, std::size_t read_size = net::MAX_READ_SIZE, std::chrono::milliseconds limit = 120s,
              std::string ticket = std::string(test::TEST_TICKET)) {
        auto client = net::make_service_client(server_->ca_pem(), limit);
        ProgressLog log;
        Run run{fetch_artifact(a, folder_, *client, server_->base_url(), ticket, log, "Downloading game",
                               DownloadOptions{read_size}),
                {}};
        run.events = std::move(log.events);
        return run;
    }

    // The folder holds exactly `names` (no temporary left behind).
    void expect_folder(std::vector<std::string> names) {
        std::vector<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(found, names);
    }

    test::TempDir install_;
    std::filesystem::path folder_;
    std::optional<test::DevServer> server_;
};

TEST_F(FetchArtifact, ProgressSequences) {
    struct Case { std::size_t size; std::size_t read_size; std::vector<std::uint64_t> at; };
    const Case cases[] = {
        {100, 65536, {100}},
        {200000, 65536, {65536, 131072, 196608, 200000}},
        {200000, 40000, {80000, 160000, 200000}},
        {65536, 65536, {65536}},
        {65537, 65536, {65536, 65537}},
    };
    unsigned seed = 1;
    for (const Case& c : cases) {
        Artifact a = serve(pattern_bytes(c.size, seed++));
        auto run = fetch(a, c.read_size);
        ASSERT_TRUE(run.result) << run.result.error();
        EXPECT_EQ(*run.result, folder_ / (a.sha256 + ".exe"));
        std::vector<float> expected;
        for (std::uint64_t at : c.at) expected.push_back(static_cast<float>(at) / static_cast<float>(c.size));
        std::vector<float> got;
        for (const Progress& p : run.events) {
            EXPECT_EQ(p.text, "Downloading game");
            got.push_back(p.progress);
        }
        EXPECT_EQ(got, expected) << c.size << " in reads of " << c.read_size;
        EXPECT_EQ(got.back(), 1.0f);
    }
}

TEST_F(FetchArtifact, InstalledFileIsExecutableAndReusedOrReplaced) {
    std::string bytes = pattern_bytes(150000, 9);
    Artifact a = serve(bytes);
    auto first = fetch(a);
    ASSERT_TRUE(first.result) << first.result.error();
    EXPECT_EQ(test::read_text(*first.result), bytes);
    struct stat st {};
    ASSERT_EQ(stat(first.result->c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
    expect_folder({a.sha256 + ".exe"});

    // A matching file: nothing is requested, no progress.
    std::size_t before = server_->requests();
    auto again = fetch(a);
    ASSERT_TRUE(again.result);
    EXPECT_TRUE(again.events.empty());
    EXPECT_EQ(server_->requests(), before);

    // One changed byte: downloaded again.
    std::string damaged = bytes;
    damaged[1000] ^= 1;
    test::write_text(*first.result, damaged);
    auto repaired = fetch(a);
    ASSERT_TRUE(repaired.result);
    EXPECT_EQ(server_->requests(), before + 1);
    EXPECT_EQ(test::read_text(*repaired.result), bytes);
}

TEST_F(FetchArtifact, WrongBodiesLeaveNothing) {
    std::string bytes = pattern_bytes(100000, 3);
    Artifact a = serve(bytes);
    struct Case { std::string knobs; std::string_view message; };
    const Case cases[] = {
        {"extra=1", RELEASE_VERIFICATION_FAILED},
        {"truncate=1", RELEASE_VERIFICATION_FAILED},
        {"drop_after=70000", DOWNLOAD_INTERRUPTED},
        {"status=401", SESSION_EXPIRED},
        {"status=403", SESSION_EXPIRED},
        {"status=404", RELEASE_UNAVAILABLE},
        {"redirect=https://127.0.0.1:1/", RELEASE_UNAVAILABLE},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(server_->reset() && server_->misbehave(c.knobs));
        auto run = fetch(a);
        ASSERT_FALSE(run.result) << c.knobs;
        EXPECT_EQ(run.result.error(), c.message) << c.knobs;
        expect_folder({});
    }
    ASSERT_TRUE(server_->reset());

    // Size + 1 bytes.
    ASSERT_TRUE(server_->misbehave("extra=1"));
    // The read that carries the extra byte fails at once, before any event for it.
    auto over = fetch(a, 65536);
    ASSERT_FALSE(over.result);
    ASSERT_EQ(over.events.size(), 1u);
    EXPECT_EQ(over.events[0].progress, 65536.0f / 100000.0f);
    ASSERT_TRUE(server_->reset());

    // Right length, other content.
    Artifact lie{a.sha256, a.size};
    server_->put_artifact(a.sha256, pattern_bytes(100000, 4));
    auto wrong = fetch(lie);
    ASSERT_FALSE(wrong.result);
    EXPECT_EQ(wrong.result.error(), RELEASE_VERIFICATION_FAILED);
    expect_folder({});

    auto refused = fetch(a, 65536, 120s, std::string(64, 'e'));
    ASSERT_FALSE(refused.result);
    EXPECT_EQ(refused.result.error(), SESSION_EXPIRED);
}

TEST_F(FetchArtifact, TimeLimitsAndFolderProblems) {
    Artifact a = serve(pattern_bytes(100000, 5));
    ASSERT_TRUE(server_->misbehave("hang=1"));
    auto silent = fetch(a, 65536, 500ms);
    ASSERT_FALSE(silent.result);
    EXPECT_EQ(silent.result.error(), CANNOT_REACH_UPDATE_SERVICE);

    ASSERT_TRUE(server_->reset() && server_->misbehave("rate=20000"));
    auto slow = fetch(a, 65536, 1500ms);
    ASSERT_FALSE(slow.result);
    EXPECT_EQ(slow.result.error(), DOWNLOAD_INTERRUPTED);
    expect_folder({});
    ASSERT_TRUE(server_->reset());

    // A leftover temporary in the Part's old form, for this very process id, is no obstacle.
    std::string pid = std::to_string(getpid());
    test::write_text(folder_ / (a.sha256 + "." + pid + ".part"), "stale");
    auto past_leftover = fetch(a);
    ASSERT_TRUE(past_leftover.result) << past_leftover.result.error();
    std::filesystem::remove(folder_ / (a.sha256 + "." + pid + ".part"));
    std::filesystem::remove(*past_leftover.result);

    // A folder that does not exist cannot take the file.
    folder_ = install_.path() / "nowhere";
    auto homeless = fetch(a);
    ASSERT_FALSE(homeless.result);
    EXPECT_EQ(homeless.result.error(), CHECK_PERMISSIONS);
}

TEST(FetchArtifactOffline, NoServer) {
    test::TempDir dir;
    auto client = net::make_service_client(test::read_text(test::dev_keys_dir() / "ca.pem"));
    ProgressLog log;
    auto result = fetch_artifact({std::string(64, 'a'), 10}, dir.path(), *client, "https://127.0.0.1:1",
                                 test::TEST_TICKET, log, "Updating launcher");
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), CANNOT_REACH_UPDATE_SERVICE);
    EXPECT_TRUE(log.events.empty());
}

}  // namespace
}  // namespace qlm::updates
