// The service CA certificate, linked in from the PEM file named by QLM_SERVICE_CA_CERT.
#include "build_settings.h"

#include "common/embed.h"

QLM_EMBEDDED_DECLARE(service_ca_pem);

namespace qlm::build {

std::string_view service_ca_certificate() {
    auto bytes = QLM_EMBEDDED(service_ca_pem);
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

}  // namespace qlm::build
