// qlm-net-probe: one GET by the service client or the test client, its outcome on standard
// output ("status N" or "none WHY"), for tests that must change what the system trusts and
// so run the request in a mount namespace of its own.
//
//   qlm-net-probe service|test CA_FILE URL
#include "net/http_client.h"
#include "support/devserver.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 4 || (std::string(argv[1]) != "service" && std::string(argv[1]) != "test")) {
        std::fprintf(stderr, "usage: qlm-net-probe service|test CA_FILE URL\n");
        return 2;
    }
    using namespace qlm;
    auto client = std::string(argv[1]) == "service" ? net::make_service_client(test::read_text(argv[2]))
                                                     : std::expected<net::Client, Message>(net::make_test_client());
    if (!client) {
        std::printf("none %s\n", client.error().c_str());
        return 0;
    }
    auto response = client->get(argv[3], {{"Authorization", "Bearer " + std::string(test::TEST_TICKET)}});
    if (!response) {
        std::printf("none %s\n", response.error().detail.c_str());
        return 0;
    }
    std::printf("status %d\n", response->status());
    return 0;
}
