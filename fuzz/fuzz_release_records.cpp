// The release records as a server or a stored file could send them: the envelope, the
// release it carries, and the whole verification. A forged signature can never pass, so
// the release reader and its validation are fed directly as well.
#include "fuzz_check.h"
#include "updates/release.h"

using namespace qlm;
using qlm::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = fuzz::as_text(data, size);

    if (auto envelope = updates::read_envelope(text)) {
        const std::string written = updates::write_envelope(*envelope);
        auto again = updates::read_envelope(written);
        check(again.has_value() && *again == *envelope, "a written Envelope does not read back the same");
        check(!updates::read_envelope(written + '\0') && !updates::read_envelope(written + '\0' + "<html>"),
              "an Envelope with a NUL byte after it was read");
    }

    if (auto release = updates::read_release(text)) {
        const std::string written = updates::write_release(*release);
        auto again = updates::read_release(written);
        check(again.has_value() && *again == *release, "a written Release does not read back the same");
        check(!updates::read_release(written + '\0'), "a Release with a NUL byte after it was read");
        check(!updates::is_rollback(*release, *release), "a release counts as a rollback of itself");
        if (updates::validate_release(*release)) {
            check(release->platform == updates::RELEASE_PLATFORM, "a release for another platform validated");
            check(release->revision != 0 && release->launcher_build != 0, "a release numbered 0 validated");
            check(updates::validate_artifact(release->game) && updates::validate_artifact(release->launcher),
                  "a release with a bad artifact validated");
        }
    }

    auto verified = updates::verify_release_envelope(text);
    if (!verified) {
        check(verified.error() == updates::RELEASE_VERIFICATION_FAILED, "verification failed with another message");
    } else {
        // Only a genuine signature gets here; what it vouches for must still be in form.
        check(updates::validate_release(*verified), "verification passed a release that does not validate");
        check(text.find('\0') == std::string_view::npos, "verification passed an envelope holding a NUL byte");
        const std::string with_junk = std::string(text) + '\0' + "<html>";
        check(!updates::verify_release_envelope(with_junk), "verification passed an envelope with junk after it");
    }
    return 0;
}
