#include "codec/json.h"

#include <gtest/gtest.h>

#include <string>

namespace qlm::codec {
namespace {

using namespace std::string_literals;

std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReader, AcceptsAndRejects) {
    struct Case { std::string text; bool ok; };
    const Case cases[] = {
        {R"({"a":1})", true},
        {" \n\t{\"a\":1} \r\n ", true},
        {R"({"a":1} x)", false},
        {R"({"a":1}{})", false},
        {R"({"a":1,"a":2})", false},
        {R"({"a":{"b":1,"b":1}})", false},
        {R"([{"k":[{"x":true,"x":false}]}])", false},
        {R"([{"a":1},{"a":1}])", true},  // the same key in sibling objects is fine
        {R"({"a":{"b":1},"b":2})", true},
        {R"({"a":1,})", false},
        {"", false},
        {"   ", false},
        {R"("\ud800")", false},
        {"\"\xff\"", false},
        {"\"\xc3\xa9\"", true},
        {"\"a\x01\"", false},
        {R"({"a":1} // comment)", false},
        {nested(MAX_DEPTH), true},
        {nested(MAX_DEPTH + 1), false},
        {"nul", false},
        {"[1,2", false},
        // A NUL byte is not the end of the text: whatever follows it still counts.
        {"{\"a\":1}\0"s, false},
        {"{\"a\":1}\0<html>junk"s, false},
        {"{\"a\":1} \n\0 "s, false},
        {"\0{\"a\":1}"s, false},
        {"[1,\0 2]"s, false},
        {R"({"a":"\u0000"})", true},  // an escaped NUL is an ordinary character
        // Only JSON's own white space may follow the value.
        {"{\"a\":1}\f", false},
        {"{\"a\":1}\v", false},
        {"{\"a\":1}\xc2\xa0", false},
    };
    for (const Case& c : cases) {
        auto value = read_document(c.text);
        EXPECT_EQ(value.has_value(), c.ok) << c.text.substr(0, 60);
        if (!value) {
            EXPECT_FALSE(value.error().empty());
        }
    }
    EXPECT_EQ(read_document(R"({"a":1,"a":2})").error(), REPEATED_KEY);
    EXPECT_EQ(read_document(nested(MAX_DEPTH + 1)).error(), TOO_DEEP);
}

TEST(JsonReader, NumbersStayExact) {
    struct Case { const char* text; std::optional<std::uint64_t> unsigned_value; };
    const Case cases[] = {
        {"0", 0},
        {"18446744073709551615", 18446744073709551615ull},
        {"9007199254740993", 9007199254740993ull},  // not representable as a double
        {"18446744073709551616", std::nullopt},
        {"-1", std::nullopt},
        {"-0", std::nullopt},
        {"1.0", std::nullopt},
        {"40.0", std::nullopt},
        {"4e1", std::nullopt},
    };
    for (const Case& c : cases) {
        auto value = read_document(c.text);
        ASSERT_TRUE(value) << c.text;
        const std::uint64_t* n = value->as_unsigned();
        EXPECT_EQ(n != nullptr, c.unsigned_value.has_value()) << c.text;
        if (n && c.unsigned_value) {
            EXPECT_EQ(*n, *c.unsigned_value);
        }
        if (!n) {
            EXPECT_TRUE(std::holds_alternative<OtherNumber>(value->data)) << c.text;
        }
    }
    // Past the range of a double there is no number to keep: the document fails.
    EXPECT_FALSE(read_document("1E400").has_value());
    EXPECT_FALSE(read_document("1" + std::string(400, '0')).has_value());
    EXPECT_FALSE(read_document("01").has_value());
    EXPECT_FALSE(read_document("+1").has_value());
}

TEST(JsonReader, RecordFieldsInObjectAndArrayForm) {
    constexpr std::string_view names[] = {"sha256", "size", "extra"};
    auto object = read_document(R"({"size":5,"unknown":[1,{}],"sha256":"ab"})");
    ASSERT_TRUE(object);
    auto fields = record_fields(*object, names);
    ASSERT_TRUE(fields);
    EXPECT_EQ(*(*fields)[0]->as_string(), "ab");
    EXPECT_EQ(*(*fields)[1]->as_unsigned(), 5u);
    EXPECT_TRUE((*fields)[2]->is_null());

    auto array = read_document(R"(["ab",5,null])");
    ASSERT_TRUE(array);
    fields = record_fields(*array, names);
    ASSERT_TRUE(fields);
    EXPECT_EQ(*(*fields)[0]->as_string(), "ab");
    EXPECT_TRUE((*fields)[2]->is_null());

    for (const char* bad : {R"(["ab",5])", R"(["ab",5,null,1])", R"("ab")", "7"}) {
        auto value = read_document(bad);
        ASSERT_TRUE(value);
        EXPECT_FALSE(record_fields(*value, names)) << bad;
    }
}

TEST(JsonReader, GameTicket) {
    struct Case { std::string text; bool ok; };
    const Case cases[] = {
        {R"({"username":"Ann","ticket":"ab"})", true},
        {"  {\"ticket\":\"ab\",\"username\":\"Ann\",\"extra\":[1]}\n", true},
        {R"({"username":"Ann"})", false},
        {R"({"username":"Ann","ticket":5})", false},
        {R"({"username":"Ann","ticket":"ab","ticket":"ab"})", false},
        {R"(["Ann","ab"])", false},  // tickets are objects only
        {R"({"username":"Ann","ticket":"ab"}x)", false},
        {"{\"username\":\"Ann\",\"ticket\":\"ab\"}\0junk\n"s, false},
        {"{\"username\":\"Ann\",\"ticket\":\"ab\"}\n\0"s, false},
    };
    for (const Case& c : cases) EXPECT_EQ(read_game_ticket(c.text).has_value(), c.ok) << c.text;
    EXPECT_EQ(*read_game_ticket(R"({"username":"A\"n","ticket":"t"})"), (GameTicket{"A\"n", "t"}));
}

TEST(JsonWriter, CompactAndMinimallyEscaped) {
    EXPECT_EQ(write_string("a\"b\\c/d"), R"("a\"b\\c/d")");
    EXPECT_EQ(write_string("\b\t\n\f\r\x01\x1f"), R"("\b\t\n\f\r\u0001\u001f")");
    EXPECT_EQ(write_string("J\xc3\xbcrgen"), "\"J\xc3\xbcrgen\"");
    EXPECT_EQ(write_game_ticket({"Ann\n", "ab"}), R"({"username":"Ann\n","ticket":"ab"})");

    const char* text = R"({"b":[1,true,null,"x",{"c":18446744073709551615}],"a":-1.5e3})";
    auto value = read_document(text);
    ASSERT_TRUE(value);
    EXPECT_EQ(write(*value), text);
    EXPECT_EQ(read_document(write(*value)), value);
}

}  // namespace
}  // namespace qlm::codec
