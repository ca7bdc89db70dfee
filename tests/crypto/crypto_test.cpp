#include "build_settings.h"
#include "codec/hex.h"
#include "crypto/ed25519.h"
#include "crypto/pem.h"
#include "crypto/sha256.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace qlm::crypto {
namespace {

std::vector<std::byte> from_hex(std::string_view hex) {
    std::vector<std::byte> out;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(std::byte(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
    return out;
}

Ed25519PublicKey key_from(std::string_view hex) {
    Ed25519PublicKey key{};
    auto bytes = from_hex(hex);
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

TEST(Sha256, KnownDigests) {
    struct Case { std::string input; const char* digest; };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(codec::hex_encode(sha256(c.input)), c.digest) << c.input.size();
        // The same digest fed in uneven pieces.
        Sha256 hasher;
        for (std::size_t at = 0, step = 1; at < c.input.size(); at += step, step = step * 3 + 1)
            hasher.update(std::string_view(c.input).substr(at, step));
        EXPECT_EQ(codec::hex_encode(hasher.finish()), c.digest);
    }
}

TEST(Sha256, FinishStartsOver) {
    Sha256 hasher;
    hasher.update("abc");
    (void)hasher.finish();
    hasher.update("abc");
    EXPECT_EQ(codec::hex_encode(hasher.finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

// RFC 8032 section 7.1, tests 1 and 2.
constexpr std::string_view kKey1 = "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a";
constexpr std::string_view kSig1 =
    "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24655141438e7a100b";
constexpr std::string_view kKey2 = "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
constexpr std::string_view kSig2 =
    "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00";

TEST(Ed25519, RfcVectorsAndTampering) {
    auto sig1 = from_hex(kSig1);
    auto sig2 = from_hex(kSig2);
    auto msg2 = from_hex("72");
    EXPECT_TRUE(ed25519_verify(key_from(kKey1), {}, sig1));
    EXPECT_TRUE(ed25519_verify(key_from(kKey2), msg2, sig2));

    EXPECT_FALSE(ed25519_verify(key_from(kKey2), from_hex("73"), sig2)) << "other message";
    EXPECT_FALSE(ed25519_verify(key_from(kKey1), msg2, sig2)) << "other key";
    auto flipped = sig2;
    flipped[10] ^= std::byte{1};
    EXPECT_FALSE(ed25519_verify(key_from(kKey2), msg2, flipped));
    auto short_sig = std::vector(sig2.begin(), sig2.end() - 1);
    auto long_sig = sig2;
    long_sig.push_back(std::byte{0});
    EXPECT_FALSE(ed25519_verify(key_from(kKey2), msg2, short_sig));
    EXPECT_FALSE(ed25519_verify(key_from(kKey2), msg2, long_sig));
    // A key that is not a curve point must fail, not crash.
    EXPECT_FALSE(ed25519_verify(key_from(std::string(64, 'f')), msg2, sig2));
}

// S + L satisfies the same verification equation as S; only the encoding with S < L is taken,
// so that a signed record cannot be altered and still verify.
TEST(Ed25519, RefusesNonCanonicalScalar) {
    const struct {
        const char* name;
        std::string_view signature;
        bool valid;
    } cases[] = {
        {.name = "S", .signature = kSig1, .valid = true},
        {.name = "S + L",
         .signature = "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901554c8c7872aa064e049dbb3013fbf29380d25bf5f0595bbe24655141438e7a101b",
         .valid = false},
        {.name = "S + 2L",
         .signature = "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e0652249015539606ecfc469605c735828b6d9ec7295d25bf5f0595bbe24655141438e7a102b",
         .valid = false},
        {.name = "S + 15L",
         .signature = "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901554223ea871b724fd5554fbbfc279dc5a4d35bf5f0595bbe24655141438e7a10fb",
         .valid = false},
    };
    for (const auto& c : cases) EXPECT_EQ(ed25519_verify(key_from(kKey1), {}, from_hex(c.signature)), c.valid) << c.name;
}

// Signatures by the RFC 8032 test 1 key of messages whose byte i is i % 251.
TEST(Ed25519, MessageLengthLimit) {
    const struct {
        std::size_t length;
        std::string_view signature;
        bool valid;
    } cases[] = {
        {.length = 65472,
         .signature = "c11e56b26db4348eb6a4d42d2fd359d31e6462cd362e2c5d7212489a3a4c6c6c80019ac2dc661c423afbc6e97dac254a4d714f2d9496f51951492c5b46ecc307",
         .valid = true},
        {.length = 65473,
         .signature = "fdf99aee9c501baae03154db569577eceb255759f6551876f616958ead80900b0cfcc54d7ea999afd59da28665fca9fad1c8fa5ba1c9505982b72bfebaee9507",
         .valid = false},
        {.length = 65535,
         .signature = "33b905f472a09e642d8a128ccbd6b2717b5459113a164a77c1a7a24c81681237f95016b29fad971fc2c3a8b118606370ae53df16bfb13b9c368ddd2e5aea7004",
         .valid = false},
        {.length = 65536,
         .signature = "ec0b92618be6a00364df0096e61fee2c03c1675ed62a143034783625d467d7e371c4e3248940101aacbd52dd4e174e76d152d55e8ac841556087e21b6e0b760b",
         .valid = false},
    };
    for (const auto& c : cases) {
        std::vector<std::byte> message(c.length);
        for (std::size_t i = 0; i < message.size(); ++i) message[i] = std::byte(i % 251);
        EXPECT_EQ(ed25519_verify(key_from(kKey1), message, from_hex(c.signature)), c.valid) << c.length;
        message.back() ^= std::byte{1};
        EXPECT_FALSE(ed25519_verify(key_from(kKey1), message, from_hex(c.signature))) << c.length;
    }
}

TEST(Pem, ReadsCertificatesOnly) {
    std::string ca(build::service_ca_certificate());
    ASSERT_FALSE(ca.empty());
    std::string body_changed = ca;
    body_changed[ca.find('\n') + 10] = '*';
    const struct {
        std::string text;
        bool ok;
    } cases[] = {
        {ca, true},
        {ca + ca, true},
        {"", false},
        {"hello", false},
        {ca.substr(0, ca.size() / 2), false},
        {body_changed, false},
        {"-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(trust_anchors_of(c.text).has_value(), c.ok) << c.text.substr(0, 80);
    EXPECT_EQ(read_pem_certificates(ca + ca).certificates.size(), 2u);
}

std::string replaced(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

// How a bundle reads around its certificate blocks: what lies between them, line endings,
// block names, and a break inside a block.
TEST(Pem, BlockFraming) {
    const std::string ca(build::service_ca_certificate());
    ASSERT_FALSE(ca.empty());
    const std::string key_block =
        "-----BEGIN PUBLIC KEY-----\nMCowBQYDK2VwAyEA11qYAYKxCrfVS/7TyWQHOg7hcvPapiMlrwIaaPcHURo=\n-----END PUBLIC KEY-----\n";
    const std::string encrypted_key_block = replaced(
        key_block, "KEY-----\n", "KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,8C657C9B2BB91003709B3F6F75F5AB12\n\n");
    const std::size_t first_line_end = ca.find('\n', ca.find('\n') + 1);
    const std::string body = ca.substr(ca.find('\n') + 1, ca.find("-----END") - ca.find('\n') - 1);
    const struct {
        const char* name;
        std::string text;
        std::size_t certificates;
        bool ok;
    } cases[] = {
        {.name = "CRLF lines", .text = replaced(ca, "\n", "\r\n"), .certificates = 1, .ok = true},
        {.name = "text before", .text = "issued for the launcher\n" + ca, .certificates = 1, .ok = true},
        {.name = "text after", .text = ca + "end of bundle\n", .certificates = 1, .ok = true},
        {.name = "text between", .text = ca + "next:\n" + ca, .certificates = 2, .ok = true},
        {.name = "no final newline", .text = ca.substr(0, ca.size() - 1), .certificates = 1, .ok = true},
        {.name = "body on one line",
         .text = "-----BEGIN CERTIFICATE-----\n" + replaced(body, "\n", "") + "\n-----END CERTIFICATE-----\n",
         .certificates = 1,
         .ok = true},
        {.name = "indented body line", .text = ca.substr(0, first_line_end + 1) + "  " + ca.substr(first_line_end + 1),
         .certificates = 1,
         .ok = true},
        {.name = "old block name", .text = replaced(ca, "CERTIFICATE", "X509 CERTIFICATE"), .certificates = 1, .ok = true},
        {.name = "other block first", .text = key_block + ca, .certificates = 1, .ok = true},
        {.name = "other block with headers first", .text = encrypted_key_block + ca, .certificates = 1, .ok = true},
        {.name = "begin line without dashes", .text = "-----BEGIN CERTIFICATE\n" + ca, .certificates = 1, .ok = true},
        {.name = "other block only", .text = key_block, .certificates = 0, .ok = false},
        {.name = "other block broken",
         .text = replaced(key_block, "MCow", "MC*w") + ca,
         .certificates = 0,
         .ok = false},
        {.name = "trusted block name", .text = replaced(ca, "CERTIFICATE", "TRUSTED CERTIFICATE"), .certificates = 0, .ok = false},
        {.name = "end names another block", .text = replaced(ca, "END CERTIFICATE", "END X509 CRL"), .certificates = 0, .ok = false},
        {.name = "no end line", .text = ca.substr(0, ca.find("-----END")), .certificates = 0, .ok = false},
        {.name = "begin line only", .text = "-----BEGIN CERTIFICATE-----\n", .certificates = 0, .ok = false},
        {.name = "blank line in body", .text = ca.substr(0, first_line_end + 1) + "\n" + ca.substr(first_line_end + 1),
         .certificates = 0,
         .ok = false},
        {.name = "surplus padding", .text = replaced(ca, "\n-----END", "=\n-----END"), .certificates = 0, .ok = false},
        {.name = "headers on a certificate",
         .text = "-----BEGIN CERTIFICATE-----\nComment: issued here\n\n" + ca.substr(ca.find('\n') + 1),
         .certificates = 0,
         .ok = false},
        {.name = "indented begin line", .text = " " + ca, .certificates = 0, .ok = false},
        {.name = "lower-case begin line", .text = replaced(ca, "BEGIN CERTIFICATE", "begin certificate"), .certificates = 0, .ok = false},
        {.name = "broken block after", .text = ca + "-----BEGIN CERTIFICATE-----\nAAAA\n-----END CERTIFICATE-----\n",
         .certificates = 1,
         .ok = false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(read_pem_certificates(c.text).certificates.size(), c.certificates) << c.name;
        EXPECT_EQ(trust_anchors_of(c.text).has_value(), c.ok) << c.name;
    }
}

// The anchors are the certificate's own DER bytes whatever the block's label or line ends:
// the client compares its chain's root with them byte for byte.
TEST(Pem, AnchorsAreTheSameDerUnderEveryFraming) {
    const std::string ca(build::service_ca_certificate());
    auto anchors = trust_anchors_of(ca);
    ASSERT_TRUE(anchors);
    ASSERT_EQ(anchors->size(), 1u);
    const Certificate& der = anchors->front();
    // A SEQUENCE with a two-byte length that covers exactly the rest.
    ASSERT_GT(der.size(), 4u);
    EXPECT_EQ(der[0], std::byte{0x30});
    EXPECT_EQ(der[1], std::byte{0x82});
    EXPECT_EQ((std::to_integer<std::size_t>(der[2]) << 8 | std::to_integer<std::size_t>(der[3])) + 4, der.size());
    std::string base64;
    for (char c : ca.substr(ca.find('\n') + 1, ca.find("-----END") - ca.find('\n') - 1))
        if (c != '\n') base64.push_back(c);
    std::size_t padding = base64.ends_with("==") ? 2 : base64.ends_with('=') ? 1 : 0;
    EXPECT_EQ(der.size(), base64.size() / 4 * 3 - padding);

    for (const std::string& framing : {replaced(ca, "CERTIFICATE", "X509 CERTIFICATE"), replaced(ca, "\n", "\r\n"),
                                       "issued for the launcher\n" + ca}) {
        auto again = trust_anchors_of(framing);
        ASSERT_TRUE(again) << framing;
        EXPECT_EQ(*again, *anchors) << framing;
    }
    auto two = trust_anchors_of(ca + replaced(ca, "CERTIFICATE", "X509 CERTIFICATE"));
    ASSERT_TRUE(two);
    EXPECT_EQ(*two, (std::vector<Certificate>{der, der}));
}

}  // namespace
}  // namespace qlm::crypto
