// The hub's two documents from the game server: the news list and the world status. Both
// readers run on every input, so one corpus serves both.
#include "fuzz_check.h"
#include "hub/status.h"
#include "hub/stories.h"

using namespace qlm;
using qlm::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);

    // Both documents are read whole: a NUL byte is no end of the text.
    const bool has_nul = text.find('\0') != std::string_view::npos;

    if (auto stories = hub::parse_stories(text)) {
        check(!has_nul, "a news list holding a NUL byte passed");
        check(!hub::parse_stories(std::string(text) + '\0' + "x"), "a news list with junk after a NUL byte passed");
        check(!stories->empty() && stories->size() <= hub::MAX_STORIES, "a news list of the wrong length passed");
        check(hub::stories_are_valid(*stories), "parse_stories passed a list its own rules refuse");
        for (const auto& story : *stories) {
            check(!story.notes.empty() && story.notes.size() <= hub::MAX_NOTES, "a story with a bad note count passed");
            check(story.title.size() <= hub::MAX_TITLE_BYTES, "a story title over its limit passed");
        }
    }

    if (auto status = hub::parse_status(text)) {
        check(!has_nul, "a world status holding a NUL byte passed");
        check(!hub::parse_status(std::string(text) + '\0' + "x"), "a world status with junk after a NUL byte passed");
        const hub::WorldStatus world = hub::world_status_from(*status, 42);
        const std::string_view line = hub::world_status_text(world);
        check(!line.empty(), "a status without a status line");
        check(world.kind != hub::WorldStatus::Kind::checking && world.kind != hub::WorldStatus::Kind::local_test,
              "a server status read as checking or local test");
        if (world.kind == hub::WorldStatus::Kind::online) {
            check(world.capacity >= 1 && world.capacity <= hub::MAX_CAPACITY, "an implausible capacity shown online");
            check(world.players <= world.capacity, "more players than capacity shown online");
            check(!status->maintenance, "a world in maintenance shown online");
        }
        if (status->maintenance)
            check(world.kind == hub::WorldStatus::Kind::maintenance, "maintenance did not come first");
    }
    return 0;
}
