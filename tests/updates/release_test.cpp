/*
 * Follows a signed release from the server's answer to the parsed Release and the rollback
 * decision. Tables of cases put one altered field or one altered envelope at a time through
 * verify_release_envelope, and another table fixes how is_rollback compares two releases. The
 * fetch tests then run fetch_release_envelope against a local TLS server that is first told how to
 * misbehave. A refused field case is still correctly signed, so it tests the release rules and not
 * the signature. Failures are told apart by the message constant in the error.
 */
#include "updates/release.h"

#include "codec/json.h"
#include "release_fixtures.h"
#include "support/devserver.h"
#include "support/waiting.h"

#include <gtest/gtest.h>

namespace qlm::updates {
namespace {

using namespace std::chrono_literals;
using fixtures::artifact_json;
using fixtures::release_text;
using test::signed_envelope;

// Elements are 64-bit numbers rather than bytes, so a test can write a value that no byte holds,
// such as 256 and above. The values {1, 2} give "[1,2]", and an empty vector gives "[]".
std::string signature_json(const std::vector<std::uint64_t>& signature) {
    std::string out = "[";
    for (std::size_t i = 0; i < signature.size(); ++i) out += (i ? "," : "") + std::to_string(signature[i]);
    return out + "]";
}

// The payload is escaped here, but the signature is pasted in as it stands. That lets a case pass
// an array with a negative or quoted element, which signature_json can't produce.
std::string envelope_with(std::string_view payload, std::string_view signature) {
    return "{\"payload\":" + codec::write_string(payload) + ",\"signature\":" + std::string(signature) + "}";
}

// Each payload is signed after its fields are replaced, so the expected result depends on the
// release text alone. Every refusal must give the same error, whichever rule was broken.
TEST(VerifyRelease, ValidationRules) {
    std::string platform_upper(RELEASE_PLATFORM);
    // toupper is undefined for negative values other than EOF, and a plain char can be negative,
    // hence the step through unsigned char.
    for (char& c : platform_upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const std::string upper_digest = std::string(64, 'A');
    struct Case { const char* name; std::map<std::string, std::string> fields; bool ok; };
    // Limits are tested as neighbours: 18446744073709551615 is the largest 64-bit value and
    // passes, one more is refused; size 134217728 passes and 134217729 doesn't. Because values are
    // raw JSON, one override can carry a second key: revision set to `7,"revision":8` comes out as
    // `"revision":7,"revision":8`. Digests may be upper case, while the platform must match
    // exactly, so the "windows-x64" case expects a result that depends on the build.
    const Case cases[] = {
        {"valid", {}, true},
        {"platform in other case", {{"platform", "\"" + platform_upper + "\""}}, false},
        {"platform of windows", {{"platform", "\"windows-x64\""}}, std::string_view(RELEASE_PLATFORM) == "windows-x64"},
        {"revision 0", {{"revision", "0"}}, false},
        {"launcher build 0", {{"launcher_build", "0"}}, false},
        {"revision max", {{"revision", "18446744073709551615"}}, true},
        {"revision overflow", {{"revision", "18446744073709551616"}}, false},
        {"revision signed", {{"revision", "-7"}}, false},
        {"revision fraction", {{"revision", "7.0"}}, false},
        {"revision as text", {{"revision", "\"7\""}}, false},
        {"size 0", {{"game", artifact_json(fixtures::kGameDigest, 0)}}, false},
        {"size max", {{"game", artifact_json(fixtures::kGameDigest, 134217728)}}, true},
        {"size max + 1", {{"launcher", artifact_json(fixtures::kLauncherDigest, 134217729)}}, false},
        {"upper-case digest", {{"game", artifact_json(upper_digest, 5)}}, true},
        {"digest of 63", {{"game", artifact_json(std::string(63, 'a'), 5)}}, false},
        {"digest with g", {{"game", artifact_json(std::string(63, 'a') + "g", 5)}}, false},
        {"game missing", {{"game", ""}}, false},
        {"version missing", {{"version", ""}}, false},
        {"mac fields null", {{"mac_bundle", "null"}, {"mac_executable", "null"}, {"mac_game", "null"}}, true},
        {"mac bundle valid", {{"mac_bundle", artifact_json(fixtures::kGameDigest, 9)}}, true},
        {"mac bundle digest 63", {{"mac_bundle", artifact_json(std::string(63, 'c'), 9)}}, false},
        {"mac executable size 0", {{"mac_executable", artifact_json(fixtures::kGameDigest, 0)}}, false},
        {"mac game bad inner",
         {{"mac_game", "{\"bundle\":" + artifact_json(fixtures::kGameDigest, 1) +
                           ",\"executable\":" + artifact_json("x", 1) + "}"}},
         false},
        {"mac game valid",
         {{"mac_game", "{\"bundle\":" + artifact_json(fixtures::kGameDigest, 1) +
                           ",\"executable\":" + artifact_json(fixtures::kLauncherDigest, 1) + "}"}},
         true},
        {"mac game not a record", {{"mac_game", "5"}}, false},
        {"extra keys everywhere",
         {{"zz", "[1,{\"a\":-1.5}]"}, {"game", "{\"note\":\"x\",\"sha256\":\"" + fixtures::kGameDigest + "\",\"size\":1}"}},
         true},
        {"repeated top key", {{"revision", "7,\"revision\":8"}}, false},
        {"repeated artifact key", {{"game", "{\"size\":1,\"size\":1,\"sha256\":\"" + fixtures::kGameDigest + "\"}"}}, false},
        {"repeated key in ignored field", {{"zz", "{\"a\":1,\"a\":1}"}}, false},
        {"artifact in array form", {{"game", "[\"" + fixtures::kGameDigest + "\",1]"}}, true},
        {"artifact array too short", {{"game", "[\"" + fixtures::kGameDigest + "\"]"}}, false},
    };
    for (const Case& c : cases) {
        // release_text takes its map by value and erases entries from the copy, so the case's own
        // fields stay whole.
        std::string payload = release_text(c.fields);
        auto release = verify_release_envelope(signed_envelope(payload));
        EXPECT_EQ(release.has_value(), c.ok) << c.name << ": " << payload;
        // error() may be read only when there is no value, and EXPECT_EQ above doesn't stop the
        // test, so a wrongly accepted case has to be kept out of here.
        if (!release) {
            EXPECT_EQ(release.error(), RELEASE_VERIFICATION_FAILED);
        }
    }
}

// One release is read in both JSON forms, and the object form's result then serves as the expected
// value for the array form.
TEST(VerifyRelease, ReadsTheFieldsOfObjectAndArrayForm) {
    auto release = verify_release_envelope(signed_envelope(release_text()));
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, "1.2.3");
    EXPECT_EQ(release->revision, 7u);
    EXPECT_EQ(release->launcher_build, 16u);
    EXPECT_EQ(release->game, (Artifact{fixtures::kGameDigest, 100}));
    EXPECT_EQ(release->launcher, (Artifact{fixtures::kLauncherDigest, 200}));
    // The default text leaves the three optional fields out. The array form below spells them as
    // null and must compare equal, so absent and null mean the same.
    EXPECT_FALSE(release->mac_bundle || release->mac_executable || release->mac_game);

    // The array has no keys, so position decides the meaning: version, platform, revision,
    // launcher build, game, launcher, then the three optional fields. The artifacts inside it stay
    // in object form, so the two forms may be mixed.
    std::string array_form = "[\"1.2.3\",\"" + std::string(RELEASE_PLATFORM) + "\",7,16," +
                             artifact_json(fixtures::kGameDigest, 100) + "," +
                             artifact_json(fixtures::kLauncherDigest, 200) + ",null,null,null]";
    auto from_array = verify_release_envelope(signed_envelope(array_form));
    ASSERT_TRUE(from_array);
    EXPECT_EQ(*from_array, *release);
    // In array form every field is there, optional ones as null.
    std::string short_array = array_form.substr(0, array_form.rfind(",null")) + "]";
    // rfind finds the last ",null", so the cut removes that element and the closing bracket. Eight
    // of the nine elements remain, and that is refused although the missing one is optional.
    EXPECT_FALSE(verify_release_envelope(signed_envelope(short_array)));

    // The envelope in array form too.
    auto signature = test::sign_payload(release_text());
    // release_text() without overrides builds the same text on each call, so the signature made
    // from one call fits the payload written by the other.
    EXPECT_TRUE(verify_release_envelope("[" + codec::write_string(release_text()) + "," + signature_json(signature) + "]"));
}

// All cases but the last three start from one valid payload and its signature and change one
// thing. The "valid" case shows that the helpers themselves build an acceptable envelope.
TEST(VerifyRelease, SignatureAndEnvelopeForm) {
    const std::string payload = release_text();
    const auto signature = test::sign_payload(payload);
    // The variants below count on this length: removing or adding one element gives 63 or 65, and
    // element 5 must exist.
    ASSERT_EQ(signature.size(), 64u);
    auto with = [&](std::vector<std::uint64_t> s) { return envelope_with(payload, signature_json(s)); };
    // Keeps the signature of the unchanged payload. With the position of "1.2.3" and '9' the
    // version becomes 9.2.3, which is still a well-formed release, so the signature is what must
    // refuse it.
    auto changed = [&](std::size_t at, char c) {
        std::string p = payload;
        p[at] = c;
        return envelope_with(p, signature_json(signature));
    };
    auto sig63 = signature;
    sig63.pop_back();
    auto sig65 = signature;
    sig65.push_back(0);
    auto sig256 = signature;
    sig256[5] += 256;  // the same byte modulo 256 must not pass
    auto flipped = signature;
    // Flipping the lowest bit keeps the element within a byte's range, so this case fails as a
    // wrong signature and not as a malformed array.
    flipped[0] ^= 1;
    std::string spaced = payload;
    // The space goes just after the opening brace. The payload still parses to the same release,
    // but its bytes are no longer the signed ones.
    spaced.insert(1, " ");

    struct Case { const char* name; std::string text; bool ok; };
    // For "element -1" and "element as text" the signature text is cut from its first comma on and
    // a new first element is put in front. The count stays at 64, so the length check can't be
    // what refuses them.
    const Case cases[] = {
        {"valid", with(signature), true},
        {"valid with trailing white space", with(signature) + " \n\t", true},
        {"extra envelope key", "{\"x\":[null],\"payload\":" + codec::write_string(payload) + ",\"signature\":" + signature_json(signature) + "}", true},
        {"63 elements", with(sig63), false},
        {"65 elements", with(sig65), false},
        {"element 256", with(sig256), false},
        {"flipped bit", with(flipped), false},
        {"element -1", envelope_with(payload, "[-1" + signature_json(signature).substr(signature_json(signature).find(','))), false},
        {"element as text", envelope_with(payload, "[\"1\"" + signature_json(signature).substr(signature_json(signature).find(','))), false},
        {"one character changed", changed(payload.find("1.2.3"), '9'), false},
        {"white space added", envelope_with(spaced, signature_json(signature)), false},
        {"repeated payload", "{\"payload\":\"x\",\"payload\":" + codec::write_string(payload) + ",\"signature\":" + signature_json(signature) + "}", false},
        {"trailing garbage", with(signature) + "x", false},
        {"two documents", with(signature) + "{}", false},
        {"payload missing", "{\"signature\":" + signature_json(signature) + "}", false},
        {"not json", "garbage", false},
        {"payload not a release", signed_envelope("[1,2,3]"), false},
        {"signed by another key", [] {
             // This lambda is called on the spot while the table is being built, and the envelope
             // is signed before the temporary folder goes out of scope.
             test::TempDir other;
             test::make_key_set(other.path() / "k");
             return signed_envelope(release_text(), other.path() / "k");
         }(), false},
    };
    for (const Case& c : cases) EXPECT_EQ(verify_release_envelope(c.text).has_value(), c.ok) << c.name;
}

TEST(VerifyRelease, SignsTheUnescapedText) {
    // A payload with characters that the envelope must escape: the signature covers the
    // release text itself, so the escaped envelope still verifies.
    std::string payload = release_text({{"version", "\"1.0 \\\"beta\\\" \\u00e9 /\""}});
    auto release = verify_release_envelope(signed_envelope(payload));
    ASSERT_TRUE(release);
    EXPECT_EQ(release->version, "1.0 \"beta\" \xc3\xa9 /");
}

// A release counts as a rollback when either number is below the installed one, even if the other
// is higher, as with revision 10 and build 15 against 9 and 16. Equal numbers are no rollback. The
// ~0ull cases catch a signed comparison, which would read that value as -1 and turn both results
// round.
TEST(Rollback, UnsignedComparisons) {
    auto release = [](std::uint64_t revision, std::uint64_t build) {
        Release r;
        r.revision = revision;
        r.launcher_build = build;
        return r;
    };
    // The first pair fills the first argument of is_rollback and the second pair the second
    // argument. The order matters, since swapping them reverses the unequal cases.
    struct Case { std::uint64_t fr, fb, ir, ib; bool rollback; };
    const Case cases[] = {
        {9, 16, 9, 16, false}, {10, 16, 9, 16, false}, {8, 16, 9, 16, true},  {9, 15, 9, 16, true},
        {10, 15, 9, 16, true}, {9, 17, 9, 16, false},  {~0ull, 16, 1, 16, false}, {1, 16, ~0ull, 16, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_rollback(release(c.fr, c.fb), release(c.ir, c.ib)), c.rollback) << c.fr << " " << c.fb;
}

// The manifest request against the real stand-in over TLS.
class FetchEnvelope : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so every test gets its own server with a
    // zero point for requests and no leftover misbehaviour. The release published here is revision
    // 5.
    void SetUp() override {
        auto started = test::DevServer::start();
        ASSERT_TRUE(started) << started.error();
        server_.emplace(std::move(*started));
        ASSERT_TRUE(server_->publish("game bytes", "launcher bytes", "2.0", 5, 16, RELEASE_PLATFORM));
    }
    // The client is given the CA of this fixture's server. The long default keeps the time limit
    // out of tests that aren't about time.
    net::Client client(std::chrono::milliseconds limit = 120s) { return std::move(*net::make_service_client(server_->ca_pem(), limit)); }
    std::optional<test::DevServer> server_;
};

TEST_F(FetchEnvelope, FetchesAndVerifies) {
    auto c = client();
    auto bytes = fetch_release_envelope(c, server_->base_url(), test::TEST_TICKET);
    ASSERT_TRUE(bytes) << bytes.error();
    // The body must come back byte for byte as the server's file, because the signature is checked
    // later on exactly this text.
    EXPECT_EQ(*bytes, test::read_text(server_->root() / "releases" / (std::string(RELEASE_PLATFORM) + ".json")));
    auto release = verify_release_envelope(*bytes);
    ASSERT_TRUE(release);
    EXPECT_EQ(release->revision, 5u);
    // "game bytes" is 10 characters long, hence the size.
    EXPECT_EQ(release->game, (Artifact{sha256_hex(std::string_view("game bytes")), 10}));
}

// The ticket's form is checked before any network use, and a bad form gives the verification
// message, not the expired session one.
TEST_F(FetchEnvelope, BadTicketsSendNothing) {
    auto c = client();
    std::string upper(test::TEST_TICKET);
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::string base(test::TEST_TICKET);
    const struct { std::string ticket; bool sent; } cases[] = {
        {base.substr(0, 63), false}, {base + "0", false}, {base.substr(0, 63) + "g", false}, {"", false},
        {upper, true},  // reaches the server, which knows only the lower-case form
    };
    for (const auto& t : cases) {
        // The server's counter keeps running across the cases, so each case looks at the
        // difference: 0 for a malformed ticket, exactly 1 for one that is sent.
        std::size_t before = server_->requests();
        auto result = fetch_release_envelope(c, server_->base_url(), t.ticket);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), t.sent ? SESSION_EXPIRED : RELEASE_VERIFICATION_FAILED) << t.ticket;
        EXPECT_EQ(server_->requests() - before, t.sent ? 1u : 0u) << t.ticket;
    }
}

TEST_F(FetchEnvelope, StatusAndBodyMapping) {
    std::size_t served = test::read_text(server_->root() / "releases" / (std::string(RELEASE_PLATFORM) + ".json")).size();
    // The padding cases only mean something if the plain envelope is smaller than the limit they
    // probe.
    ASSERT_LT(served, 8192u);
    struct Case { std::string knobs; std::optional<std::string_view> message; };
    // A body of 8192 bytes is accepted and one of 8193 is refused. A redirect gives the same
    // message as a missing release, as does 204, though it is a success status. Cutting the body
    // at half its real size gives the interrupted message.
    const Case cases[] = {
        {"pad_to=8192", std::nullopt},
        {"pad_to=8193", RELEASE_VERIFICATION_FAILED},
        {"extra=100000", RELEASE_VERIFICATION_FAILED},
        {"redirect=https://127.0.0.1:1/releases/x.json", RELEASE_UNAVAILABLE},
        {"status=401", SESSION_EXPIRED},
        {"status=403", SESSION_EXPIRED},
        {"status=404", RELEASE_UNAVAILABLE},
        {"status=500", RELEASE_UNAVAILABLE},
        {"status=204", RELEASE_UNAVAILABLE},
        {"drop_after=" + std::to_string(served / 2), DOWNLOAD_INTERRUPTED},
    };
    auto c = client();
    for (const Case& k : cases) {
        // The reset comes first so that the previous case's misbehaviour doesn't mix with this
        // one. The && keeps that order.
        ASSERT_TRUE(server_->reset() && server_->misbehave(k.knobs)) << k.knobs;
        auto bytes = fetch_release_envelope(c, server_->base_url(), test::TEST_TICKET);
        if (!k.message) {
            ASSERT_TRUE(bytes) << k.knobs << ": " << bytes.error();
            EXPECT_EQ(bytes->size(), 8192u);
            EXPECT_TRUE(verify_release_envelope(*bytes)) << "trailing white space is allowed";
        } else {
            ASSERT_FALSE(bytes) << k.knobs;
            EXPECT_EQ(bytes.error(), *k.message) << k.knobs;
        }
    }
}

// Separates a server that gives no answer from one whose answer starts but can't finish within the
// limit; the messages differ.
TEST_F(FetchEnvelope, TimeLimitsAndUnreachableServers) {
    auto c = client(600ms);
    ASSERT_TRUE(server_->misbehave("hang=1"));
    auto silent = fetch_release_envelope(c, server_->base_url(), test::TEST_TICKET);
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error(), CANNOT_REACH_UPDATE_SERVICE);

    ASSERT_TRUE(server_->reset() && server_->misbehave("rate=100"));
    // The longer limit leaves room for the answer to begin, so that running out of time counts as
    // an interrupted download rather than an unreachable server.
    auto patient = client(1500ms);
    auto slow = fetch_release_envelope(patient, server_->base_url(), test::TEST_TICKET);
    ASSERT_FALSE(slow);
    EXPECT_EQ(slow.error(), DOWNLOAD_INTERRUPTED);

    std::string just_free;
    {
        // The block ends the listener's life before its address is used, so the address is well
        // formed but nobody listens there.
        test::IdleListener closed;
        just_free = closed.url();
    }
    auto nobody = fetch_release_envelope(c, just_free, test::TEST_TICKET);
    ASSERT_FALSE(nobody);
    EXPECT_EQ(nobody.error(), CANNOT_REACH_UPDATE_SERVICE);
}

// The second server has a key set of its own and a properly published release, so the certificate
// is the one thing that can stop the fetch.
TEST_F(FetchEnvelope, ServerOfAnotherCa) {
    test::TempDir other;
    ASSERT_TRUE(test::make_key_set(other.path() / "keys"));
    test::DevServer::Options options;
    options.keys = other.path() / "keys";
    auto stranger = test::DevServer::start(options);
    ASSERT_TRUE(stranger) << stranger.error();
    ASSERT_TRUE(stranger->publish("g", "l", "1", 1, 16, RELEASE_PLATFORM));
    // Our client trusts only our CA: the stranger's certificate gets no request through.
    auto c = client();
    auto bytes = fetch_release_envelope(c, stranger->base_url(), test::TEST_TICKET);
    ASSERT_FALSE(bytes);
    EXPECT_EQ(bytes.error(), CANNOT_REACH_UPDATE_SERVICE);
    EXPECT_EQ(stranger->requests(), 0u);
}

}  // namespace
}  // namespace qlm::updates
