// The account side of the stand-in. Everything a browser sends is checked before it is
// echoed or used: the redirect only ever goes to 127.0.0.1 with a numeric port and a state
// of URL-safe characters, every value put into a page is escaped, and every SQL statement
// binds its parameters.
#include "account_routes.h"

#include "codec/json.h"
#include "common/game_ticket.h"
#include "tickets.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <vector>

namespace qlm::devserver {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t SALT_BYTES = 16;
constexpr std::size_t HASH_BYTES = 32;
constexpr std::size_t MIN_PASSWORD = 8;
constexpr std::size_t MAX_PASSWORD = 1024;
constexpr std::size_t MAX_STATE = 256;
constexpr std::size_t MAX_EXCHANGE_BODY = 4096;

const char* const PAGE_POLICY =
    "default-src 'none'; style-src 'unsafe-inline'; form-action 'self' http://127.0.0.1:*; frame-ancestors 'none'";

// The three values the launcher put into the page address.
struct Attempt {
    std::string port;
    std::string state;
    std::string challenge;
};

bool is_url_safe(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '~';
}

bool valid_port(const std::string& port) {
    if (port.empty() || port.size() > 5 || port[0] == '0') return false;
    for (char c : port) {
        if (c < '0' || c > '9') return false;
    }
    return std::stoi(port) <= 65535;
}

bool valid_state(const std::string& state) {
    if (state.empty() || state.size() > MAX_STATE) return false;
    for (char c : state) {
        if (!is_url_safe(c)) return false;
    }
    return true;
}

// S256 challenges are always 43 base64url characters.
bool valid_challenge(const std::string& challenge) {
    if (challenge.size() != 43) return false;
    for (char c : challenge) {
        if (!is_url_safe(c) || c == '.' || c == '~') return false;
    }
    return true;
}

// The attempt's values from the query or the form, when all three pass.
std::optional<Attempt> attempt_of(const httplib::Request& request) {
    Attempt a{request.get_param_value("port"), request.get_param_value("state"),
              request.get_param_value("code_challenge")};
    for (const char* key : {"port", "state", "code_challenge"}) {
        if (request.get_param_value_count(key) != 1) return std::nullopt;
    }
    if (!valid_port(a.port) || !valid_state(a.state) || !valid_challenge(a.challenge)) return std::nullopt;
    return a;
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::optional<std::array<unsigned char, HASH_BYTES>> derive(std::string_view password, const unsigned char* salt,
                                                          std::size_t salt_size, int iterations) {
    std::array<unsigned char, HASH_BYTES> hash{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt, static_cast<int>(salt_size),
                          iterations, EVP_sha256(), static_cast<int>(hash.size()), hash.data()) != 1)
        return std::nullopt;
    return hash;
}

enum class PageKind { Login, Register };

class AccountBackend {
public:
    AccountBackend(sqlite3* db, std::shared_ptr<TicketStore> tickets, std::string prefix, AccountClock clock)
        : db_(db), tickets_(std::move(tickets)), prefix_(std::move(prefix)), clock_(std::move(clock)) {}
    ~AccountBackend() { sqlite3_close(db_); }

    TicketStore& tickets() { return *tickets_; }
    const std::string& prefix() const { return prefix_; }

    // Creates the account; the text says why not.
    std::optional<std::string> create_account(const std::string& name, const std::string& password) {
        std::array<unsigned char, SALT_BYTES> salt{};
        if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return "Could not create the account.";
        auto hash = derive(password, salt.data(), salt.size(), PASSWORD_ITERATIONS);
        if (!hash) return "Could not create the account.";
        std::lock_guard lock(mutex_);
        SqlStatement insert(db_, "INSERT INTO accounts (name_key, name, salt, hash, iterations) VALUES (?1, ?2, ?3, ?4, ?5)");
        if (!insert.bind(1, lower_ascii(name)) || !insert.bind(2, name) ||
            !insert.bind_blob(3, salt.data(), static_cast<int>(salt.size())) ||
            !insert.bind_blob(4, hash->data(), static_cast<int>(hash->size())) ||
            !insert.bind(5, static_cast<long long>(PASSWORD_ITERATIONS)))
            return "Could not create the account.";
        int result = insert.step();
        if (result == SQLITE_CONSTRAINT) return "That user name is taken.";
        if (result != SQLITE_DONE) return "Could not create the account.";
        return std::nullopt;
    }

    // The account's stored name when the password matches.
    std::optional<std::string> check_password(const std::string& name, const std::string& password) {
        std::string stored_name;
        std::vector<unsigned char> salt, hash;
        int iterations = PASSWORD_ITERATIONS;
        {
            std::lock_guard lock(mutex_);
            SqlStatement query(db_, "SELECT name, salt, hash, iterations FROM accounts WHERE name_key = ?1");
            if (query.bind(1, lower_ascii(name)) && query.step() == SQLITE_ROW) {
                stored_name = reinterpret_cast<const char*>(sqlite3_column_text(query.handle, 0));
                auto blob = [&](int column) {
                    auto* data = static_cast<const unsigned char*>(sqlite3_column_blob(query.handle, column));
                    return std::vector<unsigned char>(data, data + sqlite3_column_bytes(query.handle, column));
                };
                salt = blob(1);
                hash = blob(2);
                iterations = sqlite3_column_int(query.handle, 3);
            }
        }
        // An unknown name costs the same work as a wrong password, so names cannot be probed by timing.
        static const std::array<unsigned char, SALT_BYTES> dummy_salt{};
        auto derived = salt.empty() ? derive(password, dummy_salt.data(), dummy_salt.size(), PASSWORD_ITERATIONS)
                                    : derive(password, salt.data(), salt.size(), iterations);
        if (stored_name.empty() || !derived || hash.size() != derived->size() ||
            CRYPTO_memcmp(hash.data(), derived->data(), hash.size()) != 0)
            return std::nullopt;
        return stored_name;
    }

    // A new one-time code for this attempt; empty on failure.
    std::string issue_code(const std::string& username, const Attempt& attempt) {
        auto code = random_hex_64();
        if (code.empty()) return {};
        std::lock_guard lock(mutex_);
        forget_expired_codes();
        codes_[sha256_text(code)] = {username, attempt.challenge, static_cast<std::uint16_t>(std::stoi(attempt.port)),
                                     clock_() + CODE_LIFETIME};
        return code;
    }

    // The code's user name when it is live and bound to `port` and the verifier's challenge.
    // The code is spent by any attempt, right or wrong.
    std::optional<std::string> redeem_code(const std::string& code, std::uint64_t port, const std::string& challenge) {
        std::lock_guard lock(mutex_);
        forget_expired_codes();
        auto it = codes_.find(sha256_text(code));
        if (it == codes_.end()) return std::nullopt;
        auto pending = std::move(it->second);
        codes_.erase(it);
        if (pending.port != port || pending.challenge != challenge) return std::nullopt;
        return pending.username;
    }

    bool too_many_failures(const std::string& client) {
        std::lock_guard lock(mutex_);
        auto& times = failures_[client];
        while (!times.empty() && clock_() - times.front() >= std::chrono::minutes(1)) times.pop_front();
        return times.size() >= static_cast<std::size_t>(MAX_FAILED_EXCHANGES_PER_MINUTE);
    }

    void note_failure(const std::string& client) {
        std::lock_guard lock(mutex_);
        failures_[client].push_back(clock_());
    }

private:
    struct PendingCode {
        std::string username;
        std::string challenge;
        std::uint16_t port = 0;
        Clock::time_point expires;
    };

    void forget_expired_codes() {
        auto now = clock_();
        std::erase_if(codes_, [now](const auto& entry) { return entry.second.expires <= now; });
    }

    std::mutex mutex_;
    sqlite3* db_;
    std::shared_ptr<TicketStore> tickets_;
    std::string prefix_;
    AccountClock clock_;
    std::map<std::string, PendingCode> codes_;  // keyed by the code's digest
    std::map<std::string, std::deque<Clock::time_point>> failures_;
};

void set_page_headers(httplib::Response& response) {
    response.set_header("Content-Security-Policy", PAGE_POLICY);
    response.set_header("Referrer-Policy", "no-referrer");
    response.set_header("Cache-Control", "no-store");
    response.set_header("X-Frame-Options", "DENY");
    response.set_header("X-Content-Type-Options", "nosniff");
}

constexpr const char* PAGE_STYLE =
    "<style>body{background:#081b2a;color:#fff4da;font:17px system-ui;max-width:24em;margin:12vh auto;padding:0 1em}"
    "h1{font-family:Georgia;color:#ffda86}label{display:block;margin:1em 0}input{display:block;width:100%;"
    "font:inherit;padding:.4em;margin-top:.3em}button{font:inherit;padding:.5em 1.5em;margin-top:.5em}"
    "a{color:#ffda86}.error{color:#ffad94}</style>";

std::string query_of(const Attempt& a) {
    return "port=" + a.port + "&state=" + a.state + "&code_challenge=" + a.challenge;
}

std::string form_page(const std::string& prefix, PageKind kind, const Attempt& a, std::string_view message,
                      std::string_view username) {
    bool login = kind == PageKind::Login;
    std::string page = "<!doctype html><html lang=en><meta charset=utf-8><meta name=viewport content='width=device-width'>";
    page += login ? "<title>Log in - Quellmoor</title>" : "<title>Create an account - Quellmoor</title>";
    page += PAGE_STYLE;
    page += login ? "<h1>Log in to Quellmoor</h1>" : "<h1>Create your Quellmoor account</h1>";
    if (!message.empty()) page += "<p class=error role=alert>" + escape_html(message) + "</p>";
    page += "<form method=post action=\"" + escape_html(prefix + (login ? "/login" : "/register")) + "\">";
    page += "<input type=hidden name=port value=\"" + escape_html(a.port) + "\">";
    page += "<input type=hidden name=state value=\"" + escape_html(a.state) + "\">";
    page += "<input type=hidden name=code_challenge value=\"" + escape_html(a.challenge) + "\">";
    page += "<label>User name<input name=username id=username autocomplete=username required maxlength=20 "
            "pattern=\"[A-Za-z0-9_]{1,20}\" value=\"" + escape_html(username) + "\"></label>";
    page += std::string("<label>Password<input type=password name=password id=password required minlength=8 ") +
            (login ? "autocomplete=current-password" : "autocomplete=new-password") + "></label>";
    page += login ? "<button type=submit id=submit>Log in</button></form>" : "<button type=submit id=submit>Create account</button></form>";
    page += "<p><a id=other href=\"" + escape_html(prefix + (login ? "/register?" : "/login?") + query_of(a)) + "\">";
    page += login ? "Create an account" : "I already have an account";
    page += "</a></p>";
    return page;
}

void bad_link(httplib::Response& response) {
    response.status = 400;
    set_page_headers(response);
    response.set_content(std::string("<!doctype html><meta charset=utf-8><title>Quellmoor</title>") + PAGE_STYLE +
                             "<h1>Quellmoor</h1><p>This sign-in link is not valid. Start again from the launcher.</p>",
                         "text/html; charset=utf-8");
}

void show_form(httplib::Response& response, const AccountBackend& backend, PageKind kind, const Attempt& a,
               std::string_view message, std::string_view username, int status = 200) {
    response.status = status;
    set_page_headers(response);
    response.set_content(form_page(backend.prefix(), kind, a, message, username), "text/html; charset=utf-8");
}

void redirect_to_launcher(httplib::Response& response, AccountBackend& backend, const std::string& username,
                          const Attempt& a) {
    auto code = backend.issue_code(username, a);
    if (code.empty()) {
        response.status = 500;
        response.set_content("Could not finish the sign-in.\n", "text/plain");
        return;
    }
    response.status = 302;
    set_page_headers(response);
    response.set_header("Location", "http://127.0.0.1:" + a.port + "/callback?code=" + code + "&state=" + a.state);
}

void handle_form(const httplib::Request& request, httplib::Response& response, AccountBackend& backend, PageKind kind) {
    auto a = attempt_of(request);
    if (!a) return bad_link(response);
    auto username = request.get_param_value("username");
    auto password = request.get_param_value("password");
    bool shaped = is_valid_username(username) && password.size() <= MAX_PASSWORD;
    if (kind == PageKind::Login) {
        auto name = shaped ? backend.check_password(username, password) : std::nullopt;
        if (!name) return show_form(response, backend, kind, *a, "Wrong user name or password.", username, 401);
        return redirect_to_launcher(response, backend, *name, *a);
    }
    if (!is_valid_username(username))
        return show_form(response, backend, kind, *a,
                         "A user name is 1 to 20 letters, digits or underscores.", username, 400);
    if (password.size() < MIN_PASSWORD || password.size() > MAX_PASSWORD)
        return show_form(response, backend, kind, *a, "A password is at least 8 characters long.", username, 400);
    if (auto why = backend.create_account(username, password))
        return show_form(response, backend, kind, *a, *why, username, 409);
    redirect_to_launcher(response, backend, username, *a);
}

bool is_unreserved_verifier(const std::string& verifier) {
    if (verifier.size() < 43 || verifier.size() > 128) return false;
    for (char c : verifier) {
        if (!is_url_safe(c)) return false;
    }
    return true;
}

// base64url-no-padding of SHA-256, as the launcher computes its challenge.
std::string challenge_of(const std::string& verifier) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    EVP_Digest(verifier.data(), verifier.size(), digest.data(), &size, EVP_sha256(), nullptr);
    std::array<unsigned char, 64> encoded{};
    int length = EVP_EncodeBlock(encoded.data(), digest.data(), static_cast<int>(size));
    std::string text(reinterpret_cast<char*>(encoded.data()), static_cast<std::size_t>(length));
    while (!text.empty() && text.back() == '=') text.pop_back();
    for (char& c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    return text;
}

void handle_exchange(const httplib::Request& request, httplib::Response& response, AccountBackend& backend) {
    const auto& client = request.remote_addr;
    if (backend.too_many_failures(client)) {
        response.status = 429;
        response.set_header("Retry-After", "60");
        return;
    }
    // Only wrong codes count towards the limit: they are what a guesser sends.
    auto refuse = [&](int status) {
        if (status == 401) backend.note_failure(client);
        response.status = status;
    };
    if (request.body.size() > MAX_EXCHANGE_BODY) return refuse(400);
    auto document = codec::read_document(request.body);
    if (!document || !document->as_object()) return refuse(400);
    auto* code = document->find("code") ? document->find("code")->as_string() : nullptr;
    auto* port = document->find("port") ? document->find("port")->as_unsigned() : nullptr;
    auto* verifier = document->find("verifier") ? document->find("verifier")->as_string() : nullptr;
    if (!code || !port || !verifier || !is_hex_ticket(*code) || *port == 0 || *port > 65535 ||
        !is_unreserved_verifier(*verifier))
        return refuse(400);
    auto username = backend.redeem_code(*code, *port, challenge_of(*verifier));
    if (!username) return refuse(401);
    auto ticket = backend.tickets().issue(*username);
    if (ticket.empty()) {
        response.status = 500;
        return;
    }
    response.status = 200;
    response.set_header("Cache-Control", "no-store");
    response.set_content(codec::write_game_ticket({*username, ticket}), "application/json");
}

std::string bearer_of(const httplib::Request& request) {
    auto value = request.get_header_value("Authorization");
    constexpr std::string_view PREFIX = "Bearer ";
    if (request.get_header_value_count("Authorization") != 1 || !value.starts_with(PREFIX)) return {};
    return value.substr(PREFIX.size());
}

}  // namespace

std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::optional<TicketCheck> add_account_routes(httplib::Server& server, const std::filesystem::path& state_folder,
                                              const std::string& prefix, AccountClock clock) {
    auto tickets = TicketStore::open(state_folder / "tickets.sqlite");
    if (!tickets) {
        std::cerr << "qlm-devserver: " << tickets.error() << "\n";
        return std::nullopt;
    }
    auto file = state_folder / "accounts.sqlite";
    sqlite3* db = nullptr;
    const char* schema =
        "CREATE TABLE IF NOT EXISTS accounts (name_key TEXT PRIMARY KEY, name TEXT NOT NULL, salt BLOB NOT NULL,"
        " hash BLOB NOT NULL, iterations INTEGER NOT NULL)";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) !=
            SQLITE_OK ||
        sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::cerr << "qlm-devserver: cannot use " << file << ": " << (db ? sqlite3_errmsg(db) : "out of memory") << "\n";
        sqlite3_close(db);
        return std::nullopt;
    }
    sqlite3_busy_timeout(db, 5000);
    auto backend = std::make_shared<AccountBackend>(db, std::move(*tickets), prefix, std::move(clock));

    for (auto [page, kind] : {std::pair{"/login", PageKind::Login}, std::pair{"/register", PageKind::Register}}) {
        server.Get(prefix + page, [backend, kind](const httplib::Request& request, httplib::Response& response) {
            auto a = attempt_of(request);
            if (!a) return bad_link(response);
            show_form(response, *backend, kind, *a, {}, {});
        });
        server.Post(prefix + page, [backend, kind](const httplib::Request& request, httplib::Response& response) {
            handle_form(request, response, *backend, kind);
        });
    }
    server.Post("/api/auth/exchange", [backend](const httplib::Request& request, httplib::Response& response) {
        handle_exchange(request, response, *backend);
    });
    server.Post("/api/auth/revoke", [backend](const httplib::Request& request, httplib::Response& response) {
        response.status = backend->tickets().revoke(bearer_of(request)) ? 204 : 401;
    });
    return TicketCheck([backend](std::string_view ticket) { return backend->tickets().is_valid_ticket(ticket); });
}

}  // namespace qlm::devserver
