#include "tickets.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <ctime>

namespace qlm::devserver {

namespace {

std::string hex_of(const unsigned char* bytes, std::size_t size) {
    constexpr std::string_view DIGITS = "0123456789abcdef";
    std::string text;
    text.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        text += DIGITS[bytes[i] >> 4];
        text += DIGITS[bytes[i] & 15];
    }
    return text;
}

}  // namespace

std::string random_hex_64() {
    std::array<unsigned char, 32> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) return {};
    return hex_of(bytes.data(), bytes.size());
}

std::string sha256_text(std::string_view text) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) return {};
    return hex_of(digest.data(), size);
}

std::expected<std::shared_ptr<TicketStore>, std::string> TicketStore::open(const std::filesystem::path& file) {
    std::error_code error;
    std::filesystem::create_directories(file.parent_path(), error);
    if (error) return std::unexpected("cannot create " + file.parent_path().string() + ": " + error.message());
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        std::string why = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        return std::unexpected("cannot open " + file.string() + ": " + why);
    }
    sqlite3_busy_timeout(db, 5000);
    const char* schema =
        "CREATE TABLE IF NOT EXISTS tickets ("
        " digest TEXT PRIMARY KEY, username TEXT NOT NULL, issued_at INTEGER NOT NULL, revoked INTEGER NOT NULL DEFAULT 0)";
    if (sqlite3_exec(db, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string why = sqlite3_errmsg(db);
        sqlite3_close(db);
        return std::unexpected("cannot set up " + file.string() + ": " + why);
    }
    return std::shared_ptr<TicketStore>(new TicketStore(db));
}

TicketStore::~TicketStore() { sqlite3_close(db_); }

std::string TicketStore::issue(std::string_view username) {
    auto ticket = random_hex_64();
    if (ticket.empty()) return {};
    std::lock_guard lock(mutex_);
    SqlStatement insert(db_, "INSERT INTO tickets (digest, username, issued_at) VALUES (?1, ?2, ?3)");
    if (!insert.bind(1, sha256_text(ticket)) || !insert.bind(2, username) ||
        !insert.bind(3, static_cast<long long>(std::time(nullptr))) || insert.step() != SQLITE_DONE)
        return {};
    return ticket;
}

bool TicketStore::is_valid_ticket(std::string_view ticket) {
    if (ticket.empty()) return false;
    std::lock_guard lock(mutex_);
    SqlStatement query(db_, "SELECT 1 FROM tickets WHERE digest = ?1 AND revoked = 0");
    return query.bind(1, sha256_text(ticket)) && query.step() == SQLITE_ROW;
}

bool TicketStore::revoke(std::string_view ticket) {
    if (ticket.empty()) return false;
    std::lock_guard lock(mutex_);
    SqlStatement update(db_, "UPDATE tickets SET revoked = 1 WHERE digest = ?1 AND revoked = 0");
    if (!update.bind(1, sha256_text(ticket)) || update.step() != SQLITE_DONE) return false;
    return sqlite3_changes(db_) == 1;
}

}  // namespace qlm::devserver
