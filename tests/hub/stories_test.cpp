// News lists: the built-in one, and what a server list must be to replace it.
#include "hub/stories.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qlm::hub {
namespace {

// A story as JSON text, with the given fields spliced in raw (already quoted); an empty
// field keeps a valid default.
std::string story_json(std::string tag = {}, std::string title = {}, std::string summary = {},
                       std::string notes = {}) {
    if (tag.empty()) tag = "\"NEWS\"";
    if (title.empty()) title = "\"A title\"";
    if (summary.empty()) summary = "\"A summary.\"";
    if (notes.empty()) notes = "[\"A note.\"]";
    return "{\"tag\":" + tag + ",\"title\":" + title + ",\"summary\":" + summary + ",\"notes\":" + notes + "}";
}

std::string quoted(const std::string& text) { return "\"" + text + "\""; }

std::string list_of(const std::vector<std::string>& stories) {
    std::string out = "[";
    for (std::size_t i = 0; i < stories.size(); ++i) out += (i ? "," : "") + stories[i];
    return out + "]";
}

std::string repeated_list(std::size_t count) { return list_of(std::vector<std::string>(count, story_json())); }

TEST(BuiltinStories, PassTheServerRulesAndKeepTheirOrder) {
    auto parsed = parse_stories(builtin_stories_document());
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 3u);
    EXPECT_EQ((*parsed)[0].tag, "WORLD EDITOR");
    EXPECT_EQ((*parsed)[0].title, "Explore the item library");
    EXPECT_EQ((*parsed)[1].title, "Above the rooftops");
    EXPECT_EQ((*parsed)[1].summary,
              "Take off from the courtyard and fly over the castle. Press B to summon your broom.");
    EXPECT_EQ((*parsed)[2].tag, "CHARACTER BUILDER");
    EXPECT_EQ((*parsed)[2].notes.at(1), "Try a new hairstyle, robe colour or wand. Choose Apply to save the look.");
    EXPECT_EQ((*parsed)[1].notes.at(2),
              "Find open ground and press B again to land. You can gather resources and trade once you're back on "
              "foot.");
    for (const Story& story : *parsed) EXPECT_EQ(story.notes.size(), 3u) << story.title;
    EXPECT_EQ(builtin_stories(), *parsed);
}

struct ListCase {
    const char* name;
    std::string document;
    bool accepted;
};

std::vector<ListCase> list_cases() {
    return {
        {"one plain story", list_of({story_json()}), true},
        {"sixteen stories", repeated_list(16), true},
        {"seventeen stories", repeated_list(17), false},
        {"no stories", "[]", false},
        {"three notes", list_of({story_json({}, {}, {}, "[\"a\",\"b\",\"c\"]")}), true},
        {"four notes", list_of({story_json({}, {}, {}, "[\"a\",\"b\",\"c\",\"d\"]")}), false},
        {"no notes", list_of({story_json({}, {}, {}, "[]")}), false},
        {"title of 26 bytes", list_of({story_json({}, quoted(std::string(26, 'T')))}), true},
        {"title of 27 bytes", list_of({story_json({}, quoted(std::string(27, 'T')))}), false},
        {"tag of 42 bytes", list_of({story_json(quoted(std::string(42, 'G')))}), true},
        {"tag of 43 bytes", list_of({story_json(quoted(std::string(43, 'G')))}), false},
        {"summary of 106 bytes", list_of({story_json({}, {}, quoted(std::string(106, 's')))}), true},
        {"summary of 107 bytes", list_of({story_json({}, {}, quoted(std::string(107, 's')))}), false},
        {"note of 180 bytes", list_of({story_json({}, {}, {}, "[" + quoted(std::string(180, 'n')) + "]")}), true},
        {"note of 181 bytes", list_of({story_json({}, {}, {}, "[" + quoted(std::string(181, 'n')) + "]")}), false},
        {"e acute in a summary", list_of({story_json({}, {}, "\"Caf\xC3\xA9 opens\"")}), false},
        {"escaped e acute in a summary", list_of({story_json({}, {}, "\"Caf\\u00e9 opens\"")}), false},
        {"tab in a summary", list_of({story_json({}, {}, "\"Tab\\there\"")}), false},
        {"line feed in a note", list_of({story_json({}, {}, {}, "[\"one\\ntwo\"]")}), false},
        {"delete byte in a title", list_of({story_json({}, "\"A\\u007f\"")}), false},
        {"tag of spaces only", list_of({story_json("\"   \"")}), false},
        {"empty title", list_of({story_json({}, "\"\"")}), false},
        {"blank note", list_of({story_json({}, {}, {}, "[\"ok\",\" \"]")}), false},
        {"spaces around a text", list_of({story_json("\"  NEWS  \"")}), true},
        {"tilde and space are printable", list_of({story_json("\"~ ~\"")}), true},
        {"one bad story spoils the list", list_of({story_json(), story_json("\"\"")}), false},
        {"unknown keys are ignored",
         "[{\"tag\":\"T\",\"title\":\"t\",\"extra\":[1,{}],\"summary\":\"s\",\"notes\":[\"n\"]}]", true},
        {"missing notes", "[{\"tag\":\"T\",\"title\":\"t\",\"summary\":\"s\"}]", false},
        {"null title", list_of({story_json({}, "null")}), false},
        {"number as tag", list_of({story_json("7")}), false},
        {"notes as a string", list_of({story_json({}, {}, {}, "\"n\"")}), false},
        {"note that is a number", list_of({story_json({}, {}, {}, "[\"a\",3]")}), false},
        {"repeated key", "[{\"tag\":\"T\",\"tag\":\"U\",\"title\":\"t\",\"summary\":\"s\",\"notes\":[\"n\"]}]", false},
        {"story in array form", "[[\"T\",\"t\",\"s\",[\"n\"]]]", false},
        {"object instead of a list", story_json(), false},
        {"story that is a string", "[\"story\"]", false},
        {"text after the document", list_of({story_json()}) + " x", false},
        {"white space around the document", "  \n" + list_of({story_json()}) + "\r\n ", true},
        {"cut short", list_of({story_json()}).substr(0, 20), false},
        {"empty body", "", false},
    };
}

TEST(ParseStories, AppliesEveryRuleToTheWholeList) {
    for (const auto& c : list_cases()) {
        auto parsed = parse_stories(c.document);
        EXPECT_EQ(parsed.has_value(), c.accepted) << c.name;
    }
}

TEST(ParseStories, KeepsTextsAsReceived) {
    auto parsed = parse_stories(
        "[{\"tag\":\" LIVE \",\"title\":\"Quote \\\" and \\\\\",\"summary\":\"s\",\"notes\":[\"one\",\"two\"]},"
        "{\"tag\":\"B\",\"title\":\"b\",\"summary\":\"c\",\"notes\":[\"d\"]}]");
    ASSERT_TRUE(parsed.has_value());
    ASSERT_EQ(parsed->size(), 2u);
    EXPECT_EQ((*parsed)[0], (Story{" LIVE ", "Quote \" and \\", "s", {"one", "two"}}));
    EXPECT_EQ((*parsed)[1], (Story{"B", "b", "c", {"d"}}));
}

}  // namespace
}  // namespace qlm::hub
