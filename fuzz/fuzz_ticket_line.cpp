// The session line on standard input, as the resume mode and every other receiver read it.
// The two readers must agree, and a ticket they accept must survive being written again
// for the next process.
#include "fuzz_check.h"
#include "main/launcher_step.h"
#include "updates/ticket_line.h"

#include <string>

using namespace qlm;
using qlm::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string line(fuzz::as_text(data, size));

    const auto parsed = updates::parse_ticket_line(line);
    const auto resumed = main::resume_ticket(line);
    // The resume mode takes any ticket object on its line; the update judges its form.
    check(resumed.has_value() == parsed.has_value() && (!resumed || *resumed == *parsed),
          "the resume mode and the ticket line reader disagree");

    if (parsed) {
        check(line.size() <= updates::MAX_TICKET_LINE_BYTES && line.ends_with('\n'),
              "a ticket line read past its limit or without its line feed");
        check(line.find('\0') == std::string::npos, "a ticket line holding a NUL byte was read");
        const std::string written = updates::ticket_line(*parsed);
        check(written.ends_with('\n') && written.find('\n') == written.size() - 1,
              "a written ticket line is not exactly one line");
        if (written.size() <= updates::MAX_TICKET_LINE_BYTES) {
            auto again = updates::parse_ticket_line(written);
            check(again.has_value() && *again == *parsed, "a written ticket line does not read back the same");
            std::string with_nul = written;
            with_nul.insert(with_nul.size() - 1, 1, '\0');
            check(!updates::parse_ticket_line(with_nul), "a ticket line with a NUL byte before its line feed was read");
        }
    }
    return 0;
}
