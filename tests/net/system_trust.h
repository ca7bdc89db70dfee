// Requests made while the system itself trusts one extra root: the way to ask whether a
// client ever takes the system's trust instead of its own anchors.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace qlm::net {

enum class ClientKind {
    service,  // make_service_client with the given CA
    test,     // make_test_client: the system's roots
};

struct Fetched {
    std::optional<int> status;  // the response's status; nothing when there was none
    std::string failure;        // why there was none, for the test's message
};

// While it lives, the system's roots include `root_pem` for the requests made through it.
// On Windows the root sits in the user's root store; on Linux each request runs in a child
// whose /etc/ssl/certs (libcurl's CA file and CA folder) holds that root alone.
class SystemRoot {
public:
    explicit SystemRoot(const std::string& root_pem);
    SystemRoot(const SystemRoot&) = delete;
    SystemRoot& operator=(const SystemRoot&) = delete;
    ~SystemRoot();

    // Empty when the root is in place; otherwise why not.
    const std::string& problem() const;

    // One GET of `url` (the test ticket as bearer) by a client of `kind`.
    Fetched fetch(ClientKind kind, const std::string& ca_pem, const std::string& url) const;

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

}  // namespace qlm::net
