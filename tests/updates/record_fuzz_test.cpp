// Bad input never crashes the record readers: truncations, random damage, deep nesting,
// huge numbers and broken UTF-8, each answered with a message.
#include "codec/json.h"
#include "release_fixtures.h"
#include "support/devserver.h"
#include "updates/release.h"

#include <gtest/gtest.h>

#include <random>

namespace qlm::updates {
namespace {

void feed(const std::string& text) {
    auto document = codec::read_document(text);
    if (!document) {
        EXPECT_FALSE(document.error().empty());
    }
    auto ticket = codec::read_game_ticket(text);
    if (!ticket) {
        EXPECT_FALSE(ticket.error().empty());
    }
    (void)read_release(text);
    (void)read_envelope(text);
    auto release = verify_release_envelope(text);
    if (!release) {
        EXPECT_EQ(release.error(), RELEASE_VERIFICATION_FAILED);
    }
}

std::vector<std::string> seeds() {
    std::string release = fixtures::release_text({{"mac_game", "{\"bundle\":" + fixtures::artifact_json(fixtures::kGameDigest, 1) +
                                                                   ",\"executable\":[\"" + fixtures::kLauncherDigest + "\",2]}"}});
    return {
        test::signed_envelope(release),
        release,
        R"({"username":"Ann_1","ticket":"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"})",
        R"([{"tag":"News","title":"T","summary":"S","notes":["a","b"]}])",
        R"({"state":"online","players":18446744073709551615,"latency":[1,-2,3.5,4e1,null,true,false,"\u00e9\ud83d\ude00"]})",
    };
}

TEST(RecordFuzz, EveryTruncation) {
    for (const std::string& seed : seeds())
        for (std::size_t n = 0; n <= seed.size(); ++n) feed(seed.substr(0, n));
}

TEST(RecordFuzz, RandomDamage) {
    std::mt19937 random(20261230);
    const std::string specials[] = {"\"", "\\", "{", "}", "[", "]", ",", ":", "\xff", "\xc0\xaf", "\xed\xa0\x80",
                                    "\x80", "\\u", "\\ud800", "1e999", "-", "0", "null", "\x00"};
    for (const std::string& seed : seeds()) {
        for (int round = 0; round < 3000; ++round) {
            std::string text = seed;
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
            feed(text);
        }
    }
}

TEST(RecordFuzz, DeepNestingHugeNumbersAndBrokenUtf8) {
    std::vector<std::string> cases = {
        std::string(100000, '['),
        std::string(100000, '[') + std::string(100000, ']'),
        [] {
            std::string s;
            for (int i = 0; i < 50000; ++i) s += "{\"a\":";
            return s + "1" + std::string(50000, '}');
        }(),
        "{\"payload\":" + std::string(5000, '9') + "}",
        "{\"payload\":\"x\",\"signature\":[" + std::string(400, '9') + "]}",
        "{\"payload\":\"x\",\"signature\":[-1e999999]}",
        "[\"1\",\"linux-x64\",99999999999999999999999,1,null,null,null,null,null]",
        "{\"username\":\"\xc3\",\"ticket\":\"a\"}",
        "{\"username\":\"\xf4\x90\x80\x80\",\"ticket\":\"a\"}",
        "{\"username\":\"\xe0\x80\xaf\",\"ticket\":\"a\"}",
        "{\"username\":\"ok\",\"ticket\":\"a\",\"\xff\":1}",
        std::string("{\"username\":\"a\0b\",\"ticket\":\"t\"}", 31),
        std::string(1 << 20, ' '),
    };
    for (const std::string& text : cases) feed(text);
    EXPECT_EQ(codec::read_document(cases[1]).error(), codec::TOO_DEEP);
}

}  // namespace
}  // namespace qlm::updates
