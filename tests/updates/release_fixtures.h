// Release texts for the tests: a valid release with any field replaced by raw JSON.
#pragma once

#include "updates/install.h"
#include "updates/release.h"

#include <map>
#include <string>

namespace qlm::updates::fixtures {

inline std::string digest_of(std::string_view bytes) { return sha256_hex(bytes); }

inline const std::string kGameDigest = std::string(64, 'a');
inline const std::string kLauncherDigest = std::string(64, 'b');

// `{"version":...}` with each field's raw JSON; an empty value leaves the field out.
inline std::string release_text(std::map<std::string, std::string> overrides = {}) {
    std::vector<std::pair<std::string, std::string>> fields = {
        {"version", "\"1.2.3\""},
        {"platform", "\"" + std::string(RELEASE_PLATFORM) + "\""},
        {"revision", "7"},
        {"launcher_build", "16"},
        {"game", "{\"sha256\":\"" + kGameDigest + "\",\"size\":100}"},
        {"launcher", "{\"sha256\":\"" + kLauncherDigest + "\",\"size\":200}"},
    };
    for (auto& [name, value] : fields)
        if (auto it = overrides.find(name); it != overrides.end()) {
            value = it->second;
            overrides.erase(it);
        }
    for (auto& [name, value] : overrides) fields.emplace_back(name, value);
    std::string text = "{";
    for (const auto& [name, value] : fields) {
        if (value.empty()) continue;
        if (text.size() > 1) text += ",";
        text += "\"" + name + "\":" + value;
    }
    return text + "}";
}

inline std::string artifact_json(std::string_view sha, std::uint64_t size) {
    return "{\"sha256\":\"" + std::string(sha) + "\",\"size\":" + std::to_string(size) + "}";
}

}  // namespace qlm::updates::fixtures
