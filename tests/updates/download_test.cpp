/*
 * Runs fetch_artifact against a local test server and checks four things after each try: the
 * result or its message, the progress events, the requests the server saw, and the exact contents
 * of the target folder. An artifact is stored as its hash plus ".exe" once its bytes are verified,
 * and as the hash plus ".part" while incomplete, so a later try can ask for just the missing
 * range. The server is made to misbehave through knob strings, which have to be reset before the
 * next scenario. Folder and server live for a whole test, so table-driven cases clear or rewrite
 * the files that an earlier case could have left.
 */
#include "updates/download.h"

#include "platform/files.h"
#include "support/devserver.h"
#include "support/system.h"
#include "updates/install.h"
#include "updates/release.h"

#include <gtest/gtest.h>

namespace qlm::updates {
namespace {

using namespace std::chrono_literals;

// One recorded event: the stage text and the fraction done, where 1.0 is the whole artifact.
struct Progress {
    std::string text;
    float progress = 0;
};

// Keeps the progress a download reports; a download has no notices to give.
class ProgressLog final : public UpdateReport {
public:
    // The stage arrives as a view, so it is copied into a string that outlasts the call.
    void progress(std::string_view stage, float fraction) override { events.push_back({std::string(stage), fraction}); }
    void notice(const Message& message) override { ADD_FAILURE() << "only progress events: " << message; }

    std::vector<Progress> events;
};

// Makes n bytes that look random but are the same for the same seed, so a test can rebuild the
// expected content at will. The arithmetic is unsigned and wraps by design. Each byte is taken
// from the top of the state because the low bits of such a generator repeat after short cycles.
// Different seeds stand for different artifacts.
std::string pattern_bytes(std::size_t n, unsigned seed) {
    std::string s(n, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : s) {
        x = x * 1664525u + 1013904223u;
        c = static_cast<char>(x >> 24);
    }
    return s;
}

// Gives each test a fresh server and an empty folder. The folder is a child of the temporary
// directory, which leaves room for a sibling path that does not exist. The server is declared last
// and is therefore destroyed first, before the directory goes.
class FetchArtifact : public ::testing::Test {
protected:
    void SetUp() override {
        // A failed start ends SetUp with a fatal assertion, and the test body is then not run, so
        // tests may use server_ without checking it.
        auto started = test::DevServer::start();
        ASSERT_TRUE(started) << started.error();
        server_.emplace(std::move(*started));
        folder_ = install_.path() / "installed";
        std::filesystem::create_directories(folder_);
    }

    // Publishes the bytes under their own hash and returns the matching description. Tests that
    // need a lying server call put_artifact again with the same hash and other bytes.
    Artifact serve(std::string_view bytes) {
        Artifact a{sha256_hex(bytes), bytes.size()};
        server_->put_artifact(a.sha256, bytes);
        return a;
    }

    struct Run {
        std::expected<std::filesystem::path, Message> result;
        std::vector<Progress> events;
    };

    // Performs one download into folder_ with a new client and a new log, so no events carry over
    // between calls. The limit goes to the client, while read_size is the first member of the
    // download options. folder_ is read at call time, so a test can redirect later fetches by
    // assigning it.
    Run fetch(const Artifact& a, std::size_t read_size = net::MAX_READ_SIZE, std::chrono::milliseconds limit = 120s,
              std::string ticket = std::string(test::TEST_TICKET)) {
        auto client = net::make_service_client(server_->ca_pem(), limit);
        ProgressLog log;
        Run run{fetch_artifact(a, folder_, *client, server_->base_url(), ticket, log, "Downloading game",
                               DownloadOptions{read_size}),
                {}};
        // The events can be taken only now: the log fills while fetch_artifact runs, and Run was
        // built with an empty list.
        run.events = std::move(log.events);
        return run;
    }

    // The folder holds exactly `names` (no temporary left behind).
    void expect_folder(std::vector<std::string> names) {
        // Directory iteration has no defined order, so both lists are sorted before they are
        // compared.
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
    // `at` lists the byte counts at which an event is expected. They fit one event per 65536 or
    // more new bytes, plus one at the end: with reads of 40000, the counts 40000 and 120000 pass
    // silently, while 80000, 160000 and the final 200000 are reported.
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
        // The seed changes per case because two cases share the size 200000. With equal bytes they
        // would share a hash, and the second would find the file already installed and report
        // nothing.
        Artifact a = serve(pattern_bytes(c.size, seed++));
        auto run = fetch(a, c.read_size);
        ASSERT_TRUE(run.result) << run.result.error();
        EXPECT_EQ(*run.result, folder_ / (a.sha256 + ".exe"));
        std::vector<float> expected;
        // The same float division is used for the expectation, since the comparison below is exact
        // and has no tolerance.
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
    if (!test::ON_WINDOWS) {  // Windows files have no mode bits
        EXPECT_EQ(std::filesystem::status(*first.result).permissions() & std::filesystem::perms::mask,
                  static_cast<std::filesystem::perms>(0755));
    }
    expect_folder({a.sha256 + ".exe"});

    // A matching file: nothing is requested, no progress.
    std::size_t before = server_->requests();
    auto again = fetch(a);
    ASSERT_TRUE(again.result);
    EXPECT_TRUE(again.events.empty());
    EXPECT_EQ(server_->requests(), before);

    // One changed byte: downloaded again.
    std::string damaged = bytes;
    // Flipping one bit keeps the length at 150000, so a check of the size alone would accept this
    // file; the content has to be hashed.
    damaged[1000] ^= 1;
    test::write_text(*first.result, damaged);
    auto repaired = fetch(a);
    ASSERT_TRUE(repaired.result);
    EXPECT_EQ(server_->requests(), before + 1);
    EXPECT_EQ(test::read_text(*repaired.result), bytes);
}

TEST_F(FetchArtifact, WrongBodiesNeverCarryTheFinalName) {
    std::string bytes = pattern_bytes(100000, 3);
    Artifact a = serve(bytes);
    const std::string partial = a.sha256 + ".part";
    // What the folder holds afterwards: nothing, or the partial file with the bytes that
    // arrived before the body went wrong, kept for the next try.
    struct Case { std::string knobs; std::string_view message; std::size_t kept; };
    // A body one byte short keeps its 99999 bytes, as they may still be a good beginning, while
    // one byte too many leaves nothing. The redirect must not be followed: that address has no
    // server, and trying it would give the message for an unreachable service, as in the NoServer
    // test, not RELEASE_UNAVAILABLE.
    const Case cases[] = {
        {"extra=1", RELEASE_VERIFICATION_FAILED, 0},
        {"truncate=1", RELEASE_VERIFICATION_FAILED, 99999},
        {"drop_after=70000", DOWNLOAD_INTERRUPTED, 70000},
        {"status=401", SESSION_EXPIRED, 0},
        {"status=403", SESSION_EXPIRED, 0},
        {"status=404", RELEASE_UNAVAILABLE, 0},
        {"redirect=https://127.0.0.1:1/", RELEASE_UNAVAILABLE, 0},
    };
    for (const Case& c : cases) {
        // Without this, the partial file left by the truncated or dropped case would turn the next
        // case into a resumed download.
        std::filesystem::remove(folder_ / partial);
        ASSERT_TRUE(server_->reset() && server_->misbehave(c.knobs));
        auto run = fetch(a);
        ASSERT_FALSE(run.result) << c.knobs;
        EXPECT_EQ(run.result.error(), c.message) << c.knobs;
        // Zero means no file at all; an empty partial file would fail here too.
        if (c.kept == 0) {
            expect_folder({});
        } else {
            expect_folder({partial});
            EXPECT_EQ(test::read_text(folder_ / partial), bytes.substr(0, c.kept)) << c.knobs;
        }
    }
    std::filesystem::remove(folder_ / partial);
    ASSERT_TRUE(server_->reset());

    // Size + 1 bytes.
    ASSERT_TRUE(server_->misbehave("extra=1"));
    // The read that carries the extra byte fails at once, before any event for it.
    auto over = fetch(a, 65536);
    ASSERT_FALSE(over.result);
    // The first read of 65536 bytes is reported. The second would bring the total to 100001, above
    // the size of 100000, so one event is all there is.
    ASSERT_EQ(over.events.size(), 1u);
    EXPECT_EQ(over.events[0].progress, 65536.0f / 100000.0f);
    ASSERT_TRUE(server_->reset());

    // Right length, other content: nothing of it is kept.
    Artifact lie{a.sha256, a.size};
    // Replaces the content behind the same hash with bytes of equal length, so the length check
    // passes and only the hash can tell.
    server_->put_artifact(a.sha256, pattern_bytes(100000, 4));
    auto wrong = fetch(lie);
    ASSERT_FALSE(wrong.result);
    EXPECT_EQ(wrong.result.error(), RELEASE_VERIFICATION_FAILED);
    expect_folder({});

    // A ticket the server does not know gives the same message as the 401 and 403 cases above.
    auto refused = fetch(a, 65536, 120s, std::string(64, 'e'));
    ASSERT_FALSE(refused.result);
    EXPECT_EQ(refused.result.error(), SESSION_EXPIRED);
}

// Each case starts with the first 120000 of 300000 bytes on disk and checks what the server is
// asked, where progress starts and how much survives a failure.
TEST_F(FetchArtifact, ResumesFromThePartialFileAndBadServersLoseNothing) {
    const std::string bytes = pattern_bytes(300000, 11);
    Artifact a = serve(bytes);
    const std::filesystem::path partial = folder_ / (a.sha256 + ".part");
    const std::size_t held = 120000;
    const std::string asked = "range=bytes=" + std::to_string(held) + "-";
    // `kept`: the partial file's length afterwards (its bytes are the artifact's first ones);
    // `first_event`: the fraction of the first progress event.
    struct Case {
        std::string knobs;
        std::string_view message;  // empty: installed
        std::size_t kept;
        float first_event;
    };
    // A resumed download first reports what it already holds: 120000 of 300000 is 0.4. If the
    // server ignores the range and sends everything, counting restarts, so the first event is at
    // 65536. A body that runs too long is undone back to the 120000 bytes held before, whereas a
    // dropped connection keeps its gain, 220000 in all.
    const Case cases[] = {
        {.knobs = "", .message = "", .kept = 0, .first_event = 0.4f},
        {.knobs = "ignore_range=1", .message = "", .kept = 0, .first_event = 65536.0f / 300000.0f},
        {.knobs = "range_shift=1", .message = RELEASE_VERIFICATION_FAILED, .kept = held, .first_event = -1},
        {.knobs = "range_past=1", .message = RELEASE_VERIFICATION_FAILED, .kept = held, .first_event = -1},
        {.knobs = "extra=1", .message = RELEASE_VERIFICATION_FAILED, .kept = held, .first_event = 0.4f},
        {.knobs = "drop_after=100000", .message = DOWNLOAD_INTERRUPTED, .kept = held + 100000, .first_event = 0.4f},
        // A range that can never be served drops the partial file; the whole file is then
        // asked for and refused alike.
        {.knobs = "status=416", .message = RELEASE_UNAVAILABLE, .kept = 0, .first_event = -1},
        {.knobs = "status=500", .message = RELEASE_UNAVAILABLE, .kept = held, .first_event = -1},
    };
    for (const Case& c : cases) {
        // The previous case may have installed the file, and a matching installed file would be
        // reused without a request.
        std::filesystem::remove(folder_ / (a.sha256 + ".exe"));
        test::write_text(partial, bytes.substr(0, held));
        ASSERT_TRUE(server_->reset());
        if (!c.knobs.empty()) {
            ASSERT_TRUE(server_->misbehave(c.knobs));
        }
        // The log is read as one growing text; cutting off its earlier length leaves just the
        // entries of this fetch.
        std::string log_before = server_->log();
        auto run = fetch(a);
        std::string log = server_->log().substr(log_before.size());
        EXPECT_NE(log.find(asked), std::string::npos) << c.knobs << ": the request asks for the rest\n" << log;
        if (c.first_event < 0) {
            EXPECT_TRUE(run.events.empty()) << c.knobs;
        } else {
            ASSERT_FALSE(run.events.empty()) << c.knobs;
            EXPECT_EQ(run.events.front().progress, c.first_event) << c.knobs;
        }
        if (c.message.empty()) {
            ASSERT_TRUE(run.result) << c.knobs << ": " << run.result.error();
            EXPECT_EQ(test::read_text(*run.result), bytes) << c.knobs;
            EXPECT_EQ(run.events.back().progress, 1.0f) << c.knobs;
            expect_folder({a.sha256 + ".exe"});
            continue;
        }
        ASSERT_FALSE(run.result) << c.knobs;
        EXPECT_EQ(run.result.error(), c.message) << c.knobs;
        if (c.kept == 0) {
            expect_folder({});
            continue;
        }
        expect_folder({a.sha256 + ".part"});
        EXPECT_EQ(test::read_text(partial), bytes.substr(0, c.kept)) << c.knobs;
    }

    // What a dropped connection left is continued: the next try asks only for what is missing.
    ASSERT_TRUE(server_->reset());
    // This is the state the drop_after case leaves: 220000 bytes, so exactly 80000 are missing.
    test::write_text(partial, bytes.substr(0, held + 100000));
    std::string log_before = server_->log();
    auto finished = fetch(a);
    ASSERT_TRUE(finished.result) << finished.result.error();
    EXPECT_EQ(test::read_text(*finished.result), bytes);
    std::string log = server_->log().substr(log_before.size());
    EXPECT_NE(log.find("range=bytes=" + std::to_string(held + 100000) + "- sent=" + std::to_string(80000)),
              std::string::npos)
        << log;
}

// The range_status knob affects only requests with a range, unlike status, which answers the
// whole-file request as well. This lets the second try succeed and shows that a refused range
// costs one extra request, not the download.
TEST_F(FetchArtifact, ARangeTheServerCanNeverServeDropsThePartialFileAndStartsOverOnce) {
    const std::string bytes = pattern_bytes(300000, 15);
    Artifact a = serve(bytes);
    const std::filesystem::path partial = folder_ / (a.sha256 + ".part");
    // The text stops after "status=" so that it matches whichever status the case provokes. In the
    // other string, "range=-" is how the log shows a request without a range.
    const std::string asked = "GET /releases/" + a.sha256 + ".bin range=bytes=120000- status=";
    const std::string whole = "GET /releases/" + a.sha256 + ".bin range=- status=200";
    struct Case {
        std::string knobs;
        bool starts_over;
    };
    const Case cases[] = {
        {.knobs = "range_status=416", .starts_over = true},  // with "Content-Range: bytes */300000"
        {.knobs = "range_status=501", .starts_over = true},
        {.knobs = "range_status=206", .starts_over = true},  // a 206 that names no bytes: "bytes */300000"
        {.knobs = "range_status=503", .starts_over = false}, // a passing trouble: what is held stays
    };
    for (const Case& c : cases) {
        std::filesystem::remove(folder_ / (a.sha256 + ".exe"));
        test::write_text(partial, bytes.substr(0, 120000));
        ASSERT_TRUE(server_->reset() && server_->misbehave(c.knobs));
        std::string log_before = server_->log();
        std::size_t before = server_->requests();
        auto run = fetch(a);
        std::string log = server_->log().substr(log_before.size());
        EXPECT_NE(log.find(asked), std::string::npos) << c.knobs << "\n" << log;
        if (!c.starts_over) {
            ASSERT_FALSE(run.result) << c.knobs;
            EXPECT_EQ(run.result.error(), RELEASE_UNAVAILABLE) << c.knobs;
            // A single request: the failure is returned at once, with no fallback to the whole
            // file, so the 120000 held bytes are still there for a later try.
            EXPECT_EQ(server_->requests(), before + 1) << c.knobs;
            expect_folder({a.sha256 + ".part"});
            EXPECT_EQ(test::read_text(partial), bytes.substr(0, 120000)) << c.knobs;
            continue;
        }
        ASSERT_TRUE(run.result) << c.knobs << ": " << run.result.error();
        EXPECT_EQ(test::read_text(*run.result), bytes) << c.knobs;
        EXPECT_EQ(server_->requests(), before + 2) << c.knobs << ": the range once, then the whole file once";
        EXPECT_NE(log.find(whole), std::string::npos) << c.knobs << "\n" << log;
        ASSERT_FALSE(run.events.empty()) << c.knobs;
        EXPECT_EQ(run.events.front().progress, 65536.0f / 300000.0f) << c.knobs << ": counted from the first byte";
        expect_folder({a.sha256 + ".exe"});
    }
}

// Damage in a partial file shows only when the finished file is hashed, so the missing rest is
// fetched first and the whole file after it. The second try must be the last, or a server with bad
// content would cause an endless loop.
TEST_F(FetchArtifact, DamagedPartialFileIsDownloadedWholeOnce) {
    const std::string bytes = pattern_bytes(200000, 12);
    Artifact a = serve(bytes);
    const std::filesystem::path partial = folder_ / (a.sha256 + ".part");
    std::string damaged = bytes.substr(0, 90000);
    // The flipped bit lies within the 90000 held bytes, so the 110000 bytes the server adds are
    // right and still cannot make the hash match.
    damaged[500] ^= 1;

    test::write_text(partial, damaged);
    std::size_t before = server_->requests();
    auto repaired = fetch(a);
    ASSERT_TRUE(repaired.result) << repaired.result.error();
    EXPECT_EQ(test::read_text(*repaired.result), bytes);
    EXPECT_EQ(server_->requests(), before + 2) << "the rest, then the whole file";
    expect_folder({a.sha256 + ".exe"});

    // A server whose file is wrong as well: the failure comes after the second try, and
    // nothing of either stays.
    std::filesystem::remove(*repaired.result);
    test::write_text(partial, damaged);
    server_->put_artifact(a.sha256, pattern_bytes(200000, 13));
    // Counted anew, since the repair above already added two requests.
    before = server_->requests();
    auto wrong = fetch(a);
    ASSERT_FALSE(wrong.result);
    EXPECT_EQ(wrong.result.error(), RELEASE_VERIFICATION_FAILED);
    EXPECT_EQ(server_->requests(), before + 2);
    expect_folder({});

    // A partial file longer than the artifact is no part of it: the whole file is fetched.
    server_->put_artifact(a.sha256, bytes);
    // 200004 bytes against a size of 200000: there is no rest to ask for, so the request must
    // carry no range.
    test::write_text(partial, bytes + "tail");
    std::string log_before = server_->log();
    auto longer = fetch(a);
    ASSERT_TRUE(longer.result) << longer.result.error();
    EXPECT_EQ(test::read_text(*longer.result), bytes);
    EXPECT_EQ(server_->log().substr(log_before.size()).find("range=bytes"), std::string::npos);

    // A complete, right partial file (the process died before the rename) needs no request.
    std::filesystem::remove(*longer.result);
    test::write_text(partial, bytes);
    before = server_->requests();
    auto complete = fetch(a);
    ASSERT_TRUE(complete.result) << complete.result.error();
    EXPECT_EQ(server_->requests(), before);
    // Unlike a reused installed file, which reports nothing, a completed partial file gives one
    // event at 1.0.
    ASSERT_EQ(complete.events.size(), 1u);
    EXPECT_EQ(complete.events[0].progress, 1.0f);
    expect_folder({a.sha256 + ".exe"});
}

// Two downloads of one artifact must not write to the same partial file. The one that finds it
// locked fetches everything on its own and installs the result, leaving the other's file in place.
TEST_F(FetchArtifact, PartialFileHeldByAnotherDownloadIsLeftAlone) {
    const std::string bytes = pattern_bytes(150000, 14);
    Artifact a = serve(bytes);
    const std::filesystem::path partial = folder_ / (a.sha256 + ".part");
    test::write_text(partial, bytes.substr(0, 50000));
    // Locks are per open file, so the other holder may as well live in this process.
    auto other = PartialFile::open(folder_, a);
    // Two checks: the outer one says that opening did not fail, the inner one that this caller
    // really got the file.
    ASSERT_TRUE(other && *other);

    std::string log_before = server_->log();
    auto run = fetch(a);
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(test::read_text(*run.result), bytes);
    EXPECT_EQ(server_->log().substr(log_before.size()).find("range=bytes"), std::string::npos)
        << "the whole file, not the other download's rest";
    EXPECT_EQ(test::read_text(partial), bytes.substr(0, 50000)) << "the other download's bytes are untouched";
    expect_folder({a.sha256 + ".exe", a.sha256 + ".part"});

    // Once the holder has let go, the file is free again.
    other->reset();
    auto again = PartialFile::open(folder_, a);
    ASSERT_TRUE(again && *again);
    EXPECT_EQ((*again)->size(), 50000u);
}

TEST_F(FetchArtifact, TimeLimitsAndFolderProblems) {
    Artifact a = serve(pattern_bytes(100000, 5));
    const std::string partial = a.sha256 + ".part";
    ASSERT_TRUE(server_->misbehave("hang=1"));
    // The server accepts the request but sends no answer, so the client's 500 ms limit ends it
    // before any body, and no partial file appears.
    auto silent = fetch(a, 65536, 500ms);
    ASSERT_FALSE(silent.result);
    EXPECT_EQ(silent.result.error(), CANNOT_REACH_UPDATE_SERVICE);
    expect_folder({});

    // A body that keeps moving has no wall-clock limit: 40000 bytes at 20000 bytes a second
    // outlast a whole-request limit of half a second.
    Artifact slow_one = serve(pattern_bytes(40000, 6));
    ASSERT_TRUE(server_->reset() && server_->misbehave("rate=20000"));
    auto slow = fetch(slow_one, 65536, 500ms);
    ASSERT_TRUE(slow.result) << slow.result.error();
    // Removed so that the folder check after the stalled download sees only the partial file.
    std::filesystem::remove(*slow.result);
    ASSERT_TRUE(server_->reset());

    // A body that stops is given up under the stall rule and keeps what it had.
    ASSERT_TRUE(server_->misbehave("stall_after=30000"));
    // The client limit is a generous 120 s here, so that the short stall rule is what ends the
    // download: fewer than 4096 bytes within a 300 ms window.
    auto client = net::make_service_client(server_->ca_pem(), 120s);
    ProgressLog stall_log;
    auto stalled = fetch_artifact(a, folder_, *client, server_->base_url(), test::TEST_TICKET, stall_log,
                                  "Downloading game",
                                  DownloadOptions{.stall = {.min_bytes = 4096, .window = 300ms}});
    ASSERT_FALSE(stalled);
    EXPECT_EQ(stalled.error(), DOWNLOAD_INTERRUPTED);
    expect_folder({partial});
    EXPECT_EQ(std::filesystem::file_size(folder_ / partial), 30000u);
    ASSERT_TRUE(server_->reset());
    std::filesystem::remove(folder_ / partial);

    // A leftover temporary in the earlier name form, for this very process id, is no obstacle.
    std::string pid = std::to_string(platform::process_id());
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

// Uses plain TEST without the fixture, since no server may be running. The client still needs a
// certificate, which comes from the development keys. Failing to connect must give its own message
// and no progress event, not even one at zero.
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
