// Where the launcher's remote services are and how they are trusted: made once at start-up
// from the build settings and handed to every part that talks to a service.
#pragma once

#include <string>

namespace qlm {

enum class ServiceKind {
    product,             // HTTPS to the build's game server and account backend, trusting `ca_pem` only
    local_sign_in_test,  // plain HTTP sign-in against a backend on this machine; no updates, no hub
};

struct ServiceProfile {
    std::string game_server_url;  // no trailing slash
    std::string account_url;      // no trailing slash
    std::string ca_pem;           // the one trusted CA (PEM); empty for the local sign-in test
    ServiceKind kind = ServiceKind::product;
};

}  // namespace qlm
