// Schannel over the platform's TCP streams (the one Winsock layer is platform's). WinHTTP
// would be shorter, but it cannot be stopped from sending the request to a server whose
// certificate it was told to accept for a later check, so here the handshake runs with
// manual validation, the chain is pinned to the client's DER anchors and the name checked by
// us, and only then does the first byte of the request leave.
#include "net/backend/http1_exchange.h"
#include "net/backend/schannel_records.h"
#include "net/host_names.h"
#include "net/http1.h"
#include "platform/socket.h"

#include <windows.h>
#define SECURITY_WIN32
#include <schannel.h>
#include <security.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <span>
#include <utility>
#include <string>
#include <vector>

namespace qlm::net::backend {

struct Session {};

namespace {

using std::chrono::milliseconds;

std::string code_text(const char* what, long code) {
    char text[32];
    std::snprintf(text, sizeof text, " (0x%08lx)", static_cast<unsigned long>(code));
    return std::string(what) + text;
}

// The stream's error for a socket's failure.
StreamError stream_error(platform::StreamFailure failure) {
    return failure == platform::StreamFailure::timed_out ? StreamError::TimedOut : StreamError::Broken;
}

class PlainStream final : public ByteStream {
public:
    explicit PlainStream(platform::TcpStream socket) : socket_(std::move(socket)) {}
    std::expected<void, StreamError> send(std::string_view bytes, Clock::time_point deadline) override {
        auto sent = socket_.send_all(bytes, deadline);
        if (!sent) return std::unexpected(stream_error(sent.error()));
        return {};
    }
    std::expected<std::size_t, StreamError> receive(std::span<char> out, Clock::time_point deadline) override {
        auto got = socket_.receive_some(out, deadline);
        if (!got) return std::unexpected(stream_error(got.error()));
        return *got;
    }

private:
    platform::TcpStream socket_;
};

// Why a connection could not be made, with the reason the caller reports.
struct Failure {
    NoResponseReason reason;
    std::string detail;
};

struct StoreCloser {
    void operator()(void* store) const { CertCloseStore(store, 0); }
};
using Store = std::unique_ptr<void, StoreCloser>;

// The chain of `leaf` (with the intermediates the server sent) must end at one of
// `anchors` byte for byte, or with Trust::system_roots at a root the system trusts. No
// anchor with Trust::anchors is no chain at all, never the system's roots.
bool chain_ends_at_anchor(PCCERT_CONTEXT leaf, Trust trust, const TrustAnchors& anchors, std::string& why) {
    if (trust == Trust::anchors && anchors.empty()) return why = "no trust anchor", false;
    Store own(CertOpenStore(CERT_STORE_PROV_MEMORY, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
    Store extra(CertOpenStore(CERT_STORE_PROV_COLLECTION, 0, 0, CERT_STORE_CREATE_NEW_FLAG, nullptr));
    if (!own || !extra) return why = "no certificate store", false;
    for (const auto& der : anchors)
        CertAddEncodedCertificateToStore(own.get(), X509_ASN_ENCODING, reinterpret_cast<const BYTE*>(der.data()),
                                         static_cast<DWORD>(der.size()), CERT_STORE_ADD_ALWAYS, nullptr);
    CertAddStoreToCollection(extra.get(), own.get(), 0, 0);
    if (leaf->hCertStore) CertAddStoreToCollection(extra.get(), leaf->hCertStore, 0, 0);

    LPSTR usage[] = {const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH)};
    CERT_CHAIN_PARA para{};
    para.cbSize = sizeof para;
    para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
    para.RequestedUsage.Usage.cUsageIdentifier = 1;
    para.RequestedUsage.Usage.rgpszUsageIdentifier = usage;
    PCCERT_CHAIN_CONTEXT chain = nullptr;
    // No fetching of issuers from addresses the unverified certificate names.
    if (!CertGetCertificateChain(nullptr, leaf, nullptr, extra.get(), &para, CERT_CHAIN_CACHE_ONLY_URL_RETRIEVAL, nullptr,
                                 &chain))
        return why = code_text("no certificate chain", static_cast<long>(GetLastError())), false;
    std::unique_ptr<const CERT_CHAIN_CONTEXT, decltype(&CertFreeCertificateChain)> owned(chain, &CertFreeCertificateChain);

    // Our own root is untrusted to the system, and that is all it may be.
    DWORD tolerated = trust == Trust::anchors ? CERT_TRUST_IS_UNTRUSTED_ROOT : 0;
    DWORD errors = chain->TrustStatus.dwErrorStatus & ~tolerated;
    if (errors != CERT_TRUST_NO_ERROR) return why = code_text("certificate chain not valid", static_cast<long>(errors)), false;
    if (chain->cChain != 1 || chain->rgpChain[0]->cElement == 0) return why = "certificate chain not simple", false;
    if (trust == Trust::system_roots) return true;
    const CERT_SIMPLE_CHAIN* simple = chain->rgpChain[0];
    PCCERT_CONTEXT root = simple->rgpElement[simple->cElement - 1]->pCertContext;
    bool pinned = std::any_of(anchors.begin(), anchors.end(), [&](const std::vector<std::byte>& der) {
        return der.size() == root->cbCertEncoded && std::memcmp(der.data(), root->pbCertEncoded, der.size()) == 0;
    });
    if (!pinned) why = "certificate chain ends at another root";
    return pinned;
}

bool names_host(PCCERT_CONTEXT leaf, std::string_view host, std::string& why) {
    std::vector<std::string> dns_names;
    std::vector<std::vector<std::uint8_t>> ip_addresses;
    PCERT_EXTENSION extension =
        CertFindExtension(szOID_SUBJECT_ALT_NAME2, leaf->pCertInfo->cExtension, leaf->pCertInfo->rgExtension);
    if (extension) {
        CERT_ALT_NAME_INFO* info = nullptr;
        DWORD size = 0;
        if (CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData, extension->Value.cbData,
                                CRYPT_DECODE_ALLOC_FLAG, nullptr, &info, &size)) {
            for (DWORD i = 0; i < info->cAltEntry; ++i) {
                const CERT_ALT_NAME_ENTRY& entry = info->rgAltEntry[i];
                if (entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS) {
                    ip_addresses.emplace_back(entry.IPAddress.pbData, entry.IPAddress.pbData + entry.IPAddress.cbData);
                } else if (entry.dwAltNameChoice == CERT_ALT_NAME_DNS_NAME && entry.pwszDNSName) {
                    std::string name;
                    bool ascii = true;
                    for (const wchar_t* c = entry.pwszDNSName; *c; ++c) {
                        ascii = ascii && *c > 0 && *c < 0x80;
                        name.push_back(static_cast<char>(*c));
                    }
                    if (ascii) dns_names.push_back(std::move(name));
                }
            }
            LocalFree(info);
        }
    }
    if (certificate_names_host(host, dns_names, ip_addresses)) return true;
    why = "certificate does not name " + std::string(host);
    return false;
}

class TlsStream final : public ByteStream {
public:
    explicit TlsStream(platform::TcpStream socket) : socket_(std::move(socket)) {
        SecInvalidateHandle(&credentials_);
        SecInvalidateHandle(&context_);
    }
    ~TlsStream() override {
        if (SecIsValidHandle(&context_)) DeleteSecurityContext(&context_);
        if (SecIsValidHandle(&credentials_)) FreeCredentialsHandle(&credentials_);
    }
    TlsStream(const TlsStream&) = delete;
    TlsStream& operator=(const TlsStream&) = delete;

    // The handshake and our checks of the server; nothing of the request is sent here.
    std::expected<void, Failure> connect(std::string_view host, const ClientConfig& config, Clock::time_point deadline,
                                         NoResponseReason on_time_out) {
        SCHANNEL_CRED settings{};
        settings.dwVersion = SCHANNEL_CRED_VERSION;
        settings.grbitEnabledProtocols = SP_PROT_TLS1_2_CLIENT;
        settings.dwFlags = SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS;
        SECURITY_STATUS status =
            AcquireCredentialsHandleW(nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr, &settings,
                                      nullptr, nullptr, &credentials_, nullptr);
        if (status != SEC_E_OK) return std::unexpected(Failure{NoResponseReason::Tls, code_text("no TLS credentials", status)});

        // No server name indication for an address: the extension carries names only.
        std::wstring target(host.begin(), host.end());
        const wchar_t* target_name = parse_ipv4(host) ? nullptr : target.c_str();
        const ULONG wanted = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT | ISC_REQ_CONFIDENTIALITY |
                             ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM | ISC_REQ_MANUAL_CRED_VALIDATION |
                             ISC_REQ_USE_SUPPLIED_CREDS;
        auto fail_on = [&](StreamError error, const char* what) {
            if (error == StreamError::TimedOut) return Failure{on_time_out, std::string(what) + ": time limit passed"};
            return Failure{NoResponseReason::Tls, std::string(what) + ": connection broken"};
        };

        bool first = true;
        bool need_input = false;
        for (;;) {
            if (need_input) {
                auto got = read_more(deadline);
                if (!got) return std::unexpected(fail_on(got.error(), "handshake"));
                if (*got == 0) return std::unexpected(Failure{NoResponseReason::Tls, "handshake: server closed"});
            }
            SecBuffer in[2] = {{static_cast<ULONG>(encrypted_.size()), SECBUFFER_TOKEN, encrypted_.data()},
                               {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc in_desc{SECBUFFER_VERSION, 2, in};
            SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
            SecBufferDesc out_desc{SECBUFFER_VERSION, 1, out};
            ULONG got_flags = 0;
            status = InitializeSecurityContextW(&credentials_, first ? nullptr : &context_,
                                                const_cast<wchar_t*>(target_name), wanted, 0, 0, first ? nullptr : &in_desc,
                                                0, first ? &context_ : nullptr, &out_desc, &got_flags, nullptr);
            first = false;
            if (out[0].pvBuffer && out[0].cbBuffer > 0) {
                auto sent = socket_.send_all({static_cast<const char*>(out[0].pvBuffer), out[0].cbBuffer}, deadline);
                FreeContextBuffer(out[0].pvBuffer);
                if (!sent) return std::unexpected(fail_on(stream_error(sent.error()), "handshake"));
            }
            if (status == SEC_E_INCOMPLETE_MESSAGE) {
                need_input = true;
                continue;
            }
            if (status != SEC_E_OK && status != SEC_I_CONTINUE_NEEDED && status != SEC_I_INCOMPLETE_CREDENTIALS)
                return std::unexpected(Failure{NoResponseReason::Tls, code_text("handshake failed", status)});
            // What the server sent beyond this step stays for the next one.
            if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0)
                encrypted_.erase(0, encrypted_.size() - in[1].cbBuffer);
            else if (status != SEC_I_INCOMPLETE_CREDENTIALS)
                encrypted_.clear();
            if (status == SEC_E_OK) break;
            need_input = encrypted_.empty();
        }

        if (QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_) != SEC_E_OK)
            return std::unexpected(Failure{NoResponseReason::Tls, "no stream sizes"});
        PCCERT_CONTEXT leaf = nullptr;
        if (QueryContextAttributesW(&context_, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &leaf) != SEC_E_OK || !leaf)
            return std::unexpected(Failure{NoResponseReason::Tls, "server sent no certificate"});
        std::unique_ptr<const CERT_CONTEXT, decltype(&CertFreeCertificateContext)> owned(leaf, &CertFreeCertificateContext);
        std::string why;
        if (!chain_ends_at_anchor(leaf, config.trust, *config.anchors, why) || !names_host(leaf, host, why))
            return std::unexpected(Failure{NoResponseReason::Tls, why});
        return {};
    }

    std::expected<void, StreamError> send(std::string_view bytes, Clock::time_point deadline) override {
        std::string record;
        while (!bytes.empty()) {
            std::size_t n = std::min<std::size_t>(bytes.size(), sizes_.cbMaximumMessage);
            record.assign(sizes_.cbHeader + n + sizes_.cbTrailer, '\0');
            std::memcpy(record.data() + sizes_.cbHeader, bytes.data(), n);
            SecBuffer parts[4] = {{sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record.data()},
                                  {static_cast<ULONG>(n), SECBUFFER_DATA, record.data() + sizes_.cbHeader},
                                  {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record.data() + sizes_.cbHeader + n},
                                  {0, SECBUFFER_EMPTY, nullptr}};
            SecBufferDesc desc{SECBUFFER_VERSION, 4, parts};
            if (EncryptMessage(&context_, 0, &desc, 0) != SEC_E_OK) return std::unexpected(StreamError::Broken);
            std::size_t total = parts[0].cbBuffer + parts[1].cbBuffer + parts[2].cbBuffer;
            if (auto sent = socket_.send_all(std::string_view(record).substr(0, total), deadline); !sent)
                return std::unexpected(stream_error(sent.error()));
            bytes.remove_prefix(n);
        }
        return {};
    }

    std::expected<std::size_t, StreamError> receive(std::span<char> out, Clock::time_point deadline) override {
        for (;;) {
            if (!plain_.empty()) {
                std::size_t n = std::min(out.size(), plain_.size());
                std::memcpy(out.data(), plain_.data(), n);
                plain_ = plain_.subspan(n);
                return n;
            }
            if (closed_) return 0;
            if (start_ < encrypted_.size()) {
                SecBuffer parts[4] = {{static_cast<ULONG>(encrypted_.size() - start_), SECBUFFER_DATA, encrypted_.data() + start_},
                                      {0, SECBUFFER_EMPTY, nullptr},
                                      {0, SECBUFFER_EMPTY, nullptr},
                                      {0, SECBUFFER_EMPTY, nullptr}};
                SecBufferDesc desc{SECBUFFER_VERSION, 4, parts};
                SECURITY_STATUS status = DecryptMessage(&context_, &desc, 0, nullptr);
                switch (record_outcome(status)) {
                case RecordOutcome::data: {
                    // The record is decrypted in place: its text stays in encrypted_, which is
                    // not touched again until that text has been handed out.
                    std::size_t extra = 0;
                    for (const SecBuffer& part : parts) {
                        if (part.BufferType == SECBUFFER_DATA && part.cbBuffer > 0)
                            plain_ = {static_cast<const char*>(part.pvBuffer), part.cbBuffer};
                        if (part.BufferType == SECBUFFER_EXTRA) extra = part.cbBuffer;
                    }
                    start_ = encrypted_.size() - std::min<std::size_t>(extra, encrypted_.size() - start_);
                    continue;
                }
                case RecordOutcome::closed: closed_ = true; return 0;
                case RecordOutcome::need_more: break;
                case RecordOutcome::broken: return std::unexpected(StreamError::Broken);
                }
            }
            auto got = read_more(deadline);
            if (!got) return std::unexpected(got.error());
            // Closed without close_notify: the body may have been cut short by anyone.
            if (*got == 0) return std::unexpected(StreamError::Broken);
        }
    }

private:
    // Appends what the socket has to encrypted_, after dropping what is used up; 0 when the
    // server closed. Under Wine every recv is a round trip to the wineserver: one read takes
    // as much as is waiting, many records, not one record at a time.
    std::expected<std::size_t, StreamError> read_more(Clock::time_point deadline) {
        encrypted_.erase(0, start_);
        start_ = 0;
        const std::size_t had = encrypted_.size();
        encrypted_.resize(had + RECEIVE_BYTES);
        auto got = socket_.receive_some(std::span<char>(encrypted_).subspan(had), deadline);
        encrypted_.resize(had + (got ? *got : 0));
        if (!got) return std::unexpected(stream_error(got.error()));
        return *got;
    }

    platform::TcpStream socket_;
    CredHandle credentials_;
    CtxtHandle context_;
    SecPkgContext_StreamSizes sizes_{};
    static constexpr std::size_t RECEIVE_BYTES = 256 * 1024;
    std::string encrypted_;
    std::size_t start_ = 0;         // encrypted_ before this is used up
    std::span<const char> plain_;  // decrypted and not yet handed out, inside encrypted_
    bool closed_ = false;
};

// A connected socket to `url`'s host, or why there is none.
std::expected<platform::TcpStream, Failure> connect_to(const http1::Url& url, Clock::time_point deadline,
                                                       NoResponseReason on_time_out) {
    auto socket = platform::TcpStream::connect(url.host, url.port, deadline);
    if (socket) return std::move(*socket);
    switch (socket.error()) {
    case platform::StreamFailure::resolve: return std::unexpected(Failure{NoResponseReason::Resolve, "cannot resolve " + url.host});
    case platform::StreamFailure::timed_out: return std::unexpected(Failure{on_time_out, "connect: time limit passed"});
    default: return std::unexpected(Failure{NoResponseReason::Connect, "connect failed"});
    }
}

}  // namespace

RecordOutcome record_outcome(long status) {
    switch (status) {
    // Under Wine the server's close_notify also comes as this, with no bytes: a record of
    // no data is nothing yet, and the connection's close that follows it is then taken as
    // a cut, never as the body's end.
    case SEC_E_OK: return RecordOutcome::data;
    case SEC_E_INCOMPLETE_MESSAGE: return RecordOutcome::need_more;
    // The server's close_notify on Windows: the only clean end of a TLS stream. Whether it
    // also ends the body is the HTTP framing's call.
    case SEC_I_CONTEXT_EXPIRED: return RecordOutcome::closed;
    // A renegotiation, or a record that does not decrypt: this client takes neither.
    default: return RecordOutcome::broken;
    }
}

std::shared_ptr<Session> open_session() { return std::make_shared<Session>(); }

std::expected<std::unique_ptr<Transfer>, NoResponse> send(const ClientConfig& config, const Request& request) {
    auto url = http1::parse_url(request.url);
    if (!url || (config.https_only && url->scheme != http1::Scheme::Https))
        return std::unexpected(NoResponse{NoResponseReason::Refused, "request refused by the client"});

    auto start = Clock::now();
    auto limit = request.time_limit ? request.time_limit : config.total_limit;
    auto deadline = limit ? start + std::max(*limit, milliseconds(1)) : Clock::time_point::max();
    // The connect limit covers the handshake; the whole-request limit runs over both too.
    auto connect_deadline = config.connect_limit ? std::min(deadline, start + *config.connect_limit) : deadline;
    auto on_time_out = connect_deadline < deadline ? NoResponseReason::Connect : NoResponseReason::TimedOut;

    auto socket = connect_to(*url, connect_deadline, on_time_out);
    if (!socket) return std::unexpected(NoResponse{socket.error().reason, std::move(socket.error().detail)});
    std::unique_ptr<ByteStream> stream;
    if (url->scheme == http1::Scheme::Https) {
        auto tls = std::make_unique<TlsStream>(std::move(*socket));
        if (auto made = tls->connect(url->host, config, connect_deadline, on_time_out); !made)
            return std::unexpected(NoResponse{made.error().reason, std::move(made.error().detail)});
        stream = std::move(tls);
    } else {
        stream = std::make_unique<PlainStream>(std::move(*socket));
    }
    return exchange(std::move(stream), request, http1::request_head(request.method, *url, request.headers, request.body.size()),
                    deadline);
}

}  // namespace qlm::net::backend
