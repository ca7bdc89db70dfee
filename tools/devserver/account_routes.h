// The stand-in account backend and sign-in service.
//
//   GET/POST <prefix>/login, <prefix>/register   plain HTML forms; "port", "state" and
//                                                "code_challenge" ride along as hidden
//                                                fields; success is a 302 to
//                                                http://127.0.0.1:<port>/callback?code=..&state=..
//   POST /api/auth/exchange                      {"code","port","verifier"} -> GameTicket
//   POST /api/auth/revoke                        bearer ticket -> 204, else 401
//
// Accounts and tickets live in SQLite files in `state_folder`; passwords are stored as
// salted PBKDF2-HMAC-SHA256. A code is good for one exchange within a minute, for the
// port and challenge it was issued with; a client that presents too many wrong codes in
// a minute gets 429.
#pragma once

#include <httplib.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace qlm::devserver {

// True when a bearer ticket may fetch releases (the same alias as release_routes.h).
using TicketCheck = std::function<bool(std::string_view ticket)>;

inline constexpr std::chrono::seconds CODE_LIFETIME{60};
inline constexpr int MAX_FAILED_EXCHANGES_PER_MINUTE = 10;
inline constexpr int PASSWORD_ITERATIONS = 100000;

// Adds the pages under `prefix` and the sign-in API to `server`. Returns the check the
// release routes use for bearer tickets, or nothing (after saying why on standard error)
// when the state folder cannot be used.
// Code lifetimes and the failure window follow `clock`, which only tests replace.
using AccountClock = std::function<std::chrono::steady_clock::time_point()>;
std::optional<TicketCheck> add_account_routes(httplib::Server& server, const std::filesystem::path& state_folder,
                                              const std::string& prefix = "/account",
                                              AccountClock clock = std::chrono::steady_clock::now);

// `text` with & < > " ' written as character references.
std::string escape_html(std::string_view text);

}  // namespace qlm::devserver
