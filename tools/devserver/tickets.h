// The stand-in's session tickets: issued by the sign-in service, valid bearer tickets for
// the release routes until revoked. Kept in SQLite in the server's state folder, so a
// restarted server still honours the sessions it gave out. Only a digest of each ticket
// is stored; the ticket itself exists only in the answer that hands it out.
#pragma once

#include <sqlite3.h>

#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace qlm::devserver {

class TicketStore {
public:
    // Opens (or creates) the store at `file`; the text says why it could not.
    static std::expected<std::shared_ptr<TicketStore>, std::string> open(const std::filesystem::path& file);
    ~TicketStore();

    // A fresh random ticket (64 lower-case hex digits) for `username`; empty on failure.
    std::string issue(std::string_view username);

    // True for a ticket this store issued and nobody has revoked.
    bool is_valid_ticket(std::string_view ticket);

    // Revokes `ticket`; false when it was not a valid ticket.
    bool revoke(std::string_view ticket);

private:
    explicit TicketStore(sqlite3* db) : db_(db) {}
    std::mutex mutex_;
    sqlite3* db_;
};

// One prepared statement with bound parameters, finalised on every path out.
struct SqlStatement {
    sqlite3_stmt* handle = nullptr;
    SqlStatement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &handle, nullptr); }
    SqlStatement(const SqlStatement&) = delete;
    SqlStatement& operator=(const SqlStatement&) = delete;
    ~SqlStatement() { sqlite3_finalize(handle); }
    bool bind(int index, std::string_view text) {
        return handle &&
               sqlite3_bind_text(handle, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    }
    bool bind(int index, long long value) { return handle && sqlite3_bind_int64(handle, index, value) == SQLITE_OK; }
    bool bind_blob(int index, const void* data, int size) {
        return handle && sqlite3_bind_blob(handle, index, data, size, SQLITE_TRANSIENT) == SQLITE_OK;
    }
    int step() { return handle ? sqlite3_step(handle) : SQLITE_ERROR; }
};

// 64 lower-case hex digits of 32 random bytes from OpenSSL; empty when that fails.
std::string random_hex_64();

// Lower-case hex SHA-256 of `text`.
std::string sha256_text(std::string_view text);

}  // namespace qlm::devserver
