// Under Wine the user's root store lives in the test prefix's registry. The root is written
// there (the store closed, so that it is committed) before the first request builds a chain,
// and removed again afterwards, so no later test trusts it.
#include "net/system_trust.h"

#include "crypto/pem.h"
#include "net/http_client.h"
#include "support/devserver.h"

#include <windows.h>
#include <wincrypt.h>

namespace qlm::net {

namespace {

HCERTSTORE open_user_roots() {
    return CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"Root");
}

}  // namespace

struct SystemRoot::Native {
    crypto::Certificate der;
    std::string problem;
};

SystemRoot::SystemRoot(const std::string& root_pem) : native_(std::make_unique<Native>()) {
    auto anchors = crypto::trust_anchors_of(root_pem);
    if (!anchors || anchors->size() != 1) {
        native_->problem = "the root does not read";
        return;
    }
    native_->der = anchors->front();
    HCERTSTORE store = open_user_roots();
    if (!store || !CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(native_->der.data()),
                                                    static_cast<DWORD>(native_->der.size()), CERT_STORE_ADD_REPLACE_EXISTING,
                                                    nullptr))
        native_->problem = "the root could not be added to the user's store";
    if (store) CertCloseStore(store, 0);
}

SystemRoot::~SystemRoot() {
    HCERTSTORE store = open_user_roots();
    if (!store || native_->der.empty()) return;
    PCCERT_CONTEXT ours = CertCreateCertificateContext(X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(native_->der.data()),
                                                       static_cast<DWORD>(native_->der.size()));
    if (ours) {
        if (PCCERT_CONTEXT found = CertFindCertificateInStore(store, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, ours, nullptr))
            CertDeleteCertificateFromStore(found);
        CertFreeCertificateContext(ours);
    }
    CertCloseStore(store, 0);
}

const std::string& SystemRoot::problem() const { return native_->problem; }

Fetched SystemRoot::fetch(ClientKind kind, const std::string& ca_pem, const std::string& url) const {
    auto client = kind == ClientKind::service ? make_service_client(ca_pem) : std::expected<Client, Message>(make_test_client());
    if (!client) return {.status = std::nullopt, .failure = client.error()};
    auto response = client->get(url, {{"Authorization", "Bearer " + std::string(test::TEST_TICKET)}});
    if (!response) return {.status = std::nullopt, .failure = response.error().detail};
    return {.status = response->status(), .failure = {}};
}

}  // namespace qlm::net
