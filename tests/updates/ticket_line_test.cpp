#include "updates/ticket_line.h"

#include <gtest/gtest.h>

namespace qlm::updates {
namespace {

const std::string TICKET = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

struct LineCase {
    const char* name;
    std::string username;
    std::string line;
};

TEST(TicketLine, WritesTheExactBytes) {
    const LineCase cases[] = {
        {"plain", "quindle", R"({"username":"quindle","ticket":")" + TICKET + "\"}\n"},
        {"quote and line feed", "a\"b\nc", R"({"username":"a\"b\nc","ticket":")" + TICKET + "\"}\n"},
        {"reverse solidus and solidus", "a\\b/c", R"({"username":"a\\b/c","ticket":")" + TICKET + "\"}\n"},
        {"named controls", "\b\t\f\r", R"({"username":"\b\t\f\r","ticket":")" + TICKET + "\"}\n"},
        {"other controls", std::string("\x01\x1f\x00", 3), R"({"username":"\u0001\u001f\u0000","ticket":")" + TICKET + "\"}\n"},
        {"non-ASCII raw", "J\xc3\xb6rg", "{\"username\":\"J\xc3\xb6rg\",\"ticket\":\"" + TICKET + "\"}\n"},
        {"delete kept raw", "a\x7f", "{\"username\":\"a\x7f\",\"ticket\":\"" + TICKET + "\"}\n"},
    };
    for (const auto& c : cases) {
        std::string line = ticket_line(GameTicket{c.username, TICKET});
        EXPECT_EQ(line, c.line) << c.name;
        EXPECT_EQ(line.find('\n'), line.size() - 1) << c.name << ": exactly one real line feed, at the end";
        auto back = parse_ticket_line(line);
        ASSERT_TRUE(back) << c.name;
        EXPECT_EQ(back->username, c.username) << c.name;
    }
}

TEST(TicketLine, ReadingContract) {
    std::string object = R"({"username":"quindle","ticket":")" + TICKET + "\"}";
    EXPECT_TRUE(parse_ticket_line(object + "\n"));
    EXPECT_TRUE(parse_ticket_line(" \t" + object + " \r\n"));
    EXPECT_FALSE(parse_ticket_line(object)) << "no line feed";
    EXPECT_FALSE(parse_ticket_line(object + "x\n"));
    EXPECT_FALSE(parse_ticket_line("\n"));

    // The line adds 28 bytes of its own around the two values.
    auto line_of = [&](std::size_t total) {
        return ticket_line(GameTicket{std::string(total - 28 - TICKET.size(), 'u'), TICKET});
    };
    EXPECT_EQ(line_of(1024).size(), 1024u);
    EXPECT_TRUE(parse_ticket_line(line_of(1024)));
    EXPECT_FALSE(parse_ticket_line(line_of(1025)));
}

}  // namespace
}  // namespace qlm::updates
