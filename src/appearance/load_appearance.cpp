// Reading the appearance: the file, then its line, then the record's own parser. Every
// failure on the way is the default look; the preview has nothing to report to the player.
#include "appearance/load_appearance.h"

#include "settings/settings.h"

namespace qlm::appearance {

Appearance load_appearance() {
    auto text = settings::read_settings();
    if (!text) return DEFAULT_APPEARANCE;
    auto value = settings::appearance_value(*text);
    if (!value) return DEFAULT_APPEARANCE;
    return parse_appearance(*value);
}

}  // namespace qlm::appearance
