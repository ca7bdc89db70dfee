// libcurl pushes body bytes through a callback; the caller here pulls them. The bridge is
// the multi interface plus pausing: the write callback pauses the transfer as soon as the
// reader has what it asked for, so at most one network chunk waits beyond the caller's
// own buffer whatever the body's size.
#include "net/backend/transfer.h"

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sys/socket.h>

namespace qlm::net::backend {

namespace {

void global_init() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}


bool ascii_iequal(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// Connections must not leak into the game or a hand-over launcher started meanwhile.
curl_socket_t open_cloexec_socket(void*, curlsocktype, curl_sockaddr* address) {
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

NoResponseReason reason_of(CURLcode code) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return NoResponseReason::Resolve;
    case CURLE_COULDNT_CONNECT: return NoResponseReason::Connect;
    case CURLE_OPERATION_TIMEDOUT: return NoResponseReason::TimedOut;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT: return NoResponseReason::Refused;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE: return NoResponseReason::Tls;
    default: return NoResponseReason::Other;
    }
}

// Runs as each new TLS connection is set up, after libcurl has loaded whatever CA settings
// it has: the context's store is replaced by one that holds the anchors and nothing else,
// so no CA file, CA folder (libcurl's CAPATH, looked up by hash while verifying) or
// built-in default of the TLS library can add a root.
CURLcode trust_only_anchors(CURL*, void* ssl_ctx, void* anchors_ptr) {
    const auto& anchors = *static_cast<const TrustAnchors*>(anchors_ptr);
    if (anchors.empty()) return CURLE_SSL_CACERT_BADFILE;
    X509_STORE* store = X509_STORE_new();
    if (!store) return CURLE_OUT_OF_MEMORY;
    for (const auto& der : anchors) {
        auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
        const unsigned char* end = bytes + der.size();
        X509* cert = d2i_X509(nullptr, &bytes, static_cast<long>(der.size()));
        bool added = cert && bytes == end && X509_STORE_add_cert(store, cert) == 1;
        X509_free(cert);
        if (!added) {
            X509_STORE_free(store);
            return CURLE_SSL_CACERT_BADFILE;
        }
    }
    SSL_CTX_set_cert_store(static_cast<SSL_CTX*>(ssl_ctx), store);
    return CURLE_OK;
}

}  // namespace

// The multi handle keeps a client's connections for its next request.
struct Session {
    CURLM* multi = curl_multi_init();
    Session() = default;
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session() { curl_multi_cleanup(multi); }
};

class CurlTransfer final : public Transfer {
public:
    explicit CurlTransfer(std::shared_ptr<Session> multi) : multi_(std::move(multi)), easy_(curl_easy_init()) {
        error_[0] = '\0';
    }
    ~CurlTransfer() override {
        if (added_) curl_multi_remove_handle(multi_->multi, easy_);
        curl_easy_cleanup(easy_);
        curl_slist_free_all(headers_);
    }
    CurlTransfer(const CurlTransfer&) = delete;
    CurlTransfer& operator=(const CurlTransfer&) = delete;

    // Sets the request up; false when the client refuses it before sending.
    bool prepare(const ClientConfig& config, const Request& request) {
        if (!easy_ || !multi_->multi) return false;
        for (const Header& h : request.headers) {
            std::string line = h.name + ": " + h.value;
            curl_slist* next = curl_slist_append(headers_, line.c_str());
            if (!next) return false;
            headers_ = next;
        }
        curl_easy_setopt(easy_, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_OPENSOCKETFUNCTION, &open_cloexec_socket);
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, config.https_only ? "https" : "http,https");
        curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, config.https_only ? "https" : "http,https");
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_);
        curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::on_body);
        curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::on_header);
        curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
        if (config.trust == Trust::anchors) {
            if (config.anchors->empty()) return false;
            anchors_ = config.anchors;
            // Nothing for libcurl to load or to keep in its CA cache; the store is ours.
            curl_easy_setopt(easy_, CURLOPT_CAINFO, nullptr);
            curl_easy_setopt(easy_, CURLOPT_CAPATH, nullptr);
            curl_easy_setopt(easy_, CURLOPT_CA_CACHE_TIMEOUT, 0L);
            curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYPEER, 1L);
            curl_easy_setopt(easy_, CURLOPT_SSL_VERIFYHOST, 2L);
            if (curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, &trust_only_anchors) != CURLE_OK) return false;
            curl_easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, const_cast<TrustAnchors*>(anchors_.get()));
        }
        auto total = request.time_limit ? request.time_limit : config.total_limit;
        stall_ = request.stall;
        if (total && stall_) {
            // libcurl's limit would cover the body too; this one is watched here until the head.
            head_deadline_ = Clock::now() + std::max(*total, std::chrono::milliseconds(1));
        } else if (total) {
            curl_easy_setopt(easy_, CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<long long>(1, total->count())));
        }
        if (config.connect_limit)
            curl_easy_setopt(easy_, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(config.connect_limit->count()));
        if (request.method == Method::Post) {
            curl_easy_setopt(easy_, CURLOPT_POST, 1L);
            curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            curl_easy_setopt(easy_, CURLOPT_COPYPOSTFIELDS, request.body.c_str());
        } else {
            curl_easy_setopt(easy_, CURLOPT_HTTPGET, 1L);
        }
        if (curl_multi_add_handle(multi_->multi, easy_) != CURLM_OK) return false;
        added_ = true;
        return true;
    }

    // Runs the transfer until the response head is in or it ended without one.
    void wait_for_head() {
        want_ = 0;
        pump([this] { return head_done_; });
    }

    bool head_done() const { return head_done_; }
    CURLcode result() const { return result_; }
    std::string error_text() const { return error_[0] ? std::string(error_) : std::string(curl_easy_strerror(result_)); }
    int status() const override { return status_; }

    std::optional<std::string> header(std::string_view name) const override {
        for (const Header& h : headers_in_)
            if (ascii_iequal(h.name, name)) return h.value;
        return std::nullopt;
    }

    std::expected<std::size_t, ReadError> read(std::span<std::byte> out) override {
        std::size_t n = std::min(out.size(), MAX_READ_SIZE);
        if (n == 0) return 0;
        want_ = n;
        pump([this, n] { return pending_.size() - offset_ >= n; });
        std::size_t available = pending_.size() - offset_;
        if (available == 0) {
            if (result_ == CURLE_OK) return 0;
            return std::unexpected(result_ == CURLE_OPERATION_TIMEDOUT ? ReadError::TimedOut : ReadError::Broken);
        }
        std::size_t take = std::min(n, available);
        std::memcpy(out.data(), pending_.data() + offset_, take);
        offset_ += take;
        if (offset_ == pending_.size()) {
            pending_.clear();
            offset_ = 0;
        }
        return take;
    }

private:
    using Clock = std::chrono::steady_clock;

    void give_up(CURLcode code) {
        finished_ = true;
        result_ = code;
    }

    // The head's deadline and the body's stall rule, for requests that carry a rule.
    void check_limits(Clock::time_point now, Clock::duration waited) {
        if (!head_done_) {
            if (head_deadline_ && now >= *head_deadline_) give_up(CURLE_OPERATION_TIMEDOUT);
            return;
        }
        if (!stall_) return;
        if (!body_started_) {
            // The wait for the head is the head limit's business.
            body_started_ = true;
            return;
        }
        stall_waited_ += waited;
        if (bytes_since_mark_ >= stall_->min_bytes) {
            bytes_since_mark_ = 0;
            stall_waited_ = Clock::duration::zero();
        } else if (stall_waited_ >= stall_->window) {
            give_up(CURLE_OPERATION_TIMEDOUT);
        }
    }

    template <class Done>
    void pump(Done done) {
        auto last = Clock::now();
        while (!done() && !finished_) {
            if (paused_ && pending_.size() - offset_ < want_) {
                paused_ = false;
                curl_easy_pause(easy_, CURLPAUSE_CONT);
                if (done()) break;
            }
            int running = 0;
            curl_multi_perform(multi_->multi, &running);
            int queued = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi_->multi, &queued)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy_) {
                    finished_ = true;
                    result_ = msg->data.result;
                }
            }
            if (finished_) {
                if (!head_done_ && result_ == CURLE_OK) {
                    long code = 0;
                    curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &code);
                    status_ = static_cast<int>(code);
                    head_done_ = code > 0;
                }
                break;
            }
            auto now = Clock::now();
            check_limits(now, now - last);
            last = now;
            if (finished_ || done()) break;
            curl_multi_poll(multi_->multi, nullptr, 0, 100, nullptr);
        }
    }

    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self_ptr) {
        auto* self = static_cast<CurlTransfer*>(self_ptr);
        std::string_view line(data, size * count);
        if (line.starts_with("HTTP/")) {
            self->headers_in_.clear();
        } else if (line == "\r\n" || line == "\n") {
            long code = 0;
            curl_easy_getinfo(self->easy_, CURLINFO_RESPONSE_CODE, &code);
            if (code >= 200) {
                self->status_ = static_cast<int>(code);
                self->head_done_ = true;
            }
        } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
            std::string_view value = line.substr(colon + 1);
            while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
            while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' '))
                value.remove_suffix(1);
            self->headers_in_.push_back(Header{std::string(line.substr(0, colon)), std::string(value)});
        }
        return size * count;
    }

    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self_ptr) {
        auto* self = static_cast<CurlTransfer*>(self_ptr);
        std::size_t length = size * count;
        if (!self->head_done_) {
            long code = 0;
            curl_easy_getinfo(self->easy_, CURLINFO_RESPONSE_CODE, &code);
            self->status_ = static_cast<int>(code);
            self->head_done_ = true;
        }
        if (self->pending_.size() - self->offset_ >= self->want_) {
            self->paused_ = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        if (self->offset_ > 0) {
            self->pending_.erase(0, self->offset_);
            self->offset_ = 0;
        }
        self->pending_.append(data, length);
        self->bytes_since_mark_ += length;
        return length;
    }

    std::shared_ptr<Session> multi_;
    std::shared_ptr<const TrustAnchors> anchors_;
    CURL* easy_;
    curl_slist* headers_ = nullptr;
    bool added_ = false;
    bool head_done_ = false;
    bool finished_ = false;
    bool paused_ = false;
    CURLcode result_ = CURLE_OK;
    int status_ = 0;
    std::vector<Header> headers_in_;
    std::string pending_;
    std::size_t offset_ = 0;
    std::size_t want_ = 0;
    std::optional<StallRule> stall_;
    std::optional<Clock::time_point> head_deadline_;
    Clock::duration stall_waited_{};
    std::size_t bytes_since_mark_ = 0;
    bool body_started_ = false;
    char error_[CURL_ERROR_SIZE];
};

std::shared_ptr<Session> open_session() {
    global_init();
    return std::make_shared<Session>();
}

std::expected<std::unique_ptr<Transfer>, NoResponse> send(const ClientConfig& config, const Request& request) {
    auto transfer = std::make_unique<CurlTransfer>(config.session);
    if (!transfer->prepare(config, request))
        return std::unexpected(NoResponse{NoResponseReason::Refused, "request refused by the client"});
    transfer->wait_for_head();
    if (!transfer->head_done()) {
        CURLcode code = transfer->result();
        return std::unexpected(NoResponse{reason_of(code), transfer->error_text()});
    }
    return transfer;
}

}  // namespace qlm::net::backend
