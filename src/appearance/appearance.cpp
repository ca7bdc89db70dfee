// Parsing the appearance line and looking up the colours it selects.
#include "appearance/appearance.h"

#include "mesh/mesh_builder.h"

#include <limits>

namespace qlm::appearance {

namespace {

constexpr std::array<std::uint64_t Appearance::*, APPEARANCE_FIELD_COUNT> FIELDS = {
    &Appearance::skin,        &Appearance::hair_style, &Appearance::hair_colour,
    &Appearance::outfit,      &Appearance::robe_colour, &Appearance::headwear,
    &Appearance::headwear_colour, &Appearance::wand,   &Appearance::glow_colour,
};

// A plain unsigned decimal: one optional "+", then digits only, fitting 64 bits.
std::optional<std::uint64_t> plain_unsigned(std::string_view token) {
    if (token.starts_with('+')) token.remove_prefix(1);
    if (token.empty()) return std::nullopt;
    std::uint64_t value = 0;
    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    for (char ch : token) {
        if (ch < '0' || ch > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(ch - '0');
        if (value > (max - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

template <std::size_t N>
std::uint32_t pick(const std::array<std::uint32_t, N>& palette, std::uint64_t index) {
    if (index >= N) mesh::caller_error("appearance index past its palette");
    return palette[index];
}

}  // namespace

Appearance parse_appearance(std::string_view text) {
    Appearance result = DEFAULT_APPEARANCE;
    for (std::size_t field = 0; field < APPEARANCE_FIELD_COUNT; ++field) {
        const std::size_t comma = text.find(',');
        const std::string_view token = text.substr(0, comma);
        const auto value = plain_unsigned(token);
        if (value && *value < APPEARANCE_OPTION_COUNTS[field]) result.*FIELDS[field] = *value;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return result;
}

std::uint64_t field_value(const Appearance& appearance, AppearanceField field) {
    return appearance.*FIELDS[static_cast<std::size_t>(field)];
}

std::optional<std::uint32_t> appearance_colour(const Appearance& appearance, AppearanceField field) {
    switch (field) {
    case AppearanceField::skin: return pick(SKIN_TONES, appearance.skin);
    case AppearanceField::hair_colour: return pick(HAIR_COLOURS, appearance.hair_colour);
    case AppearanceField::robe_colour: return pick(CLOTH_COLOURS, appearance.robe_colour);
    case AppearanceField::headwear_colour: return pick(CLOTH_COLOURS, appearance.headwear_colour);
    case AppearanceField::glow_colour: return pick(GLOW_COLOURS, appearance.glow_colour);
    default: return std::nullopt;
    }
}

std::uint32_t robe_lining(std::uint32_t robe_rgb) {
    switch (robe_rgb & 0xFFFFFF) {
    case 0x6541BC: return 0x34235F;
    case 0xBC3658: return 0x591C3B;
    case 0x248C83: return 0x173F51;
    case 0x3974CB: return 0x1A315E;
    case 0xDE7840: return 0x692736;
    case 0x41435C: return 0x1B192C;
    case 0xEABDDA: return 0x884877;
    default: return 0x63577D;
    }
}

std::uint32_t trim_colour(const Appearance& appearance) { return pick(TRIM_METALS, appearance.outfit); }

}  // namespace qlm::appearance
