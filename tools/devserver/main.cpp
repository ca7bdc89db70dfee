// qlm-devserver: the stand-in game server for development and tests; USAGE below lists
// its commands. serve listens on 127.0.0.1 only, over HTTPS with DIR/server.pem; every route
// family of the stand-in registers itself in run_server below, one line each.
#include "account_routes.h"
#include "hub_routes.h"
#include "publish.h"
#include "release_routes.h"

#include <httplib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <unistd.h>
#include <variant>
#include <vector>

namespace {

using namespace qlm::devserver;

constexpr std::string_view KEYS_USAGE =
    "  qlm-devserver keys DIR\n"
    "      makes the development keys into DIR (tools/devserver/dev-keys; existing keys are kept)\n";
constexpr std::string_view PUBLISH_USAGE =
    "  qlm-devserver publish --keys DIR --out DIR --platform P --game FILE --launcher FILE\n"
    "                        --version V --revision N --launcher-build N [--no-chunk-index]\n"
    "                        [--no-patches]\n"
    "      signs a release of the game and the launcher for platform P into the release\n"
    "      folder --out with DIR/release.key, and prints its manifest; a chunk index of each\n"
    "      file is published beside it and named in the release unless --no-chunk-index, and\n"
    "      each file packed and a patch from the release published before it, where they are\n"
    "      smaller, unless --no-patches\n";
constexpr std::string_view SERVE_USAGE =
    "  qlm-devserver serve --keys DIR --root DIR [--port N] [--port-file FILE] [--ticket HEX]\n"
    "                      [--admin] [--misbehave NAME=VALUE]...\n"
    "      serves the releases published into --root, the hub, the sign-in service and the\n"
    "      account pages over HTTPS on 127.0.0.1 until SIGINT or SIGTERM\n"
    "      --port N          0 (the default) lets the system choose\n"
    "      --port-file FILE  receives the port once it listens\n"
    "      --ticket HEX      a ticket accepted besides those the sign-in service issues\n"
    "      --admin           adds the routes that change the misbehaviour while serving\n"
    "      --misbehave       a fault of the release routes, e.g. status=503, hang=1, rate=65536\n";

enum class Command { keys, publish, serve };

struct CommandForm {
    std::string_view name;
    Command command;
    std::string_view usage;
    std::vector<std::string_view> options;  // each followed by its value
    std::vector<std::string_view> flags;    // on their own
};

const std::vector<CommandForm>& commands() {
    static const std::vector<CommandForm> table = {
        {.name = "keys", .command = Command::keys, .usage = KEYS_USAGE, .options = {}, .flags = {}},
        {.name = "publish",
         .command = Command::publish,
         .usage = PUBLISH_USAGE,
         .options = {"--keys", "--out", "--platform", "--game", "--launcher", "--version", "--revision",
                     "--launcher-build"},
         .flags = {"--no-chunk-index", "--no-patches"}},
        {.name = "serve",
         .command = Command::serve,
         .usage = SERVE_USAGE,
         .options = {"--keys", "--root", "--port", "--port-file", "--ticket", "--misbehave"},
         .flags = {"--admin"}},
    };
    return table;
}

void print_usage(std::ostream& out) {
    out << "usage: qlm-devserver COMMAND [OPTION...]   (qlm-devserver COMMAND --help: one command)\n"
        << "The stand-in game server and account backend for development and tests.\n\n"
        << KEYS_USAGE << PUBLISH_USAGE << SERVE_USAGE;
}

int usage_error(const std::string& problem, std::string_view usage) {
    std::cerr << "qlm-devserver: " << problem << "\nusage:\n" << usage;
    return 2;
}

struct Args {
    std::map<std::string, std::string> values;
    std::vector<std::string> misbehave;
    std::vector<std::string> flags;
    std::vector<std::string> positional;
};

bool listed(const std::vector<std::string_view>& names, std::string_view name) {
    return std::ranges::find(names, name) != names.end();
}

// Either the arguments, or the exit status: 0 after --help, 2 after a usage error.
std::variant<Args, int> parse_args(const CommandForm& form, int argc, char** argv, int first) {
    Args args;
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << "usage:\n" << form.usage;
            return 0;
        }
        if (listed(form.flags, arg)) {
            args.flags.push_back(arg);
        } else if (listed(form.options, arg)) {
            if (i + 1 >= argc) return usage_error(arg + " needs a value", form.usage);
            std::string value = argv[++i];
            if (arg == "--misbehave") args.misbehave.push_back(value);
            else args.values[arg.substr(2)] = value;
        } else if (arg.starts_with("-")) {
            return usage_error("unknown option " + arg + " for " + std::string(form.name), form.usage);
        } else {
            args.positional.push_back(arg);
        }
    }
    return args;
}

std::optional<std::string> need(const Args& args, const std::string& name) {
    auto it = args.values.find(name);
    if (it == args.values.end() || it->second.empty()) {
        std::cerr << "qlm-devserver: --" << name << " is required\n";
        return std::nullopt;
    }
    return it->second;
}

std::optional<std::uint64_t> number(const std::string& text) {
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::stoull(text);
}

int run_keys(const Args& args) {
    if (args.positional.size() != 1) return usage_error("keys takes one folder", KEYS_USAGE);
    // The shell script stays the one key generator; this only runs it.
    execl(QLM_DEV_KEYS_SCRIPT, QLM_DEV_KEYS_SCRIPT, args.positional[0].c_str(), static_cast<char*>(nullptr));
    std::perror("qlm-devserver: cannot run dev-keys");
    return 1;
}

bool listed_flag(const Args& args, std::string_view flag) { return std::ranges::find(args.flags, flag) != args.flags.end(); }

int run_publish(const Args& args) {
    if (!args.positional.empty()) return usage_error("unexpected argument " + args.positional[0], PUBLISH_USAGE);
    PublishRequest request;
    auto keys = need(args, "keys"), out = need(args, "out"), platform = need(args, "platform"),
         game = need(args, "game"), launcher = need(args, "launcher"), version = need(args, "version"),
         revision = need(args, "revision"), build = need(args, "launcher-build");
    if (!keys || !out || !platform || !game || !launcher || !version || !revision || !build) {
        std::cerr << "usage:\n" << PUBLISH_USAGE;
        return 2;
    }
    auto revision_number = number(*revision);
    auto build_number = number(*build);
    if (!revision_number || !build_number) {
        std::cerr << "qlm-devserver: --revision and --launcher-build take unsigned numbers\n";
        return 2;
    }
    request = {*keys, *out, *platform, *game, *launcher, *version, *revision_number, *build_number,
               !listed_flag(args, "--no-chunk-index"), !listed_flag(args, "--no-patches")};
    auto manifest = publish_release(request);
    if (!manifest) {
        std::cerr << "qlm-devserver: " << manifest.error() << "\n";
        return 1;
    }
    std::cout << manifest->string() << "\n";
    return 0;
}

std::shared_ptr<Knobs> g_knobs;
httplib::Server* g_server = nullptr;

extern "C" void on_stop_signal(int) {
    // Only async-signal-safe work here: let hanging handlers return and stop listening.
    if (g_knobs) g_knobs->stopping = true;
    if (g_server) g_server->stop();
}

int run_server(const Args& args) {
    if (!args.positional.empty()) return usage_error("unexpected argument " + args.positional[0], SERVE_USAGE);
    auto keys = need(args, "keys"), root = need(args, "root");
    if (!keys || !root) {
        std::cerr << "usage:\n" << SERVE_USAGE;
        return 2;
    }
    int port = 0;
    if (auto it = args.values.find("port"); it != args.values.end()) {
        auto n = number(it->second);
        if (!n || *n > 65535) {
            std::cerr << "qlm-devserver: bad --port\n";
            return 2;
        }
        port = static_cast<int>(*n);
    }
    std::string fixed_ticket = args.values.contains("ticket") ? args.values.at("ticket") : "";

    std::string cert = *keys + "/server.pem", key = *keys + "/server.key";
    httplib::SSLServer server(cert.c_str(), key.c_str());
    if (!server.is_valid()) {
        std::cerr << "qlm-devserver: cannot load " << cert << " and " << key << "\n";
        return 1;
    }
    auto knobs = std::make_shared<Knobs>();
    for (const std::string& setting : args.misbehave) {
        auto eq = setting.find('=');
        if (eq == std::string::npos || !knobs->apply(setting.substr(0, eq), setting.substr(eq + 1))) {
            std::cerr << "qlm-devserver: bad --misbehave " << setting << "\n";
            return 2;
        }
    }

    auto issued = add_account_routes(server, std::filesystem::path(*root) / "state");
    if (!issued) return 1;
    TicketCheck accepts = [fixed_ticket, issued = *issued](std::string_view ticket) {
        return (!fixed_ticket.empty() && ticket == fixed_ticket) || issued(ticket);
    };

    add_release_routes(server, *root, accepts, knobs);
    add_hub_routes(server, *root);
    if (std::ranges::find(args.flags, "--admin") != args.flags.end()) add_admin_routes(server, knobs);

    int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        std::cerr << "qlm-devserver: cannot listen on 127.0.0.1:" << port << "\n";
        return 1;
    }
    if (auto it = args.values.find("port-file"); it != args.values.end()) {
        // Written through a temporary name so a reader never sees a half-written number.
        std::string temporary = it->second + ".tmp";
        {
            std::ofstream out(temporary);
            out << bound << "\n";
            if (!out) {
                std::cerr << "qlm-devserver: cannot write the port file\n";
                return 1;
            }
        }
        std::rename(temporary.c_str(), it->second.c_str());
    }
    std::cout << "qlm-devserver: https://127.0.0.1:" << bound << std::endl;

    g_knobs = knobs;
    g_server = &server;
    std::signal(SIGTERM, on_stop_signal);
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGPIPE, SIG_IGN);
    server.listen_after_bind();
    g_server = nullptr;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        print_usage(std::cerr);
        return 2;
    }
    std::string name = argv[1];
    if (name == "--help" || name == "-h" || name == "help") {
        print_usage(std::cout);
        return 0;
    }
    auto form = std::ranges::find(commands(), name, &CommandForm::name);
    if (form == commands().end()) {
        std::cerr << "qlm-devserver: unknown command " << name << "\n";
        print_usage(std::cerr);
        return 2;
    }
    auto parsed = parse_args(*form, argc, argv, 2);
    if (auto* status = std::get_if<int>(&parsed)) return *status;
    const Args& args = std::get<Args>(parsed);
    switch (form->command) {
    case Command::keys: return run_keys(args);
    case Command::publish: return run_publish(args);
    case Command::serve: return run_server(args);
    }
    return 2;
}
