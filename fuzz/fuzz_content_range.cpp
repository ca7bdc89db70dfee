// The Content-Range reader of a resumed download. The result is compared with the header's
// form written out plainly here: whatever it accepts is exactly one range inside the whole.
#include "fuzz_check.h"
#include "net/content_range.h"

#include <charconv>
#include <optional>
#include <regex>
#include <string>

using namespace qlm;
using qlm::fuzz::check;

namespace {

std::optional<std::uint64_t> number(const std::string& digits) {
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
    return value;
}

std::optional<net::ContentRange> expected_range(const std::string& text) {
    static const std::regex form(R"([bB][yY][tT][eE][sS] ([0-9]+)-([0-9]+)/([0-9]+|\*))");
    std::smatch match;
    if (!std::regex_match(text, match, form)) return std::nullopt;
    auto first = number(match[1].str());
    auto last = number(match[2].str());
    if (!first || !last || *last < *first) return std::nullopt;
    if (match[3].str() == "*") return net::ContentRange{*first, *last, std::nullopt};
    auto total = number(match[3].str());
    if (!total || *last >= *total) return std::nullopt;
    return net::ContentRange{*first, *last, *total};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(fuzz::as_text(data, size));
    auto got = net::parse_content_range(text);
    auto want = expected_range(text);
    check(got.has_value() == want.has_value(), "parse_content_range accepts or refuses against the header's form");
    if (got) {
        check(got->first == want->first && got->last == want->last && got->total == want->total,
              "parse_content_range reads other numbers than the header holds");
        check(got->first <= got->last && (!got->total || got->last < *got->total), "a range outside its whole");
    }
    return 0;
}
