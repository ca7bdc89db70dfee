// Base64url without padding: RFC 4648's test vectors and the strict decoder.
#include "codec/base64url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qlm::codec {
namespace {

std::span<const std::byte> bytes_of(std::string_view text) { return std::as_bytes(std::span(text)); }

TEST(Base64Url, RfcVectorsWithoutPadding) {
    struct Case { const char* plain; const char* encoded; };
    constexpr Case cases[] = {
        {"", ""}, {"f", "Zg"}, {"fo", "Zm8"}, {"foo", "Zm9v"},
        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(base64url_encode(bytes_of(c.plain)), c.encoded) << c.plain;
        auto decoded = base64url_decode(c.encoded);
        ASSERT_TRUE(decoded) << c.encoded;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(decoded->data()), decoded->size()), c.plain);
    }
}

TEST(Base64Url, UsesTheUrlAlphabet) {
    const unsigned char raw[] = {0xFB, 0xFF, 0xBF};
    EXPECT_EQ(base64url_encode(std::as_bytes(std::span(raw))), "-_-_");
}

TEST(Base64Url, RejectsWhatNoEncoderWrites) {
    for (const char* bad : {"Zg==", "Zm9v+", "Zm9v/", "Z", "Zm9vY", "Zh", "Zm9=", "Zm 9v"}) {
        EXPECT_FALSE(base64url_decode(bad)) << bad;
    }
}

}  // namespace
}  // namespace qlm::codec
