// The record readers on hostile input: anything after the record, a record cut short,
// random damage, deep nesting, impossible numbers and broken UTF-8 are refused, and no
// damage gets past the signature.
#include "codec/json.h"
#include "release_fixtures.h"
#include "support/devserver.h"
#include "updates/release.h"
#include "updates/ticket_line.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace qlm::updates {
namespace {

using namespace std::string_literals;

const std::string kTicketJson =
    R"({"username":"Ann_1","ticket":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"})";

std::string release_with_mac_game() {
    return fixtures::release_text({{"mac_game", "{\"bundle\":" + fixtures::artifact_json(fixtures::kGameDigest, 1) +
                                                    ",\"executable\":[\"" + fixtures::kLauncherDigest + "\",2]}"}});
}

// Every record that comes from outside, with the reader that takes it. A valid text is
// `head` + `tail`; whatever the tests add goes between the two (for the ticket line, in
// front of its line feed).
struct Reader {
    const char* name;
    std::string head;
    std::string tail;
    std::function<bool(std::string_view)> accepts;
};

std::vector<Reader> readers() {
    const std::string release = release_with_mac_game();
    return {
        {"verified envelope", test::signed_envelope(release), "",
         [](std::string_view t) { return verify_release_envelope(t).has_value(); }},
        {"envelope", test::signed_envelope(release), "", [](std::string_view t) { return read_envelope(t).has_value(); }},
        {"release", release, "", [](std::string_view t) { return read_release(t).has_value(); }},
        {"ticket line", kTicketJson, "\n", [](std::string_view t) { return parse_ticket_line(t).has_value(); }},
        {"game ticket", kTicketJson, "", [](std::string_view t) { return codec::read_game_ticket(t).has_value(); }},
    };
}

TEST(RecordReaders, NothingButWhiteSpaceAfterTheRecord) {
    const std::string refused[] = {"\0"s, "\0<html>junk"s, " \0"s, "\0 "s, "x", "{}", "\f", "\xc2\xa0"};
    for (const Reader& reader : readers()) {
        EXPECT_TRUE(reader.accepts(reader.head + reader.tail)) << reader.name;
        EXPECT_TRUE(reader.accepts(reader.head + " \t\r " + reader.tail)) << reader.name;
        for (const std::string& extra : refused)
            EXPECT_FALSE(reader.accepts(reader.head + extra + reader.tail)) << reader.name << " + " << extra.size() << " bytes";
    }
}

TEST(RecordReaders, EveryTruncationIsRefused) {
    for (const Reader& reader : readers()) {
        const std::string whole = reader.head + reader.tail;
        for (std::size_t n = 0; n < whole.size(); ++n)
            ASSERT_FALSE(reader.accepts(whole.substr(0, n))) << reader.name << " cut to " << n << " bytes";
        // Every record is an object, so no part of one is a document either.
        for (std::size_t n = 0; n < reader.head.size(); ++n)
            ASSERT_FALSE(codec::read_document(reader.head.substr(0, n))) << reader.name << " cut to " << n << " bytes";
    }
}

// Damage that still verifies can only have left the payload and signature as they were.
TEST(RecordReaders, DamageNeverPassesTheSignature) {
    const std::string signed_text = test::signed_envelope(release_with_mac_game());
    const std::optional<Envelope> original = read_envelope(signed_text);
    ASSERT_TRUE(original);
    std::mt19937 random(20261230);
    const std::string specials[] = {"\"", "\\", "{", "}", "[", "]", ",", ":", "\xff", "\xc0\xaf", "\xed\xa0\x80",
                                    "\x80", "\\u", "\\ud800", "1e999", "-", "0", "null", "\0"s, " "};
    int verified = 0;
    for (int round = 0; round < 20000; ++round) {
        std::string text = signed_text;
        int edits = 1 + static_cast<int>(random() % 4);
        for (int e = 0; e < edits && !text.empty(); ++e) {
            std::size_t at = random() % text.size();
            switch (random() % 4) {
            case 0: text[at] = static_cast<char>(random() & 0xff); break;
            case 1: text.erase(at, 1 + random() % 8); break;
            case 2: text.insert(at, specials[random() % std::size(specials)]); break;
            default: text.insert(at, text.substr(random() % text.size(), random() % 16)); break;
            }
        }
        if (text.find('\0') != std::string::npos) {
            ASSERT_FALSE(codec::read_document(text)) << round;
        }
        auto release = verify_release_envelope(text);
        if (!release) {
            ASSERT_EQ(release.error(), RELEASE_VERIFICATION_FAILED);
            continue;
        }
        ++verified;
        ASSERT_EQ(read_envelope(text), original) << text;
    }
    // White space put between tokens keeps the envelope intact; some rounds must pass.
    EXPECT_GT(verified, 0);
}

std::string nested_objects(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "{\"a\":";
    return s + "1" + std::string(static_cast<std::size_t>(depth), '}');
}

TEST(RecordReaders, HostileDocuments) {
    struct Case {
        std::string text;
        std::string_view reason;  // why the document fails, or empty when it reads
    };
    const Case cases[] = {
        {.text = std::string(100000, '['), .reason = codec::TOO_DEEP},
        {.text = std::string(100000, '[') + std::string(100000, ']'), .reason = codec::TOO_DEEP},
        {.text = nested_objects(50000), .reason = codec::TOO_DEEP},
        {.text = "{\"payload\":" + std::string(5000, '9') + "}", .reason = codec::INVALID_JSON},
        {.text = "{\"payload\":\"x\",\"signature\":[" + std::string(400, '9') + "]}", .reason = codec::INVALID_JSON},
        {.text = "{\"payload\":\"x\",\"signature\":[-1e999999]}", .reason = codec::INVALID_JSON},
        {.text = "[\"1\",\"windows-x64\",99999999999999999999999,16,null,null,null,null,null]", .reason = ""},
        {.text = "{\"payload\":\"x\",\"signature\":[256,-1,1.0]}", .reason = ""},
        {.text = "{\"username\":\"\xc3\",\"ticket\":\"a\"}", .reason = codec::INVALID_JSON},
        {.text = "{\"username\":\"\xf4\x90\x80\x80\",\"ticket\":\"a\"}", .reason = codec::INVALID_JSON},
        {.text = "{\"username\":\"\xe0\x80\xaf\",\"ticket\":\"a\"}", .reason = codec::INVALID_JSON},
        {.text = "{\"username\":\"ok\",\"ticket\":\"a\",\"\xff\":1}", .reason = codec::INVALID_JSON},
        {.text = "{\"username\":\"a\0b\",\"ticket\":\"t\"}"s, .reason = codec::INVALID_JSON},
        {.text = std::string(1 << 20, ' '), .reason = codec::INVALID_JSON},
    };
    for (const Case& c : cases) {
        const std::string shown = c.text.substr(0, 40);
        auto document = codec::read_document(c.text);
        EXPECT_EQ(document ? std::string_view() : std::string_view(document.error()), c.reason) << shown;
        EXPECT_FALSE(read_envelope(c.text)) << shown;
        EXPECT_FALSE(read_release(c.text)) << shown;
        EXPECT_FALSE(codec::read_game_ticket(c.text)) << shown;
        EXPECT_EQ(verify_release_envelope(c.text).error(), RELEASE_VERIFICATION_FAILED) << shown;
    }
}

}  // namespace
}  // namespace qlm::updates
