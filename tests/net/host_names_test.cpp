#include "net/host_names.h"

#include <gtest/gtest.h>

namespace qlm::net {
namespace {

TEST(CertificateNames, CoverOnlyTheHostTheyName) {
    using Ip = std::vector<std::uint8_t>;
    struct Case {
        std::string_view host;
        std::vector<std::string> dns;
        std::vector<Ip> ips;
        bool covered;
    };
    const Case cases[] = {
        {"127.0.0.1", {}, {Ip{127, 0, 0, 1}}, true},
        {"127.0.0.1", {}, {Ip{127, 0, 0, 2}, Ip{127, 0, 0, 1}}, true},
        {"127.0.0.1", {"127.0.0.1"}, {}, false},           // an address is never matched as a name
        {"127.0.0.1", {}, {Ip{127, 0, 0}}, false},
        {"127.0.0.1", {}, {Ip{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 127, 0, 0, 1}}, false},
        {"127.0.0.01", {"127.0.0.01"}, {Ip{127, 0, 0, 1}}, false},
        {"game.quellmoor.test", {"GAME.Quellmoor.test"}, {}, true},
        {"game.quellmoor.test", {"other.quellmoor.test", "*.quellmoor.test"}, {}, true},
        {"game.quellmoor.test", {"quellmoor.test"}, {}, false},
        {"a.game.quellmoor.test", {"*.quellmoor.test"}, {}, false},  // one label only
        {"quellmoor.test", {"*.quellmoor.test"}, {}, false},
        {"quellmoor.test", {"*.test"}, {}, false},                   // never a whole registrable name
        {"game.quellmoor.test", {"g*.quellmoor.test"}, {}, false},
        {"game.quellmoor.test", {"*.*.test"}, {}, false},
        {"game.quellmoor.test", {}, {Ip{127, 0, 0, 1}}, false},
        {"game.quellmoor.test", {""}, {}, false},
        {"localhost", {"localhost"}, {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(certificate_names_host(c.host, c.dns, c.ips), c.covered) << c.host << " against " << c.dns.size()
                                                                           << " names, " << c.ips.size() << " addresses";
}

TEST(CertificateNames, Ipv4IsThePlainDottedForm) {
    EXPECT_EQ(parse_ipv4("192.168.10.255"), (std::array<std::uint8_t, 4>{192, 168, 10, 255}));
    EXPECT_EQ(parse_ipv4("0.0.0.0"), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));
    for (std::string_view bad : {"256.0.0.1", "1.2.3", "1.2.3.4.5", "1..3.4", "01.2.3.4", "1.2.3.4 ", "+1.2.3.4", "0x7f.0.0.1", ""})
        EXPECT_FALSE(parse_ipv4(bad)) << bad;
}

}  // namespace
}  // namespace qlm::net
