// The command line's window-size rule. The input is split at NUL bytes into arguments, as
// a command line arrives; the result is compared with the rule written out plainly here.
#include "fuzz_check.h"
#include "main/window_size.h"

#include <charconv>
#include <string>
#include <vector>

using namespace qlm;
using qlm::fuzz::check;

namespace {

// One optional leading sign, then one or more digits, within 32 bits.
std::optional<int> expected_dimension(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // from_chars takes a "-" but never a "+".
    if (text.front() == '+') text.remove_prefix(1);
    int value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

main::WindowSize expected_size(const std::vector<std::string>& arguments) {
    const main::WindowSize fallback = main::DEFAULT_WINDOW_SIZE;
    if (arguments.size() < 2) return fallback;
    const std::string_view first = arguments[0];
    if (first.size() <= 8 || first.substr(0, 9) != "--preview") return fallback;
    const std::string_view size = arguments[1];
    const auto x = size.find('x');
    if (x == std::string_view::npos) return fallback;
    auto width = expected_dimension(size.substr(0, x));
    auto height = expected_dimension(size.substr(x + 1));
    if (!width || !height || *width < 640 || *width > 3840 || *height < 400 || *height > 2160) return fallback;
    return {*width, *height};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);

    std::vector<std::string> arguments;
    if (!text.empty()) {
        std::size_t start = 0;
        for (;;) {
            std::size_t end = text.find('\0', start);
            arguments.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    }

    const main::WindowSize got = main::window_size_for(arguments);
    check(got == expected_size(arguments), "window_size_for disagrees with the window-size rule");
    for (const std::string& argument : arguments)
        check(main::parse_window_dimension(argument) == expected_dimension(argument),
              "parse_window_dimension disagrees with the 32-bit decimal rule");
    return 0;
}
