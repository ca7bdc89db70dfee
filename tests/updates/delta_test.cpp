#include "updates/delta.h"

#include "bytes_fixtures.h"
#include "support/devserver.h"
#include "support/system.h"
#include "updates/byte_ranges.h"
#include "updates/chunk_index.h"
#include "updates/download.h"
#include "updates/install.h"
#include "updates/release.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

namespace qlm::updates {
namespace {

class ProgressLog final : public UpdateReport {
public:
    void progress(std::string_view, float fraction) override { fractions.push_back(fraction); }
    void notice(const Message& message) override { ADD_FAILURE() << "no notices: " << message; }
    std::vector<float> fractions;
};

using fixtures::noise;

std::string index_of(const std::string& bytes) {
    return write_chunk_index(build_chunk_index(std::as_bytes(std::span(bytes.data(), bytes.size()))));
}

// What the server's log says about the requests since `before`: bytes sent for artifact
// bodies, and the asked ranges.
struct Traffic {
    std::uint64_t sent = 0;
    std::size_t ranges = 0;
    std::size_t whole = 0;  // answers of 200 for the artifact itself
    std::size_t parts = 0;  // parts of multipart answers
};

Traffic traffic(const std::string& log, const std::string& artifact_sha) {
    Traffic t;
    static const std::regex sent(R"(sent=(\d+))");
    static const std::regex parts(R"(parts=(\d+))");
    std::size_t at = 0;
    while (at < log.size()) {
        std::size_t end = log.find('\n', at);
        if (end == std::string::npos) end = log.size();
        std::string line = log.substr(at, end - at);
        at = end + 1;
        std::smatch m;
        if (std::regex_search(line, m, sent)) t.sent += std::stoull(m[1].str());
        const bool ours = line.find(artifact_sha + ".bin") != std::string::npos;
        if (ours && line.find("status=206") != std::string::npos) ++t.ranges;
        if (ours && std::regex_search(line, m, parts)) t.parts += std::stoull(m[1].str());
        if (ours && line.find("status=200") != std::string::npos) ++t.whole;
    }
    return t;
}

class FetchByIndex : public ::testing::Test {
protected:
    void SetUp() override {
        auto started = test::DevServer::start();
        ASSERT_TRUE(started) << started.error();
        server_.emplace(std::move(*started));
        folder_ = install_.path() / "installé 東京";
        std::filesystem::create_directories(folder_);
        old_ = noise(900000, 1);
        new_ = old_;
        new_.replace(300000, 10, "changed!!!");
        new_.insert(600000, noise(3000, 2));
        // The old release's game, installed as the launcher leaves it.
        test::write_text(folder_ / (sha256_hex(old_) + ".exe"), old_);
        artifact_ = {sha256_hex(new_), new_.size()};
        server_->put_artifact(artifact_.sha256, new_);
        const std::string index = index_of(new_);
        index_ = {sha256_hex(index), index.size()};
        server_->put_artifact(index_.sha256, index);
    }

    struct Run {
        std::expected<std::filesystem::path, Message> result;
        std::vector<float> fractions;
        Traffic traffic;
    };

    Run fetch(const DeltaSource& delta) {
        auto client = net::make_service_client(server_->ca_pem());
        ProgressLog log;
        std::string before = server_->log();
        Run run{fetch_artifact(artifact_, folder_, *client, server_->base_url(), test::TEST_TICKET, log,
                               "Downloading game", {}, delta),
                {}, {}};
        run.fractions = std::move(log.fractions);
        run.traffic = traffic(settled_log().substr(before.size()), artifact_.sha256);
        return run;
    }

    // The server's log once every body it began has logged what it sent: an answer left
    // unread logs its bytes when the server notices, which may be after the run.
    std::string settled_log() const {
        auto count = [](const std::string& log, std::string_view word) {
            std::size_t n = 0;
            for (std::size_t at = log.find(word); at != std::string::npos; at = log.find(word, at + 1)) ++n;
            return n;
        };
        std::string log = server_->log();
        for (int waited = 0; count(log, " length=") != count(log, " sent=") && waited < 2000; ++waited) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            log = server_->log();
        }
        return log;
    }

    DeltaSource local_delta() const { return {index_, {folder_ / (sha256_hex(old_) + ".exe")}}; }
    std::filesystem::path partial() const { return partial_path_for(folder_, artifact_); }
    std::filesystem::path target() const { return folder_ / (artifact_.sha256 + ".exe"); }

    test::TempDir install_;
    std::filesystem::path folder_;
    std::optional<test::DevServer> server_;
    std::string old_, new_;
    Artifact artifact_, index_;
};

TEST_F(FetchByIndex, FetchesOnlyWhatChangedWithProgressByBytesInPlace) {
    auto run = fetch(local_delta());
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(test::read_text(*run.result), new_);
    EXPECT_FALSE(std::filesystem::exists(partial()));
    EXPECT_EQ(run.traffic.whole, 0u);
    // Both changed stretches in one request, answered as two parts.
    EXPECT_EQ(run.traffic.ranges, 1u);
    EXPECT_EQ(run.traffic.parts, 2u);
    EXPECT_LE(run.traffic.sent, index_.size + 4 * PIECE_MAX + 3000 + 400);
    ASSERT_FALSE(run.fractions.empty());
    EXPECT_TRUE(std::is_sorted(run.fractions.begin(), run.fractions.end()));
    EXPECT_EQ(run.fractions.back(), 1.0f);
    // One event per checked chunk: copied pieces move the bar as fetched ones do.
    EXPECT_EQ(run.fractions.size(), build_chunk_index(std::as_bytes(std::span(new_.data(), new_.size()))).chunks.size());
}

TEST_F(FetchByIndex, RangesThatOutgrowOneHeaderGoInSeveralRequests) {
    // An edit every 12000 bytes of 4 MB: more ranges than one Range header holds.
    old_ = noise(4000000, 4);
    test::write_text(folder_ / (sha256_hex(old_) + ".exe"), old_);
    std::string edited = old_;
    for (std::size_t at = 1000; at < edited.size(); at += 12000) edited[at] ^= 0x55;
    artifact_ = {sha256_hex(edited), edited.size()};
    server_->put_artifact(artifact_.sha256, edited);
    const std::string index = index_of(edited);
    index_ = {sha256_hex(index), index.size()};
    server_->put_artifact(index_.sha256, index);
    new_ = edited;
    auto run = fetch(local_delta());
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(test::read_text(*run.result), edited);
    EXPECT_EQ(run.traffic.whole, 0u);
    EXPECT_GE(run.traffic.ranges, 2u);
    EXPECT_GT(run.traffic.parts, 200u);
    // Each request's parts: as many as its header holds, so far fewer requests than parts.
    EXPECT_LE(run.traffic.ranges * 150, run.traffic.parts + 150);
}

TEST(RangeRequest, AsksForAsManyRangesInOrderAsTheHeaderHolds) {
    std::vector<FetchRange> ranges;
    for (std::uint64_t k = 0; k < 1000; ++k) ranges.push_back({100000000 + k * 5000, 100000000 + k * 5000 + 1200});
    std::size_t at = 0, requests = 0;
    while (at < ranges.size()) {
        RangeRequest request = range_request(std::span(ranges).subspan(at));
        ASSERT_GE(request.count, 1u);
        EXPECT_LE(request.header.size(), MAX_RANGE_HEADER);
        std::string expected = "bytes=";
        for (std::size_t k = at; k < at + request.count; ++k)
            expected += (k > at ? "," : "") + std::to_string(ranges[k].first) + "-" + std::to_string(ranges[k].end - 1);
        EXPECT_EQ(request.header, expected);
        // Not one range fewer than would fit.
        if (at + request.count < ranges.size()) {
            EXPECT_GT(expected.size() + 20, MAX_RANGE_HEADER);
        }
        at += request.count;
        ++requests;
    }
    EXPECT_EQ(requests, 6u);  // 199 ranges of 19 characters and a comma a header
    const FetchRange lone[] = {{7, 8}};
    EXPECT_EQ(range_request(lone).header, "bytes=7-7");
}

// Ranges 2-4 and 9-11 of a 20-byte artifact, as a server could answer them.
TEST(RangesBody, ReadsTheAskedPartsAndNothingElse) {
    const FetchRange asked[] = {{2, 5}, {9, 12}};
    auto part = [](std::string_view bounds) {
        return "Content-Type: application/octet-stream\r\nContent-Range: bytes " + std::string(bounds) + "/20\r\n\r\n";
    };
    // `count` head lines of `length` bytes each that mean nothing here.
    auto lines = [](std::size_t count, std::size_t length) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) text += "X:" + std::string(length - 2, 'a') + "\r\n";
        return text;
    };
    const std::string one = part("2-4") + "abc", two = part("9-11") + "xyz";
    const std::string nginx = "\r\n--b1\r\n" + one + "\r\n--b1\r\n" + two + "\r\n--b1--\r\n";
    struct Case {
        const char* name;
        std::string body;
        std::size_t done;
        BodyFault fault;
    };
    const Case cases[] = {
        {"as nginx writes it", nginx, 2, BodyFault::none},
        {"no CRLF before the first delimiter or after the last", "--b1\r\n" + one + "\r\n--b1\r\n" + two + "\r\n--b1--", 2,
         BodyFault::none},
        {"head names in another case, another head line",
         "--b1\r\nX-Part: 1\r\ncontent-range: bytes 2-4/20\r\n\r\nabc\r\n--b1\r\n" + two + "\r\n--b1--", 2, BodyFault::none},
        {"a part that names another range", "--b1\r\n" + one + "\r\n--b1\r\n" + part("8-10") + "wxy\r\n--b1--", 1,
         BodyFault::malformed},
        {"another total", "--b1\r\nContent-Range: bytes 2-4/21\r\n\r\nabc", 0, BodyFault::malformed},
        {"a part with no Content-Range", "--b1\r\nContent-Type: x\r\n\r\nabc", 0, BodyFault::malformed},
        {"two Content-Range lines", "--b1\r\nContent-Range: bytes 2-4/20\r\n" + part("2-4") + "abc", 0, BodyFault::malformed},
        {"head lines at their bounds", "--b1\r\n" + lines(5, 256) + part("2-4") + "abc\r\n--b1\r\n" + two + "\r\n--b1--", 2,
         BodyFault::none},
        {"a head line over its bound", "--b1\r\n" + lines(1, 257) + part("2-4") + "abc", 0, BodyFault::malformed},
        {"too many head lines", "--b1\r\n" + lines(6, 4) + part("2-4") + "abc", 0, BodyFault::malformed},
        {"another boundary between the parts", "--b1\r\n" + one + "\r\n--b2\r\n" + two + "\r\n--b1--", 1, BodyFault::malformed},
        {"bytes after the closing delimiter", nginx + "x", 2, BodyFault::malformed},
        {"cut inside the second part", nginx.substr(0, nginx.find("xyz") + 1), 1, BodyFault::broken},
        {"cut in the delimiter after the first part", nginx.substr(0, nginx.find("abc") + 6), 1, BodyFault::broken},
        {"cut before the closing delimiter's end", nginx.substr(0, nginx.size() - 3), 2, BodyFault::broken},
    };
    for (const Case& c : cases) {
        std::size_t at = 0;
        RangesBody body(
            [&](std::span<std::byte> out) -> std::optional<std::size_t> {
                // Three bytes a read, so that heads and delimiters span reads.
                std::size_t n = std::min({out.size(), c.body.size() - at, std::size_t{3}});
                std::memcpy(out.data(), c.body.data() + at, n);
                at += n;
                return n;
            },
            "b1", asked, 20);
        std::string got;
        for (const FetchRange& range : asked) {
            std::string bytes(range.end - range.first, '\0');
            if (!body.read(std::as_writable_bytes(std::span(bytes)))) break;
            got += bytes;
        }
        EXPECT_EQ(body.ranges_done(), c.done) << c.name;
        EXPECT_EQ(body.fault(), c.fault) << c.name;
        EXPECT_EQ(got, std::string("abcxyz").substr(0, 3 * c.done)) << c.name;
    }
}

TEST_F(FetchByIndex, EveryServerFaultFallsBack) {
    // `installed`: the new file ends up installed (else the message); `whole`: answers of
    // 200 for the artifact (whole bodies, sent or begun); `at_most`: bytes the server sent,
    // all requests together.
    struct Case {
        const char* name;
        std::string knobs;
        std::string index_bytes;  // served under the index's name instead of the index
        std::string_view message;
        std::size_t whole;
        std::uint64_t at_most;
    };
    const std::uint64_t full = 900000 + 3000;
    const std::uint64_t index_size = index_.size;
    const std::string wrong_index = index_of(noise(900000, 9));
    // The fixture's two changed stretches lie in its second and third chunks: a body cut
    // before the second stretch leaves the first two chunks in place for the resume.
    const ChunkIndex chunks = build_chunk_index(std::as_bytes(std::span(new_.data(), new_.size())));
    std::uint64_t two_chunks = 0;
    for (std::size_t p = 0; p < chunks.chunks[0].pieces + chunks.chunks[1].pieces; ++p) two_chunks += chunks.pieces[p].length;
    ASSERT_GT(two_chunks, 300010u);
    ASSERT_LT(two_chunks, 600000u);
    const std::uint64_t ranges_sent = 30000;  // what the changed stretches cost, framing and retries included
    const std::uint64_t unread = 200000;      // 2 s of a body at 100 KB/s: a late close, not a read
    const Case cases[] = {
        {"ranges ignored (200)", "ignore_range=1", "", "", 3, index_size + 3 * full},
        {"a range that starts late", "range_shift=1", "", "", 1, index_size + full + ranges_sent},
        {"a range past the end", "range_past=1", "", "", 1, index_size + full + ranges_sent},
        {"an index that fails its digest", "", wrong_index, "", 1, wrong_index.size() + full},
        {"an index cut short", "", std::string(index_of(new_)).substr(0, 100), "", 1, 100 + full},
        {"no such index", "status=404", "", RELEASE_UNAVAILABLE, 0, 100},
        {"session gone", "status=401", "", SESSION_EXPIRED, 0, 100},
        // Servers that serve one range a request: the ranges are then asked one by one. The
        // answer to several is left unread: sent slowly, only its first bytes go out.
        {"several ranges answered whole (200)", "target=parts&ignore_range=1&rate=100000", "", "", 1,
         index_size + ranges_sent + unread},
        {"several ranges merged into one", "target=parts&merge_ranges=1&rate=100000", "", "", 0,
         index_size + ranges_sent + unread},
        {"several ranges answered as one plain 206", "target=parts&range_status=206", "", "", 0, index_size + ranges_sent},
        {"one part of several wrong", "range_shift=1&shift_part=2", "", "", 0, index_size + ranges_sent},
        {"merged, and one range wrong too", "merge_ranges=1&range_shift=1", "", "", 1, index_size + 310000 + full + ranges_sent},
        {"bytes after the closing delimiter", "target=parts&extra=100", "", "", 0, index_size + ranges_sent},
        // A multipart body that breaks off: what arrived checked stays, the rest is resumed.
        {"a body cut inside a part", "drop_part=2&drop_after=1000", "", "", 0, index_size + ranges_sent + full - two_chunks},
        {"a body cut between parts", "drop_part=2&drop_after=10", "", "", 0, index_size + ranges_sent + full - two_chunks},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(target());
        std::filesystem::remove(partial());
        ASSERT_TRUE(server_->reset());
        if (!c.knobs.empty()) {
            ASSERT_TRUE(server_->misbehave(c.knobs)) << c.name;
        }
        server_->put_artifact(index_.sha256, c.index_bytes.empty() ? index_of(new_) : c.index_bytes);
        auto run = fetch(local_delta());
        if (c.message.empty()) {
            ASSERT_TRUE(run.result) << c.name << ": " << run.result.error();
            EXPECT_EQ(test::read_text(target()), new_) << c.name;
            EXPECT_EQ(run.fractions.back(), 1.0f) << c.name;
        } else {
            ASSERT_FALSE(run.result) << c.name;
            EXPECT_EQ(run.result.error(), c.message) << c.name;
            EXPECT_FALSE(std::filesystem::exists(target())) << c.name;
        }
        EXPECT_EQ(run.traffic.whole, c.whole) << c.name;
        EXPECT_LE(run.traffic.sent, c.at_most) << c.name;
    }
}

TEST_F(FetchByIndex, BytesThatFailTheirChunkDigestAreNeverInstalled) {
    // The server's copy differs from what the release names inside one changed piece: the
    // chunk around it fails, the whole download runs, and its digest fails too.
    std::string served = new_;
    served[600500] ^= 1;
    server_->put_artifact(artifact_.sha256, served);
    auto run = fetch(local_delta());
    ASSERT_FALSE(run.result);
    EXPECT_EQ(run.result.error(), RELEASE_VERIFICATION_FAILED);
    EXPECT_FALSE(std::filesystem::exists(target()));
    EXPECT_GE(run.traffic.whole, 1u);
}

TEST_F(FetchByIndex, AKilledUpdateContinuesWithoutFetchingWhatIsInPlace) {
    // What a killed run left: the new file's first 700000 bytes (whole chunks and a part of
    // one), then bytes that never made it to disk in order.
    test::write_text(partial(), new_.substr(0, 700000) + std::string(5000, 'z'));
    auto run = fetch(local_delta());
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(test::read_text(target()), new_);
    // Nothing of what was in place, only the changed pieces after it.
    EXPECT_LE(run.traffic.sent, index_.size + 2 * PIECE_MAX + 3000);
    EXPECT_EQ(run.traffic.ranges, 1u);
    EXPECT_EQ(run.traffic.whole, 0u);
    ASSERT_FALSE(run.fractions.empty());
    EXPECT_GT(run.fractions.front(), 0.25f);
}

TEST_F(FetchByIndex, SourcesAreTheStoredReleasesOfTheSameRole) {
    const std::string launcher = noise(5000, 3);
    test::write_text(folder_ / (sha256_hex(launcher) + ".exe"), launcher);
    Release old_release{"1", std::string(RELEASE_PLATFORM), 1, 1, {sha256_hex(old_), old_.size()},
                        {sha256_hex(launcher), launcher.size()}, {}, {}, {}, {}, {}, {}, {}, {}, {}};
    test::write_text(folder_ / "1.json", test::signed_envelope(write_release(old_release)));
    // A release whose game is missing on disk adds nothing.
    Release gone = old_release;
    gone.revision = 2;
    gone.game = {std::string(64, 'b'), 10};
    test::write_text(folder_ / "2.json", test::signed_envelope(write_release(gone)));

    Release current = old_release;
    current.revision = 3;
    current.game = artifact_;
    current.game_chunks = index_;
    auto game = delta_source_for(current, ArtifactRole::game, folder_);
    ASSERT_TRUE(game);
    EXPECT_EQ(game->index, index_);
    const std::vector<std::filesystem::path> expected = {folder_ / (sha256_hex(old_) + ".exe")};
    EXPECT_EQ(game->local, expected);
    EXPECT_FALSE(delta_source_for(current, ArtifactRole::launcher, folder_)) << "no launcher index named";
    current.launcher_chunks = index_;
    auto launcher_delta = delta_source_for(current, ArtifactRole::launcher, folder_);
    ASSERT_TRUE(launcher_delta);
    EXPECT_TRUE(launcher_delta->local.empty()) << "the launcher named is the one installed";
}

}  // namespace
}  // namespace qlm::updates
