// qlm-devserver: the stand-in game server for development and tests.
//
//   qlm-devserver keys DIR
//   qlm-devserver publish --keys DIR --out DIR --platform P --game FILE --launcher FILE
//                         --version V --revision N --launcher-build N
//   qlm-devserver serve --keys DIR --root DIR [--port N] [--port-file FILE] [--ticket HEX]
//                       [--admin] [--misbehave name=value]...
//
// serve listens on 127.0.0.1 only, over HTTPS with DIR/server.pem; every route family of
// the stand-in registers itself in run_server below, one line each.
#include "account_routes.h"
#include "hub_routes.h"
#include "publish.h"
#include "release_routes.h"

#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace qlm::devserver;

struct Args {
    std::map<std::string, std::string> values;
    std::vector<std::string> misbehave;
    bool admin = false;
    std::vector<std::string> positional;
};

std::optional<Args> parse_args(int argc, char** argv, int first) {
    Args args;
    for (int i = first; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--admin") {
            args.admin = true;
        } else if (arg.starts_with("--")) {
            if (i + 1 >= argc) {
                std::cerr << "qlm-devserver: " << arg << " needs a value\n";
                return std::nullopt;
            }
            std::string value = argv[++i];
            if (arg == "--misbehave") args.misbehave.push_back(value);
            else args.values[arg.substr(2)] = value;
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
    if (args.positional.size() != 1) {
        std::cerr << "usage: qlm-devserver keys DIR\n";
        return 2;
    }
    // The shell script stays the one key generator; this only runs it.
    execl(QLM_DEV_KEYS_SCRIPT, QLM_DEV_KEYS_SCRIPT, args.positional[0].c_str(), static_cast<char*>(nullptr));
    std::perror("qlm-devserver: cannot run dev-keys");
    return 1;
}

int run_publish(const Args& args) {
    PublishRequest request;
    auto keys = need(args, "keys"), out = need(args, "out"), platform = need(args, "platform"),
         game = need(args, "game"), launcher = need(args, "launcher"), version = need(args, "version"),
         revision = need(args, "revision"), build = need(args, "launcher-build");
    if (!keys || !out || !platform || !game || !launcher || !version || !revision || !build) return 2;
    auto revision_number = number(*revision);
    auto build_number = number(*build);
    if (!revision_number || !build_number) {
        std::cerr << "qlm-devserver: --revision and --launcher-build take unsigned numbers\n";
        return 2;
    }
    request = {*keys, *out, *platform, *game, *launcher, *version, *revision_number, *build_number};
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
    auto keys = need(args, "keys"), root = need(args, "root");
    if (!keys || !root) return 2;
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
    if (args.admin) add_admin_routes(server, knobs);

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
        std::cerr << "usage: qlm-devserver keys|publish|serve ...\n";
        return 2;
    }
    std::string command = argv[1];
    auto args = parse_args(argc, argv, 2);
    if (!args) return 2;
    if (command == "keys") return run_keys(*args);
    if (command == "publish") return run_publish(*args);
    if (command == "serve") return run_server(*args);
    std::cerr << "qlm-devserver: unknown command " << command << "\n";
    return 2;
}
