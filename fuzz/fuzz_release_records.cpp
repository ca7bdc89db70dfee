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
        auto again = updates::read_envelope(updates::write_envelope(*envelope));
        check(again.has_value() && *again == *envelope, "a written Envelope does not read back the same");
    }

    if (auto release = updates::read_release(text)) {
        auto again = updates::read_release(updates::write_release(*release));
        check(again.has_value() && *again == *release, "a written Release does not read back the same");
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
    }
    return 0;
}
