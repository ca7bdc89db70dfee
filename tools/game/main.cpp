// Stand-in for the game: started by the launcher with "--multiplayer" and "--ticket-stdin"
// and the session as one line on standard input. It records what it was given in the file
// named by QLM_GAME_RECORD (JSON), so tests can check the hand-over. The ticket itself is
// never printed or recorded: the record keeps the SHA-256 of the line it received and of
// the ticket (the form in which the stand-in server stores issued tickets), and whether the
// line was byte for byte the one the launcher writes for that session.
#include "codec/hex.h"
#include "codec/json.h"
#include "crypto/sha256.h"
#include "platform/standard_input.h"
#include "updates/ticket_line.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::string json_string(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(c));
        } else if (c < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
        } else {
            out.push_back(static_cast<char>(c));
        }
    }
    return out + "\"";
}

constexpr const char* USAGE =
    "usage: qlm-game --multiplayer --ticket-stdin   (the session as one line on standard input)\n"
    "The stand-in game. It writes what it was given as JSON to the file named by\n"
    "QLM_GAME_RECORD, with digests in place of the ticket, and exits 0 when it accepted the session.\n";

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        std::fputs(USAGE, stdout);
        return 0;
    }
    bool expected_args = args.size() == 2 && args[0] == "--multiplayer" && args[1] == "--ticket-stdin";

    std::string verdict = "accepted";
    std::string username;
    std::string line_digest;
    std::string ticket_digest;
    bool canonical = false;
    if (!expected_args) {
        verdict = "refused: arguments";
    } else if (auto line = qlm::platform::read_standard_input_line(qlm::updates::MAX_TICKET_LINE_BYTES); !line) {
        verdict = "refused: no input";
    } else {
        line_digest = qlm::codec::hex_encode(qlm::crypto::sha256(*line));
        auto ticket = qlm::updates::parse_ticket_line(*line);
        if (!ticket)
            verdict = "refused: not a ticket line";
        else if (!qlm::is_acceptable(*ticket))
            verdict = "refused: ticket rules";
        else {
            username = ticket->username;
            ticket_digest = qlm::codec::hex_encode(qlm::crypto::sha256(ticket->ticket));
            canonical = qlm::updates::ticket_line(*ticket) == *line;
        }
    }

    std::string record = "{\"arguments\":[";
    for (std::size_t i = 0; i < args.size(); ++i) record += (i ? "," : "") + json_string(args[i]);
    record += "],\"verdict\":" + json_string(verdict) + ",\"username\":" + json_string(username) +
              ",\"line_sha256\":" + json_string(line_digest) + ",\"ticket_sha256\":" + json_string(ticket_digest) +
              ",\"line_is_canonical\":" + (canonical ? "true" : "false") + "}\n";

    if (const char* path = std::getenv("QLM_GAME_RECORD"); path && *path) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << record;
    }
    std::printf("Quellmoor (stand-in): %s%s%s\n", verdict.c_str(), username.empty() ? "" : " as ", username.c_str());
    if (!expected_args) {
        // Still recorded above: a launcher that passes the wrong arguments is what tests look for.
        std::fputs(USAGE, stderr);
        return 2;
    }
    return verdict == "accepted" ? 0 : 1;
}
