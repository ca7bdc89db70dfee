/*
 * Tests binary patches from the format up to the choice of route. Patches are built and applied in
 * memory first, with limits on their size and a table of malformed inputs and the fault each must
 * give. The FetchByPatch fixture then serves a new file, its patch and its packed form from a
 * local server, and reads the server's log to see which bytes were sent. The last tests cover the
 * patch keys of a release and the sources picked for what is installed. A packed file is the same
 * format built against an empty base.
 */
#include "updates/patch.h"

#include "bytes_fixtures.h"
#include "support/devserver.h"
#include "updates/chunk_index.h"
#include "updates/download.h"
#include "updates/install.h"
#include "updates/release.h"
#include "updates/update_sources.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <regex>

namespace qlm::updates {
namespace {

using fixtures::noise;

// Text that deflates well, as code and data of a real program do.
std::string words(std::size_t n, unsigned seed) {
    // The words are picked by a linear congruential generator whose unsigned arithmetic wraps by
    // design, so a seed gives the same text on each run. The high bits choose the word, as the low
    // bits of such a generator repeat quickly.
    static const char* const kWords[] = {"launcher ", "quellmoor ", "release ", "chunk ", "patch ", "window "};
    std::string s;
    std::uint64_t x = seed + 7;
    while (s.size() < n) {
        x = x * 6364136223846793005ull + 1442695040888963407ull;
        s += kWords[(x >> 33) % 6];
    }
    // The loop stops at or past n, so the last word may be cut to reach the exact length.
    s.resize(n);
    return s;
}

// A view without ownership: the string must outlive it and must not be resized while it is in use.
std::span<const std::byte> bytes_of(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

// Length of `s` as zlib -9 makes it in one stream, header and trailer included.
std::size_t zlib9(const std::string& s) {
    // compressBound gives the worst-case size for the buffer. compress2 takes that capacity in
    // length and leaves the real compressed size there, which is the value returned.
    uLongf length = compressBound(static_cast<uLong>(s.size()));
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(s.data()),
              static_cast<uLong>(s.size()), 9);
    return length;
}

// The output is kept beside the result because a failed run may have written bytes before its
// fault showed.
struct Applied {
    std::expected<void, PatchFault> result;
    std::string out;
};

// Applies `patch` from memory, the way the launcher streams it: a few bytes at a time.
Applied apply(const std::string& patch, const std::string& base, std::uint64_t target_size, bool base_readable = true,
              bool writable = true) {
    // The callbacks below hold references to this object and to the read position, so both must
    // live until apply_patch returns.
    Applied applied;
    std::size_t at = 0;
    PatchIo io{
        .read_patch = [&](std::span<std::byte> out) -> std::optional<std::size_t> {
            // Hands out at most 1000 bytes a call, so headers, records and compressed data arrive
            // split at odd places. A 2500-byte patch comes as 1000, 1000 and 500, then 0 for its
            // end, provided the reader asks for that much.
            std::size_t n = std::min({out.size(), patch.size() - at, std::size_t(1000)});
            std::memcpy(out.data(), patch.data() + at, n);
            at += n;
            return n;
        },
        .read_base = [&](std::uint64_t offset, std::span<std::byte> out) {
            // A read must fit inside the base completely; there are no short reads. With
            // base_readable false it fails wherever it points, which stands for a disk error.
            if (!base_readable || offset + out.size() > base.size()) return false;
            std::memcpy(out.data(), base.data() + offset, out.size());
            return true;
        },
        .write = [&](std::span<const std::byte> bytes) {
            // The bytes are recorded even when the call then reports failure, so out shows what
            // was attempted.
            applied.out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return writable;
        },
        .target_size = target_size,
        .base_size = base.size(),
    };
    applied.result = apply_patch(io);
    return applied;
}

TEST(Patch, MakesTheTargetFromItsBaseAndCostsWhatChanged) {
    const std::string program = words(300000, 1) + noise(200000, 2) + words(100000, 3);
    std::string edited = program;
    // Touches offsets 5000, 66000 and so on up to 554000, ten in all for 600000 bytes. The first
    // row of the table allows 300 bytes for each of these edits.
    for (std::size_t at = 5000; at < edited.size(); at += 61000) edited[at] ^= 0x5a;
    std::string moved = program;
    // The insertion shifts all that follows by 3000 bytes, so unchanged data no longer sits at its
    // old offset. To stay in its limit the patch has to copy from shifted places in the base.
    // After the deletion the target has 598000 bytes.
    moved.insert(70000, noise(3000, 4));
    moved.erase(400000, 5000);
    // The header, and a record for every block that the base holds unchanged.
    const std::size_t copies = 36 + 11 * ((program.size() + PATCH_BLOCK - 1) / PATCH_BLOCK);
    // The limit is what separates a useful patch from a merely correct one. "identical" gets no
    // slack at all: each block, a short last one included, must cost just its 11-byte record. The
    // moved row adds the 3000 inserted bytes and 1500 for the blocks around the two seams. The
    // unrelated base shows the worst case, where noise can be neither copied nor deflated and the
    // overhead must stay within 200 bytes.
    struct Case {
        const char* name;
        std::string target, base;
        std::size_t at_most;  // patch bytes
    } cases[] = {
        {"scattered byte edits", edited, program, copies + 10 * 300},
        {"an insertion and a deletion", moved, program, copies + 3000 + 1500},
        {"identical", program, program, copies},
        {"shorter than a block", program.substr(0, 1000), program, 1000},
        {"a whole number of blocks", program.substr(0, 3 * PATCH_BLOCK), program, 3000},
        {"unrelated base", noise(100000, 9), program, 100000 + 200},
        // Blocks of a patch are short, so they cost a little more than one stream.
        {"base shorter than a dictionary", program, program.substr(0, 100), zlib9(program) * 21 / 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string patch = build_patch(bytes_of(c.target), bytes_of(c.base));
        EXPECT_LE(patch.size(), c.at_most);
        auto applied = apply(patch, c.base, c.target.size());
        ASSERT_TRUE(applied.result) << describe(applied.result.error());
        // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of several
        // hundred thousand bytes.
        EXPECT_TRUE(applied.out == c.target);
    }
}

TEST(Patch, PackedIsNoLargerThanOneDeflateStreamOfTheFile) {
    // The sizes probe the block edges: 17 bytes beyond three blocks, one byte beyond a single
    // block, and a file of one byte. The second case puts a stretch of noise between compressible
    // parts.
    const std::string cases[] = {words(3 * PACKED_BLOCK + 17, 5), words(400000, 6) + noise(PACKED_BLOCK, 7) + words(50000, 8),
                                 noise(PACKED_BLOCK + 1, 9), "x"};
    for (const std::string& target : cases) {
        SCOPED_TRACE(target.size());
        // An empty base turns build_patch into a plain packer, and the reader must then be given
        // an empty base as well.
        const std::string packed = build_patch(bytes_of(target), {});
        // Deflate as good as one stream's; the header (36 bytes) and a record a block besides,
        // with some bits left over where a block ends.
        const std::size_t blocks = (target.size() + PACKED_BLOCK - 1) / PACKED_BLOCK;
        // For the one-byte file this is a single block, so the limit is its zlib size plus 36 + 32
        // = 68 bytes.
        EXPECT_LE(packed.size(), zlib9(target) + 36 + 32 * blocks);
        auto applied = apply(packed, {}, target.size());
        ASSERT_TRUE(applied.result) << describe(applied.result.error());
        EXPECT_TRUE(applied.out == target);
    }
}

// Field offsets of the format (docs/delta-updates.md): header, then a record before each block.
constexpr std::size_t kHeader = 36;
// Writes the value with its lowest byte first: 2 over two bytes becomes 02 00. It overwrites in
// place and never grows the string, so the whole field must already exist.
void set(std::string& s, std::size_t at, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
}

// Each row spoils one thing in a good patch and names the fault expected for it, so a reader that
// refuses for another reason fails as well. Header fields edited here are the magic at 0, version
// at 8, reserved at 10, block size at 12 and block count at 32. A record holds its kind in one
// byte, a dictionary length in two, an offset in four and a compressed length in four; the
// compressed bytes start at its offset 11.
TEST(Patch, ReaderRefusesEachMalformedFormWithItsRule) {
    const std::string base = words(100000, 7);
    // The replacement has the same length, so target and base are equally long and the later
    // blocks can be copied from where they were.
    std::string target = base;
    // The first block changed (the rows below edit its record), the others copied.
    target.replace(100, 20, noise(20, 8));
    const std::string patch = build_patch(bytes_of(target), bytes_of(base));
    const std::string packed = build_patch(bytes_of(target), {});
    // Reads the compressed length of the first record, lowest byte first; bytes 34 12 00 in hex
    // give 4660. The fourth byte of the field is left out, which holds as long as the length stays
    // below 2 to the 24th. The casts to unsigned keep a byte above 127 from being sign-extended.
    const std::size_t first_length = std::to_integer<std::uint8_t>(std::byte(patch[kHeader + 7])) |
                                     std::size_t(std::uint8_t(patch[kHeader + 8])) << 8 |
                                     std::size_t(std::uint8_t(patch[kHeader + 9])) << 16;
    // Takes the string by value, so a row edits its own copy and the shared patch stays good for
    // the rows after it.
    auto edited = [](std::string s, auto change) {
        change(s);
        return s;
    };
    // Kinds in the record rows: 1 takes a dictionary from the base, 2 from output already written,
    // 3 copies a block of the base, and 4 is unknown. A copy needs both its dictionary length and
    // its compressed length to be zero, so the row that leaves the compressed length in place
    // fails on that rule. An output dictionary cannot serve the first block, as nothing has been
    // written yet. Cutting one byte off the first compressed length leaves the inflater short,
    // which counts as an inflate fault rather than a truncated patch.
    struct Case {
        const char* name;
        std::string patch;
        std::string base;
        // The size the caller expects, kept apart from the patch: asking for one byte more than
        // the patch was made for must give other_file.
        std::uint64_t target_size;
        PatchFault fault;
    } cases[] = {
        {"empty", "", base, target.size(), PatchFault::truncated},
        {"cut in the header", patch.substr(0, 20), base, target.size(), PatchFault::truncated},
        {"cut in the last block", patch.substr(0, patch.size() - 1), base, target.size(), PatchFault::truncated},
        {"bytes after the last block", patch + "x", base, target.size(), PatchFault::trailing_bytes},
        {"magic", edited(patch, [](std::string& s) { s[0] = 'X'; }), base, target.size(), PatchFault::bad_magic},
        {"version 2", edited(patch, [](std::string& s) { set(s, 8, 2, 2); }), base, target.size(),
         PatchFault::unknown_version},
        {"reserved field", edited(patch, [](std::string& s) { set(s, 10, 1, 2); }), base, target.size(),
         PatchFault::block_size},
        {"block below the bound", edited(patch, [](std::string& s) { set(s, 12, MIN_PATCH_BLOCK - 1, 4); }), base,
         target.size(), PatchFault::block_size},
        {"block above the bound", edited(patch, [](std::string& s) { set(s, 12, MAX_PATCH_BLOCK + 1, 4); }), base,
         target.size(), PatchFault::block_size},
        {"another target", patch, base, target.size() + 1, PatchFault::other_file},
        {"another base", patch, base + "x", target.size(), PatchFault::other_file},
        {"a base for a packed file", packed, base, target.size(), PatchFault::other_file},
        {"block count", edited(patch, [](std::string& s) { set(s, 32, 1, 4); }), base, target.size(),
         PatchFault::block_count},
        {"unknown dictionary kind", edited(patch, [](std::string& s) { s[kHeader] = 4; }), base, target.size(),
         PatchFault::dictionary},
        {"a copy past the base's end",
         edited(patch, [&](std::string& s) { s[kHeader] = 3, set(s, kHeader + 1, 0, 2), set(s, kHeader + 3, base.size() - 100, 4); }),
         base, target.size(), PatchFault::dictionary},
        {"a copy in a packed file",
         edited(packed, [](std::string& s) { s[kHeader] = 3, set(s, kHeader + 1, 0, 2), set(s, kHeader + 3, 0, 4); }), "",
         target.size(), PatchFault::dictionary},
        {"a copy with deflate bytes",
         edited(patch, [](std::string& s) { s[kHeader] = 3, set(s, kHeader + 1, 0, 2), set(s, kHeader + 3, 0, 4); }), base,
         target.size(), PatchFault::compressed_length},
        {"empty base dictionary",
         edited(patch, [](std::string& s) { s[kHeader] = 1, set(s, kHeader + 1, 0, 2); }), base, target.size(),
         PatchFault::dictionary},
        {"base dictionary past the base's end",
         edited(patch, [&](std::string& s) { s[kHeader] = 1, set(s, kHeader + 3, base.size() - 100, 4); }), base,
         target.size(), PatchFault::dictionary},
        {"output dictionary before any output", edited(packed, [](std::string& s) { s[kHeader] = 2; }), "",
         target.size(), PatchFault::dictionary},
        {"no compressed bytes", edited(patch, [](std::string& s) { set(s, kHeader + 7, 0, 4); }), base, target.size(),
         PatchFault::compressed_length},
        {"compressed bytes over their bound",
         edited(patch, [](std::string& s) { set(s, kHeader + 7, 2 * PATCH_BLOCK, 4); }), base, target.size(),
         PatchFault::compressed_length},
        {"a block that ends early",
         edited(patch, [&](std::string& s) { set(s, kHeader + 7, first_length - 1, 4); }), base, target.size(),
         PatchFault::inflate},
        {"a block that is not deflate",
         edited(patch, [](std::string& s) { s[kHeader + 11] = char(0xff); }), base, target.size(),
         PatchFault::inflate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto applied = apply(c.patch, c.base, c.target_size);
        // Must stop the test here, because error() on a successful result is undefined.
        ASSERT_FALSE(applied.result);
        EXPECT_EQ(applied.result.error(), c.fault) << describe(applied.result.error());
    }

    // The same good patch with a failing callback, which shows that trouble reading the base or
    // writing the output has its own fault and is not blamed on the patch.
    EXPECT_EQ(apply(patch, base, target.size(), false).result.error(), PatchFault::base_unreadable);
    EXPECT_EQ(apply(patch, base, target.size(), true, false).result.error(), PatchFault::write_failed);
}

// The stand-in serving a new game, its patch from the installed old one and its packed form.
class FetchByPatch : public ::testing::Test {
protected:
    // Also called again by a test that loops over cases, so it has to rebuild everything from
    // scratch. The server comes first because put() publishes through it.
    void SetUp() override {
        auto started = test::DevServer::start();
        ASSERT_TRUE(started) << started.error();
        server_.emplace(std::move(*started));
        // The accented and Japanese letters send a path that is not plain ASCII through the whole
        // fetch.
        folder_ = install_.path() / "installé 東京";
        std::filesystem::create_directories(folder_);
        old_ = words(600000, 1) + noise(100000, 2);
        new_ = old_;
        // Forty bytes change in place and 5000 are inserted, so the new file has 705000 bytes
        // against 700000 and shares almost all of its content with the old one.
        new_.replace(200000, 40, noise(40, 3));
        new_.insert(500000, words(5000, 4));
        old_artifact_ = {sha256_hex(old_), old_.size()};
        // An installed file is named after its digest, which is how the fetch can find the base
        // from the artifact alone.
        test::write_text(folder_ / (old_artifact_.sha256 + ".exe"), old_);
        artifact_ = {sha256_hex(new_), new_.size()};
        // The whole file is published as well, so that falling back to it can succeed.
        server_->put_artifact(artifact_.sha256, new_);
        patch_bytes_ = build_patch(bytes_of(new_), bytes_of(old_));
        patch_ = put(patch_bytes_);
        packed_ = put(build_patch(bytes_of(new_), {}));
    }

    // Publishes the bytes under their true digest and returns the artifact that names them.
    Artifact put(const std::string& bytes) {
        Artifact artifact{sha256_hex(bytes), bytes.size()};
        server_->put_artifact(artifact.sha256, bytes);
        return artifact;
    }

    // What one fetch produced, with the traffic split by digest so that a test can tell which
    // route was taken, not just that the file arrived.
    struct Run {
        std::expected<std::filesystem::path, Message> result;
        std::vector<float> fractions;
        std::uint64_t whole_bytes = 0;  // sent for the artifact itself
        std::uint64_t patch_bytes = 0;  // sent for the patch
    };

    Run fetch(const UpdateSources& sources) {
        class Fractions final : public UpdateReport {
        public:
            // Keeps each reported fraction in order; a notice counts as a test failure, since
            // neither a patch nor a fallback should bother the player.
            void progress(std::string_view, float fraction) override { seen.push_back(fraction); }
            void notice(const Message& message) override { ADD_FAILURE() << "no notices: " << message; }
            std::vector<float> seen;
        } report;
        auto client = net::make_service_client(server_->ca_pem());
        // The log's length before the fetch marks where its own entries begin, so the traffic of
        // earlier fetches is not counted again.
        const std::string before = server_->log();
        // Members in a braced initialiser are evaluated left to right, so the fetch has finished
        // before the fractions are moved out. With the two fields of Run swapped, the list would
        // be taken while still empty.
        Run run{fetch_artifact(artifact_, folder_, *client, server_->base_url(), test::TEST_TICKET, report,
                               "Downloading game", {}, sources),
                std::move(report.seen)};
        const std::string log = server_->log().substr(before.size());
        // Captures the digest in the requested name and the byte count sent for it. The middle
        // part cannot cross a newline, so a digest is not paired with the count of another line.
        static const std::regex line(R"(([0-9a-f]{64})\.bin[^\n]*sent=(\d+))");
        for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
            const std::uint64_t sent = std::stoull((*it)[2].str());
            // A digest other than the artifact's counts as patch traffic, which takes in the
            // packed file too. Several requests for one digest add up.
            if ((*it)[1].str() == artifact_.sha256) run.whole_bytes += sent;
            else run.patch_bytes += sent;
        }
        return run;
    }

    // Reads patch_ at the time of the call, so a test that replaces the patch must do so before
    // asking for the route. The first member is empty: no chunk index is offered.
    UpdateSources patch_route() const { return {std::nullopt, PatchRoute{patch_, old_artifact_}}; }
    std::filesystem::path target() const { return folder_ / (artifact_.sha256 + ".exe"); }
    bool no_partial_files() const {
        return !std::filesystem::exists(partial_path_for(folder_, artifact_)) &&
               !std::filesystem::exists(partial_path_for(folder_, patch_));
    }

    test::TempDir install_;
    std::filesystem::path folder_;
    std::optional<test::DevServer> server_;
    std::string old_, new_, patch_bytes_;
    Artifact old_artifact_, artifact_, patch_, packed_;
};

// A packed file travels by the same route as a patch, with no base named.
TEST_F(FetchByPatch, PatchAndPackedFileFetchOnlyTheirOwnBytes) {
    struct Case {
        const char* name;
        UpdateSources sources;
        std::uint64_t sent;
    } cases[] = {
        {"patch from the installed base", patch_route(), patch_.size},
        {"packed, for a first install", {std::nullopt, PatchRoute{packed_, std::nullopt}}, packed_.size},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the second case would begin with the finished file that the first one left.
        std::filesystem::remove(target());
        auto run = fetch(c.sources);
        ASSERT_TRUE(run.result) << run.result.error();
        EXPECT_EQ(test::read_text(*run.result), new_);
        EXPECT_EQ(run.whole_bytes, 0u);
        // Exact equality rules out a repeated request as well as any extra bytes.
        EXPECT_EQ(run.patch_bytes, c.sent);
        EXPECT_LT(c.sent, new_.size() / 4);
        ASSERT_FALSE(run.fractions.empty());
        // Progress may stand still but must not go back, and it has to end at exactly 1.
        EXPECT_TRUE(std::is_sorted(run.fractions.begin(), run.fractions.end()));
        EXPECT_EQ(run.fractions.back(), 1.0f);
        EXPECT_TRUE(no_partial_files());
    }
}

// Four ways to spoil the patch route, all of which must still end in the right file: a wrong
// download, a patch that does not fit its base, a damaged base and a missing patch.
TEST_F(FetchByPatch, AnythingWrongFallsBackToTheWholeFile) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
    } cases[] = {
        {"a patch whose bytes fail its digest",
         [&] { server_->put_artifact(patch_.sha256, patch_bytes_.substr(0, patch_bytes_.size() - 1) + "x"); }},
        {"a patch made from another base of the same length",
         [&] {
             // Moving the first byte to the end keeps the length, so the size check in the header
             // cannot notice the wrong base.
             const std::string other = old_.substr(1) + old_[0];
             const std::string wrong = build_patch(bytes_of(new_), bytes_of(other));
             // Makes sure the case is real: this patch, applied to the installed base, must not
             // happen to produce the new file.
             ASSERT_NE(apply(wrong, old_, new_.size()).out, new_);
             patch_ = put(wrong);
         }},
        {"an installed base changed in place",
         [&] {
             std::string changed = old_;
             // A single bit changes while the length and the file's name stay, so the name alone
             // no longer vouches for the content.
             changed[300] ^= 1;
             test::write_text(folder_ / (old_artifact_.sha256 + ".exe"), changed);
         }},
        {"a mirror without the patch", [&] { std::filesystem::remove(server_->root() / "releases" / (patch_.sha256 + ".bin")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts a new server and writes the base and the patch anew, undoing what the previous
        // case arranged. It has to come before arrange(), or it would undo the current case too.
        SetUp();
        std::filesystem::remove(target());
        c.arrange();
        auto run = fetch(patch_route());
        ASSERT_TRUE(run.result) << run.result.error();
        EXPECT_EQ(test::read_text(*run.result), new_);
        // The whole file is sent once and in full; nothing gained from the spoiled patch is
        // counted towards it.
        EXPECT_EQ(run.whole_bytes, new_.size());
        EXPECT_TRUE(no_partial_files());
    }
}

TEST_F(FetchByPatch, AnInterruptedPatchIsContinuedNotFetchedAgain) {
    // The connection ends halfway through the patch, so the first run leaves a partial file that
    // is neither empty nor complete.
    ASSERT_TRUE(server_->misbehave("drop_after=" + std::to_string(patch_.size / 2)));
    auto cut = fetch(patch_route());
    ASSERT_FALSE(cut.result);
    EXPECT_EQ(cut.result.error(), DOWNLOAD_INTERRUPTED);
    EXPECT_EQ(cut.whole_bytes, 0u) << "the whole file would meet the same connection";
    EXPECT_TRUE(std::filesystem::exists(partial_path_for(folder_, patch_)));
    EXPECT_FALSE(std::filesystem::exists(partial_path_for(folder_, artifact_))) << "an empty partial file stayed";
    // Removes the fault, so the second run meets a server that behaves.
    ASSERT_TRUE(server_->reset());

    auto run = fetch(patch_route());
    ASSERT_TRUE(run.result) << run.result.error();
    EXPECT_EQ(test::read_text(*run.result), new_);
    EXPECT_EQ(run.whole_bytes, 0u);
    // The two runs together cost the patch exactly once. Starting again from zero would push the
    // sum above its size by whatever the first run had received.
    EXPECT_EQ(cut.patch_bytes + run.patch_bytes, patch_.size);
    EXPECT_TRUE(no_partial_files());
}

// Separates two stages: read_release refuses what does not have the right shape, and
// validate_release refuses values that have the shape but break a rule.
TEST(ReleasePatchKeys, ReadValidatedAndWritten) {
    const std::string sha(64, 'a'), other(64, 'b');
    // The closing brace is left off on purpose, so that each case can append its own keys and then
    // close the object.
    const std::string base = R"({"version":"1","platform":")" + std::string(RELEASE_PLATFORM) +
                             R"(","revision":2,"launcher_build":3,"game":{"sha256":")" + sha +
                             R"(","size":10},"launcher":{"sha256":")" + sha + R"(","size":11})";
    auto with = read_release(base + R"(,"launcher_patch":{"sha256":")" + other + R"(","size":5,"from":")" + sha +
                             R"("},"game_packed":{"sha256":")" + other + R"(","size":6},"game_patch":null})");
    ASSERT_TRUE(with);
    ASSERT_TRUE(with->launcher_patch);
    EXPECT_EQ(*with->launcher_patch, (Patch{{other, 5}, sha}));
    EXPECT_EQ(with->game_packed, (Artifact{other, 6}));
    // A key set to null reads as absent and is no error.
    EXPECT_FALSE(with->game_patch);
    EXPECT_TRUE(validate_release(*with));
    // Writing and reading back must lose nothing, the optional keys included.
    EXPECT_EQ(read_release(write_release(*with)), with);

    struct Case {
        const char* name;
        std::string extra;
        // False means that reading itself fails. True means the text is read, and validation must
        // then refuse it: the digest "x" and the size 0 are well typed but not allowed.
        bool reads;
    } cases[] = {
        {"a patch without its base", R"(,"game_patch":{"sha256":")" + other + R"(","size":5})", false},
        {"a base that is not a digest", R"(,"game_patch":{"sha256":")" + other + R"(","size":5,"from":"x"})", true},
        {"an empty patch", R"(,"game_patch":{"sha256":")" + other + R"(","size":0,"from":")" + sha + R"("})", true},
        {"packed of the wrong type", R"(,"launcher_packed":[1])", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto release = read_release(base + c.extra + "}");
        EXPECT_EQ(release.has_value(), c.reads);
        if (release) {
            EXPECT_FALSE(validate_release(*release));
        }
    }
}

// Walks one release through three states of the folder, in this order: nothing installed, the
// patch's base in place, and an installed game that the patch was not made from. Each state builds
// on the files written before it.
TEST(UpdateSources, PatchWhenItsBaseIsInPlacePackedWhenNothingLocal) {
    test::TempDir install;
    const auto folder = install.path() / "José 東京";
    std::filesystem::create_directories(folder);
    const std::string old_game = noise(5000, 1), launcher = noise(3000, 2);
    const Artifact old_artifact{sha256_hex(old_game), old_game.size()};
    const Artifact launcher_artifact{sha256_hex(launcher), launcher.size()};
    Release old_release{"1", std::string(RELEASE_PLATFORM), 1, 1, old_artifact, launcher_artifact,
                        {}, {}, {}, {}, {}, {}, {}, {}, {}};
    Release release = old_release;
    release.revision = 2;
    // The digests of the new release are made up, which does no harm because sources are chosen
    // here without fetching anything.
    release.game = {std::string(64, 'a'), 10};
    release.game_chunks = Artifact{std::string(64, 'b'), 10};
    release.game_patch = Patch{{std::string(64, 'c'), 10}, old_artifact.sha256};
    release.game_packed = Artifact{std::string(64, 'd'), 10};

    // Nothing installed: the packed file.
    auto sources = update_sources_for(release, ArtifactRole::game, folder);
    ASSERT_TRUE(sources.patch);
    EXPECT_EQ(sources.patch->patch, *release.game_packed);
    EXPECT_FALSE(sources.patch->base);

    // The old release stored and its game in place: the patch from it.
    test::write_text(folder / "1.json", test::signed_envelope(write_release(old_release)));
    // The stored manifest names the old game and this file supplies it; the sources now include
    // both the patch and the chunk index.
    test::write_text(folder / (old_artifact.sha256 + ".exe"), old_game);
    sources = update_sources_for(release, ArtifactRole::game, folder);
    ASSERT_TRUE(sources.patch);
    EXPECT_EQ(sources.patch->patch, release.game_patch->file);
    EXPECT_EQ(sources.patch->base, old_artifact);
    ASSERT_TRUE(sources.delta);

    // A patch from a release the player never had: the index, with the player's files.
    release.game_patch->from = std::string(64, 'e');
    sources = update_sources_for(release, ArtifactRole::game, folder);
    // The packed file is still listed in the release but is not offered either: with a usable
    // local file, the chunk index takes its place.
    EXPECT_FALSE(sources.patch);
    ASSERT_TRUE(sources.delta);
    // The old manifest also names a launcher, but its file was never written, so the old game is
    // the one local file to draw on.
    EXPECT_EQ(sources.delta->local.size(), 1u);

    // The launcher's role has none of the game's.
    EXPECT_FALSE(update_sources_for(release, ArtifactRole::launcher, folder).patch);
}

}  // namespace
}  // namespace qlm::updates
