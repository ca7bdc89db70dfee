#include "updates/ticket_line.h"

#include "codec/json.h"

namespace qlm::updates {

namespace {

void append_json_string(std::string& out, std::string_view text) {
    static constexpr char HEX[] = "0123456789abcdef";
    out.push_back('"');
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case 0x08: out += "\\b"; break;
            case 0x09: out += "\\t"; break;
            case 0x0A: out += "\\n"; break;
            case 0x0C: out += "\\f"; break;
            case 0x0D: out += "\\r"; break;
            default:
                if (c < 0x20) {
                    out += "\\u00";
                    out.push_back(HEX[c >> 4]);
                    out.push_back(HEX[c & 0xF]);
                } else {
                    out.push_back(static_cast<char>(c));
                }
        }
    }
    out.push_back('"');
}

}  // namespace

std::string ticket_line(const GameTicket& ticket) {
    std::string line = "{\"username\":";
    append_json_string(line, ticket.username);
    line += ",\"ticket\":";
    append_json_string(line, ticket.ticket);
    line += "}\n";
    return line;
}

std::optional<GameTicket> parse_ticket_line(std::string_view line) {
    if (line.size() > MAX_TICKET_LINE_BYTES || !line.ends_with('\n')) return std::nullopt;
    auto ticket = codec::read_game_ticket(line);
    if (!ticket) return std::nullopt;
    return *ticket;
}

}  // namespace qlm::updates
