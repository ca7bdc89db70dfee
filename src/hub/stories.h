// News stories: the record, the rules a server's list must pass, and the built-in list the
// launcher shows before and instead of server news.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace qlm::hub {

// One news story with its patch notes.
struct Story {
    std::string tag;                 // 1-42 bytes
    std::string title;               // 1-26 bytes
    std::string summary;             // 1-106 bytes
    std::vector<std::string> notes;  // 1-3 notes, each 1-180 bytes

    bool operator==(const Story&) const = default;
};

inline constexpr std::size_t MAX_STORIES = 16;
inline constexpr std::size_t MAX_TAG_BYTES = 42;
inline constexpr std::size_t MAX_TITLE_BYTES = 26;
inline constexpr std::size_t MAX_SUMMARY_BYTES = 106;
inline constexpr std::size_t MAX_NOTES = 3;
inline constexpr std::size_t MAX_NOTE_BYTES = 180;

// True when `text` has 1 to `max_bytes` bytes, all printable ASCII, and is not all spaces.
bool is_story_text(std::string_view text, std::size_t max_bytes);

// True when the list has 1 to 16 stories and every story keeps every limit.
bool stories_are_valid(std::span<const Story> stories);

// A news document (a JSON array of stories) when it parses and passes every rule; else none.
std::optional<std::vector<Story>> parse_stories(std::string_view bytes);

// The built-in news document, as stored in the program.
std::string_view builtin_stories_document();

// The built-in stories, parsed from that document.
std::vector<Story> builtin_stories();

}  // namespace qlm::hub
