// The real stand-in game server (qlm-devserver as a child process) seen from the hub: its
// answer files under <root>/hub, rewritten between requests, and its request log.
#pragma once

#include "support/devserver.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

namespace qlm::testing {

class HubStandIn {
public:
    HubStandIn() : server_(start()) { std::filesystem::create_directories(folder()); }

    std::string url() const { return server_.base_url(); }

    // The body served for GET /<name> from now on.
    void set_answer(const std::string& name, const std::string& body) { write(name + ".json", body); }
    void clear_answer(const std::string& name) { std::filesystem::remove(folder() / (name + ".json")); }
    // The HTTP status served for GET /<name> from now on.
    void set_code(const std::string& name, int code) { write(name + ".code", std::to_string(code)); }
    void clear_code(const std::string& name) { std::filesystem::remove(folder() / (name + ".code")); }

    // How many times GET /<name> has been asked for.
    int requests(const std::string& name) const {
        std::ifstream log(folder() / "requests.log");
        int count = 0;
        for (std::string line; std::getline(log, line);) count += line == name;
        return count;
    }

    // The CA that signed the server's certificate.
    static std::string ca_pem() { return test::read_text(test::dev_keys_dir() / "ca.pem"); }

    // A CA that did not: an unrelated key set made once per test program.
    static std::string other_ca_pem() {
        static const std::string pem = [] {
            test::TempDir keys;
            if (!test::make_key_set(keys.path())) throw std::runtime_error("dev-keys failed");
            return test::read_text(keys.path() / "ca.pem");
        }();
        return pem;
    }

private:
    static test::DevServer start() {
        auto server = test::DevServer::start();
        if (!server) throw std::runtime_error(server.error());
        return std::move(*server);
    }
    std::filesystem::path folder() const { return server_.root() / "hub"; }
    void write(const std::string& file, const std::string& content) {
        // Written beside and renamed, so a request never sees half a file.
        auto temp = folder() / (file + ".tmp");
        std::ofstream(temp, std::ios::binary | std::ios::trunc) << content;
        std::filesystem::rename(temp, folder() / file);
    }

    test::DevServer server_;
};

}  // namespace qlm::testing
