// The stand-in game server's hub endpoints on loopback TLS, with a temporary root folder
// whose answer files the test rewrites between requests.
#pragma once

#include "build_settings.h"
#include "devserver/hub_routes.h"

#include <httplib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>

namespace qlm::testing {

class HubStandIn {
public:
    HubStandIn() : server_(cert_file("server.pem").c_str(), cert_file("server.key").c_str()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "qlm-hub-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
        root_ = pattern;
        std::filesystem::create_directories(root_ / devserver::HUB_FOLDER);
        if (!server_.is_valid()) throw std::runtime_error("TLS server did not start");
        devserver::add_hub_routes(server_, root_);
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("bind");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    HubStandIn(const HubStandIn&) = delete;
    HubStandIn& operator=(const HubStandIn&) = delete;
    ~HubStandIn() {
        server_.stop();
        thread_.join();
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    std::string url() const { return "https://127.0.0.1:" + std::to_string(port_); }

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
    static std::string ca_pem() { return read(cert_file("ca.pem")); }

    // A CA that did not: a fresh self-signed certificate made once per test program.
    static std::string other_ca_pem() {
        static const std::string pem = [] {
            auto dir = std::filesystem::temp_directory_path() / ("qlm-other-ca-" + std::to_string(::getpid()));
            std::filesystem::create_directories(dir);
            std::string command = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes "
                                  "-subj /CN=Other -days 2 -keyout '" + (dir / "key.pem").string() +
                                  "' -out '" + (dir / "ca.pem").string() + "' 2>/dev/null";
            if (std::system(command.c_str()) != 0) throw std::runtime_error("openssl req failed");
            std::string text = read(dir / "ca.pem");
            std::filesystem::remove_all(dir);
            return text;
        }();
        return pem;
    }

private:
    static std::filesystem::path cert_file(const char* name) {
        return std::filesystem::path(std::string(build::DEV_KEYS_DIR)) / name;
    }
    static std::string read(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::filesystem::path folder() const { return root_ / devserver::HUB_FOLDER; }
    void write(const std::string& file, const std::string& content) {
        // Written beside and renamed, so a request never sees half a file.
        auto temp = folder() / (file + ".tmp");
        std::ofstream(temp, std::ios::binary | std::ios::trunc) << content;
        std::filesystem::rename(temp, folder() / file);
    }

    httplib::SSLServer server_;
    std::filesystem::path root_;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace qlm::testing
