// The game's settings file as the launcher reads it: the UTF-8 check, the appearance-line
// rule over the whole text and parse_appearance over the value. Each is checked against a
// plain reading of the file format written out here, so a parser that drifts from it stops.
#include "appearance/appearance.h"
#include "codec/json.h"
#include "fuzz_check.h"
#include "settings/settings.h"

#include <charconv>
#include <optional>
#include <string>

using namespace qlm;
using qlm::fuzz::check;

namespace {

// Lines end with a line feed, a carriage return before it is not part of the line, the
// last line needs none; the value of the last line that begins with "appearance=" counts.
std::optional<std::string_view> expected_value(std::string_view text) {
    constexpr std::string_view key = "appearance=";
    std::optional<std::string_view> value;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        bool terminated = end != std::string_view::npos;
        std::string_view line = text.substr(start, terminated ? end - start : std::string_view::npos);
        if (terminated && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, key.size()) == key) value = line.substr(key.size());
        if (!terminated) break;
        start = end + 1;
    }
    return value;
}

// One token: an optional "+", then one or more digits, fitting 64 bits.
std::optional<std::uint64_t> expected_number(std::string_view token) {
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    if (token.empty() || token.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(token.data(), token.data() + token.size(), value);
    if (error != std::errc{} || end != token.data() + token.size()) return std::nullopt;
    return value;
}

appearance::Appearance expected_appearance(std::string_view text) {
    appearance::Appearance result = appearance::DEFAULT_APPEARANCE;
    std::uint64_t* fields[] = {&result.skin,     &result.hair_style,      &result.hair_colour,
                               &result.outfit,   &result.robe_colour,     &result.headwear,
                               &result.headwear_colour, &result.wand,     &result.glow_colour};
    std::size_t field = 0;
    std::size_t start = 0;
    while (field < appearance::APPEARANCE_FIELD_COUNT) {
        std::size_t comma = text.find(',', start);
        auto number = expected_number(text.substr(start, comma == std::string_view::npos ? comma : comma - start));
        if (number && *number < appearance::APPEARANCE_OPTION_COUNTS[field]) *fields[field] = *number;
        ++field;
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return result;
}

// The JSON reader checks UTF-8 strictly inside strings, so it serves as a second opinion:
// with every ASCII byte made a letter (ASCII never decides validity), the text is valid
// exactly when it reads as one JSON string.
bool json_takes_as_utf8(std::string_view text) {
    std::string literal = "\"";
    for (char c : text) literal.push_back(static_cast<unsigned char>(c) < 0x80 ? 'a' : c);
    literal.push_back('"');
    return codec::read_document(literal).has_value();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);

    const auto value = settings::appearance_value(text);
    const auto expected = expected_value(text);
    check(value.has_value() == expected.has_value() && (!value || *value == *expected),
          "appearance_value disagrees with the appearance-line rule");
    if (value) {
        check(value->data() >= text.data() && value->data() + value->size() <= text.data() + text.size(),
              "appearance_value points outside the settings text");
        check(value->find('\n') == std::string_view::npos, "an appearance value spans lines");
    }

    // The value alone, and the whole text as if it were one, since the game may write anything.
    for (std::string_view input : {value.value_or(std::string_view{}), text}) {
        const appearance::Appearance parsed = appearance::parse_appearance(input);
        check(parsed == expected_appearance(input), "parse_appearance disagrees with the appearance syntax");
        for (std::size_t field = 0; field < appearance::APPEARANCE_FIELD_COUNT; ++field)
            check(appearance::field_value(parsed, appearance::AppearanceField(field)) <
                      appearance::APPEARANCE_OPTION_COUNTS[field],
                  "parse_appearance gave an index past its field's options");
        // The palettes are indexed with these numbers while drawing.
        for (std::size_t field = 0; field < appearance::APPEARANCE_FIELD_COUNT; ++field)
            (void)appearance::appearance_colour(parsed, appearance::AppearanceField(field));
        (void)appearance::trim_colour(parsed);
    }

    check(settings::is_valid_utf8(text) == json_takes_as_utf8(text), "is_valid_utf8 disagrees with strict UTF-8");
    return 0;
}
