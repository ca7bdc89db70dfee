// The world's status: reading the server's record strictly and deciding what it means.
#include "hub/status.h"

#include "codec/json.h"

namespace qlm::hub {

namespace {

constexpr std::uint32_t GOLD = 0xFFDC8A;
constexpr std::uint32_t LILAC = 0xD3C9DD;
constexpr std::uint32_t SALMON = 0xFFAD94;
constexpr std::uint32_t MINT = 0x94EFBC;

// Absent and null both mean "not given"; anything but an unsigned integer is a fault.
bool read_count(const codec::Value* value, std::optional<std::uint64_t>& out) {
    if (value == nullptr || value->is_null()) return true;
    const std::uint64_t* number = value->as_unsigned();
    if (!number) return false;
    out = *number;
    return true;
}

bool is_full(const WorldStatus& status) { return status.players == status.capacity; }

}  // namespace

std::optional<Status> parse_status(std::string_view bytes) {
    auto document = codec::read_document(bytes);
    if (!document || !document->as_object()) return std::nullopt;

    Status status;
    if (!read_count(document->find("players"), status.players)) return std::nullopt;
    if (!read_count(document->find("capacity"), status.capacity)) return std::nullopt;
    const codec::Value* maintenance = document->find("maintenance");
    if (maintenance != nullptr && !maintenance->is_null()) {
        const bool* flag = maintenance->as_bool();
        if (!flag) return std::nullopt;
        status.maintenance = *flag;
    }
    return status;
}

WorldStatus world_status_from(const Status& status, std::uint64_t latency_ms) {
    if (status.maintenance) return {WorldStatus::Kind::maintenance};
    if (status.players && status.capacity && *status.capacity >= 1 && *status.capacity <= MAX_CAPACITY &&
        *status.players <= *status.capacity)
        return {WorldStatus::Kind::online, *status.players, *status.capacity, latency_ms};
    return {WorldStatus::Kind::offline};
}

std::string_view world_status_text(const WorldStatus& status) {
    switch (status.kind) {
    case WorldStatus::Kind::checking: return "Checking world status...";
    case WorldStatus::Kind::online: return is_full(status) ? "World full" : "World online";
    case WorldStatus::Kind::maintenance: return "World under maintenance";
    case WorldStatus::Kind::offline: return "World offline or unreachable";
    case WorldStatus::Kind::local_test: return "Local sign-in test";
    }
    return "World offline or unreachable";
}

std::uint32_t world_status_colour(const WorldStatus& status) {
    switch (status.kind) {
    case WorldStatus::Kind::checking: return LILAC;
    case WorldStatus::Kind::online: return is_full(status) ? GOLD : MINT;
    case WorldStatus::Kind::maintenance: return GOLD;
    case WorldStatus::Kind::offline: return SALMON;
    case WorldStatus::Kind::local_test: return GOLD;
    }
    return SALMON;
}

}  // namespace qlm::hub
