// Reading the appearance: the file, then its line, then the record's own parser. Every
// failure on the way is the default look; the preview has nothing to report to the player.
#include "settings/load_appearance.h"

#include "settings/settings.h"

namespace qlm::settings {

appearance::Appearance load_appearance() {
    auto text = read_settings();
    if (!text) return appearance::DEFAULT_APPEARANCE;
    auto value = appearance_value(*text);
    if (!value) return appearance::DEFAULT_APPEARANCE;
    return appearance::parse_appearance(*value);
}

}  // namespace qlm::settings
