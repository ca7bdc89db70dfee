// News stories: the rules every list must pass, whether it came from the server or was
// built in. One bad story makes the whole list invalid, so the card never shows half a list.
#include "hub/stories.h"

#include "codec/json.h"
#include "common/embed.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

QLM_EMBEDDED_DECLARE(builtin_stories_json);

namespace qlm::hub {

bool is_story_text(std::string_view text, std::size_t max_bytes) {
    if (text.empty() || text.size() > max_bytes) return false;
    bool printable = std::ranges::all_of(text, [](char c) { return c >= 0x20 && c <= 0x7E; });
    if (!printable) return false;
    // Within printable ASCII the only white space is the space itself.
    return text.find_first_not_of(' ') != std::string_view::npos;
}

bool stories_are_valid(std::span<const Story> stories) {
    if (stories.empty() || stories.size() > MAX_STORIES) return false;
    for (const Story& story : stories) {
        if (!is_story_text(story.tag, MAX_TAG_BYTES)) return false;
        if (!is_story_text(story.title, MAX_TITLE_BYTES)) return false;
        if (!is_story_text(story.summary, MAX_SUMMARY_BYTES)) return false;
        if (story.notes.empty() || story.notes.size() > MAX_NOTES) return false;
        for (const std::string& note : story.notes) {
            if (!is_story_text(note, MAX_NOTE_BYTES)) return false;
        }
    }
    return true;
}

}  // namespace qlm::hub

namespace qlm::hub {

namespace {

constexpr std::string_view STORY_KEYS[] = {"tag", "title", "summary", "notes"};

std::optional<Story> read_story(const codec::Value& value) {
    // Stories are objects only; the array form belongs to the release records.
    if (!value.as_object()) return std::nullopt;
    auto fields = codec::record_fields(value, STORY_KEYS);
    if (!fields) return std::nullopt;
    if (std::ranges::any_of(*fields, [](const codec::Value* field) { return field == nullptr; }))
        return std::nullopt;
    const std::string* tag = (*fields)[0]->as_string();
    const std::string* title = (*fields)[1]->as_string();
    const std::string* summary = (*fields)[2]->as_string();
    const codec::Array* notes = (*fields)[3]->as_array();
    if (!tag || !title || !summary || !notes) return std::nullopt;

    Story story{*tag, *title, *summary, {}};
    story.notes.reserve(notes->size());
    for (const codec::Value& note : *notes) {
        const std::string* text = note.as_string();
        if (!text) return std::nullopt;
        story.notes.push_back(*text);
    }
    return story;
}

}  // namespace

std::optional<std::vector<Story>> parse_stories(std::string_view bytes) {
    auto document = codec::read_document(bytes);
    if (!document) return std::nullopt;
    const codec::Array* array = document->as_array();
    if (!array) return std::nullopt;

    std::vector<Story> stories;
    stories.reserve(array->size());
    for (const codec::Value& value : *array) {
        auto story = read_story(value);
        if (!story) return std::nullopt;
        stories.push_back(std::move(*story));
    }
    if (!stories_are_valid(stories)) return std::nullopt;
    return stories;
}

std::string_view builtin_stories_document() {
    auto bytes = QLM_EMBEDDED(builtin_stories_json);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::vector<Story> builtin_stories() {
    auto stories = parse_stories(builtin_stories_document());
    // Only a broken build can get here; showing no news at all is not an option.
    if (!stories) {
        std::fputs("The built-in news document is invalid.\n", stderr);
        std::abort();
    }
    return *stories;
}

}  // namespace qlm::hub
