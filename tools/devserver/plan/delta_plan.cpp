// qlm-delta-plan: what a launcher holding the old files would fetch to install the new
// one through its chunk index, by the launcher's own cutter, index writer and planner.
// For benchmarks: one JSON line on stdout. With --patches also the patch from the first
// old file and the packed new file, each applied once to check it makes the new file.
#include "updates/chunk_index.h"
#include "updates/delta.h"
#include "updates/patch.h"

#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr const char* kUsage =
    "usage: qlm-delta-plan --old FILE [--old FILE...] --new FILE [--patches]\n"
    "Prints {\"index_bytes\":N,\"fetched_bytes\":N,\"requests\":N,\"plan_cpu_seconds\":X}: the bytes and\n"
    "requests of updating to the new file (index included) and the CPU time of planning it.\n"
    "--patches adds \"patch_bytes\" (the patch from the first old file; packed when it is empty),\n"
    "\"packed_bytes\" and the\n"
    "CPU seconds of making them (\"patch_cpu_seconds\", \"packed_cpu_seconds\").\n";

std::string read_all(const std::filesystem::path& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ok = in.good() || in.eof();
    return bytes;
}

std::span<const std::byte> as_bytes(const std::string& s) { return std::as_bytes(std::span(s.data(), s.size())); }

// The file the patch makes from `base`, or nothing when it does not apply.
std::optional<std::string> applied(const std::string& patch, const std::string& base, std::uint64_t size) {
    std::size_t at = 0;
    std::string out;
    qlm::updates::PatchIo io{
        .read_patch = [&](std::span<std::byte> buffer) -> std::optional<std::size_t> {
            std::size_t n = std::min(buffer.size(), patch.size() - at);
            std::memcpy(buffer.data(), patch.data() + at, n);
            at += n;
            return n;
        },
        .read_base = [&](std::uint64_t offset, std::span<std::byte> buffer) {
            if (offset + buffer.size() > base.size()) return false;
            std::memcpy(buffer.data(), base.data() + offset, buffer.size());
            return true;
        },
        .write = [&](std::span<const std::byte> bytes) {
            out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
            return true;
        },
        .target_size = size,
        .base_size = base.size(),
    };
    if (!qlm::updates::apply_patch(io)) return std::nullopt;
    return out;
}

int usage_error() {
    std::cerr << kUsage;
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::filesystem::path> old_files;
    std::optional<std::filesystem::path> new_file;
    bool patches = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--help") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--patches") {
            patches = true;
            continue;
        }
        if ((arg == "--old" || arg == "--new") && i + 1 < argc) {
            if (arg == "--old") old_files.emplace_back(argv[++i]);
            else if (new_file) return usage_error();
            else new_file.emplace(argv[++i]);
            continue;
        }
        return usage_error();
    }
    if (!new_file || old_files.empty()) return usage_error();

    std::ifstream in(*new_file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        std::cerr << "qlm-delta-plan: cannot read " << new_file->string() << "\n";
        return 1;
    }
    if (bytes.empty()) {
        std::cerr << "qlm-delta-plan: " << new_file->string() << " is empty\n";
        return 1;
    }
    const std::string written = qlm::updates::write_chunk_index(
        qlm::updates::build_chunk_index(std::as_bytes(std::span(bytes.data(), bytes.size()))));

    // What the launcher does: read the index, cut its own files, plan.
    std::clock_t start = std::clock();
    auto index = qlm::updates::read_chunk_index(written);
    // Benchmark pairs may be a little over what a release may hold; plan them all the same.
    const bool over_limit = !index && index.error() == qlm::updates::IndexFault::size_out_of_range;
    if (over_limit) index = qlm::updates::build_chunk_index(std::as_bytes(std::span(bytes.data(), bytes.size())));
    if (!index) {
        std::cerr << "qlm-delta-plan: the written index does not read: " << qlm::updates::describe(index.error()) << "\n";
        return 1;
    }
    std::vector<std::vector<qlm::updates::CutPiece>> cuts;
    for (const auto& path : old_files) {
        auto pieces = qlm::updates::cut_file(path);
        if (!pieces) {
            std::cerr << "qlm-delta-plan: cannot read " << path.string() << "\n";
            return 1;
        }
        cuts.push_back(std::move(*pieces));
    }
    auto plan = qlm::updates::plan_delta(*index, cuts);
    double cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
    // Requests for several ranges are answered as multipart/byteranges; its framing is
    // counted as nginx (and the stand-in) send it: a 20-character boundary and two header
    // lines a part, and the closing delimiter.
    std::size_t requests = 1;  // the index
    std::uint64_t framing = 0;
    const std::string total = "/" + std::to_string(index->size);
    for (std::size_t at = 0; at < plan.fetches.size(); ++requests) {
        std::size_t count = qlm::updates::range_request(std::span(plan.fetches).subspan(at)).count;
        if (count > 1) {
            for (std::size_t k = at; k < at + count; ++k) {
                const auto& range = plan.fetches[k];
                framing += std::string_view("\r\n--\r\nContent-Type: application/octet-stream\r\nContent-Range: bytes -\r\n\r\n").size() +
                           20 + std::to_string(range.first).size() + std::to_string(range.end - 1).size() + total.size();
            }
            framing += std::string_view("\r\n----\r\n").size() + 20;
        }
        at += count;
    }

    std::cout << "{\"index_bytes\":" << written.size() << ",\"fetched_bytes\":" << written.size() + plan.fetched_bytes + framing
              << ",\"requests\":" << requests << ",\"plan_cpu_seconds\":" << cpu
              << (over_limit ? ",\"over_max_artifact_size\":true" : "");
    if (patches) {
        bool ok = true;
        const std::string base = read_all(old_files.front(), ok);
        if (!ok) {
            std::cerr << "qlm-delta-plan: cannot read " << old_files.front().string() << "\n";
            return 1;
        }
        start = std::clock();
        const std::string patch = qlm::updates::build_patch(as_bytes(bytes), as_bytes(base));
        const double patch_cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        start = std::clock();
        const std::string packed = qlm::updates::build_patch(as_bytes(bytes), {});
        const double packed_cpu = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
        if (applied(patch, base, bytes.size()) != bytes || applied(packed, {}, bytes.size()) != bytes) {
            std::cerr << "qlm-delta-plan: a patch does not make the new file\n";
            return 1;
        }
        std::cout << ",\"patch_bytes\":" << patch.size() << ",\"packed_bytes\":" << packed.size()
                  << ",\"patch_cpu_seconds\":" << patch_cpu << ",\"packed_cpu_seconds\":" << packed_cpu;
    }
    std::cout << "}\n";
    return 0;
}
