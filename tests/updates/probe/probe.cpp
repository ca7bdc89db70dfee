// Stands in for the launcher where what matters is the running executable itself: its
// path (the installed copy) or its file name (the player's launcher file). The tests copy
// it into place, run it, and read what it prints.
//
//   probe update BASE_URL CA_FILE TICKET   the update pipeline; one line per event, then the outcome
//   probe hand-off                         the start-up hand-off; "handed over" or "runs itself"
//   probe spawn PROGRAM [ARGUMENT...]      starts PROGRAM with a session; "started" or the message
//   probe --resume [ARGUMENT...]          a resumed launcher: its arguments, then its input
//   probe lock FILE READY                  locks FILE, then writes READY; unlocks and removes
//                                          READY once its input ends
//   probe clean FOLDER READY               another launcher's clean-up of FOLDER, over and
//                                          over; writes READY once it runs, stops and
//                                          removes READY once its input ends
//   probe [anything else]                  "probe" and its arguments (a started copy of itself)
// A copy named record-hint takes a line of input and prints "hint=" and QLM_LAUNCHER_PATH
// (or "unset"), whatever its arguments.
#include "net/http_client.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/process.h"
#include "updates/launch.h"
#include "updates/pipeline.h"
#include "updates/install.h"
#include "updates/self_update.h"

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

namespace {

using namespace qlm;

// Prints what the pipeline reports as it happens.
class PrintedReport final : public updates::UpdateReport {
public:
    void progress(std::string_view stage, float fraction) override {
        std::printf("progress %.*s %g\n", static_cast<int>(stage.size()), stage.data(), fraction);
    }
    void notice(const Message& message) override { std::printf("notice %s\n", message.c_str()); }
};

const GameTicket SESSION{"quindle", "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"};

int update(const std::string& base, const std::string& ca_file, const std::string& ticket) {
    std::ifstream in(ca_file);
    std::ostringstream ca;
    ca << in.rdbuf();
    auto client = net::make_service_client(ca.str());
    if (!client) {
        std::printf("no client: %s\n", client.error().c_str());
        return 1;
    }
    PrintedReport report;
    auto outcome = updates::run_update(*client, GameTicket{SESSION.username, ticket}, base, report);
    if (!outcome) std::printf("failed %s\n", outcome.error().c_str());
    else if (auto* ready = std::get_if<updates::ReadyGame>(&*outcome)) std::printf("ready %s\n", ready->version.c_str());
    else std::printf("handed over\n");
    return 0;
}

// Another process holding a file's lock, for as long as the test keeps our input open.
int hold_lock(const std::string& path, const std::string& ready) {
    auto file = platform::File::open_read(path);
    if (!file || !file->try_lock_exclusive()) return 1;
    std::ofstream(ready) << "locked\n";
    while (std::getchar() != EOF) {
    }
    (void)file->close();
    std::filesystem::remove(ready);
    return 0;
}

// Another launcher starting updates in the same folder: its clean-up, as fast as it goes,
// until the test closes our input.
int clean_repeatedly(const std::string& folder, const std::string& ready) {
    std::atomic<bool> ended{false};
    std::thread reader([&] {
        while (std::getchar() != EOF) {
        }
        ended = true;
    });
    updates::Release current;
    current.game.sha256 = std::string(64, '0');
    current.launcher.sha256 = std::string(64, '1');
    std::ofstream(ready) << "cleaning\n";
    while (!ended) updates::remove_stale_files(folder, current);
    reader.join();
    std::filesystem::remove(ready);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (auto self = platform::current_executable(); self && self->stem() == "record-hint") {
        // The session line first, as a launcher takes it, so the write never meets a gone child.
        for (int c; (c = std::getchar()) != EOF && c != '\n';) {
        }
        std::printf("hint=%s\n", platform::env_value("QLM_LAUNCHER_PATH").value_or("unset").c_str());
        return 0;
    }
    if (args.size() == 4 && args[0] == "update") return update(args[1], args[2], args[3]);
    if (args.size() == 1 && args[0] == "hand-off") {
        std::printf("%s\n", updates::hand_off_to_installed_launcher() ? "handed over" : "runs itself");
        return 0;
    }
    if (args.size() == 3 && args[0] == "lock") return hold_lock(args[1], args[2]);
    if (args.size() == 3 && args[0] == "clean") return clean_repeatedly(args[1], args[2]);
    if (!args.empty() && args[0] == "--resume") {
        for (const auto& a : args) std::printf("%s ", a.c_str());
        for (int c; (c = std::getchar()) != EOF;) std::putchar(c);
        return 0;
    }
    if (args.size() >= 2 && args[0] == "spawn") {
        std::vector<std::string> rest(args.begin() + 2, args.end());
        auto started = updates::spawn_with_ticket(args[1], rest, SESSION);
        std::printf("%s\n", started ? "started" : started.error().c_str());
        return 0;
    }
    std::string line = "probe";
    for (const auto& a : args) line += " " + a;
    std::printf("%s\n", line.c_str());
    return 0;
}
