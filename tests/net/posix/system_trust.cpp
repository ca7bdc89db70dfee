// libcurl's idea of the system's trust is its CA file and its CA folder, both under
// /etc/ssl/certs on Debian. Each request runs in the probe, in a user and mount namespace of
// its own where that folder is a temporary one holding the extra root, as the CA file and
// under its hash name.
#include "net/system_trust.h"

#include "support/devserver.h"

#include <sstream>

namespace qlm::net {

struct SystemRoot::Native {
    test::TempDir folder;
    std::string problem;
};

SystemRoot::SystemRoot(const std::string& root_pem) : native_(std::make_unique<Native>()) {
    const auto certs = native_->folder.path() / "certs";
    test::write_text(certs / "ca-certificates.crt", root_pem);
    const auto log = native_->folder.path() / "hash.log";
    if (test::run_and_wait({"/bin/sh", "-c", "cd \"$1\" && ln -s ca-certificates.crt \"$(openssl x509 -hash -noout -in ca-certificates.crt).0\"",
                            "sh", certs.string()},
                           log) != 0)
        native_->problem = "cannot name the root by its hash: " + test::read_text(log);
}

SystemRoot::~SystemRoot() = default;

const std::string& SystemRoot::problem() const { return native_->problem; }

Fetched SystemRoot::fetch(ClientKind kind, const std::string& ca_pem, const std::string& url) const {
    test::TempDir scratch;
    test::write_text(scratch.path() / "ca.pem", ca_pem);
    const auto log = scratch.path() / "probe.log";
    const std::string script = "mount --bind \"$1\" /etc/ssl/certs && exec \"$2\" \"$3\" \"$4\" \"$5\"";
    int status = test::run_and_wait({"/usr/bin/unshare", "--user", "--map-root-user", "--mount", "/bin/sh", "-c", script,
                                     "sh", (native_->folder.path() / "certs").string(), QLM_NET_PROBE_PATH,
                                     kind == ClientKind::service ? "service" : "test", (scratch.path() / "ca.pem").string(), url},
                                    log);
    std::string text = test::read_text(log);
    if (status != 0) return {.status = std::nullopt, .failure = "the probe did not run: " + text};
    std::istringstream words(text);
    std::string word;
    words >> word;
    if (word != "status") return {.status = std::nullopt, .failure = text};
    int code = 0;
    words >> code;
    return {.status = code, .failure = {}};
}

}  // namespace qlm::net
