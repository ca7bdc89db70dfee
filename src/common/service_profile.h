// Where the launcher's remote services are and how they are trusted: made once at start-up
// from the build settings and handed to every part that talks to a service.
#pragma once

#include <string>

namespace qlm {

enum class ServiceKind {
    product,             // HTTPS to the build's game server and account backend, trusting `ca_pem` only
    local_sign_in_test,  // sign-in and log-out over plain HTTP to a backend on this machine; no hub
};

struct ServiceProfile {
    std::string game_server_url;  // no trailing slash: releases, hub, and the sign-in service of the product
    std::string account_url;      // no trailing slash
    std::string ca_pem;           // the one trusted CA (PEM) of the service client, in every profile
    ServiceKind kind = ServiceKind::product;
    // The local sign-in test's plain-HTTP base of both the sign-in service and the account
    // pages; only sign-in and log-out go there. Updates always take the service client to
    // `game_server_url`, so a ticket never travels in plain text.
    std::string local_sign_in_url = {};
};

}  // namespace qlm
