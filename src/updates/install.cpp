#include "updates/install.h"

#include "codec/hex.h"
#include "crypto/sha256.h"
#include "platform/env.h"
#include "platform/files.h"
#include "platform/random.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <vector>

namespace qlm::updates {

namespace {

// Large enough that the read calls cost nothing next to the hashing.
constexpr std::size_t kHashChunk = 1 << 20;

// A large file is handed to the disk in steps of this size while it is still being
// written, so the flush at the end does not wait for all of it at once.
constexpr std::uint64_t kWritebackStep = 2 << 20;

std::string random_hex8() {
    std::array<std::byte, 4> bytes{};
    if (!platform::random_bytes(bytes)) {
        // Uniqueness only matters against a leftover of an earlier process; the clock and
        // a counter still differ between runs when the random source is unavailable.
        static std::atomic<std::uint32_t> counter{0};
        auto mix = static_cast<std::uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                   (counter.fetch_add(1) * 0x9E3779B9u);
        for (int i = 0; i < 4; ++i) bytes[i] = std::byte(mix >> (8 * i));
    }
    return codec::hex_encode(bytes);
}

}  // namespace

std::expected<std::filesystem::path, Message> install_dir() {
    auto base = platform::local_data_folder();
    if (!base) return std::unexpected(Message(CHECK_PERMISSIONS));
    return *base / "Quellmoor" / "installed" / std::string(RELEASE_PLATFORM);
}

std::optional<Release> find_installed_release(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return std::nullopt;
    std::vector<std::string> names;
    for (auto end = std::filesystem::directory_iterator(); it != end; it.increment(ec)) {
        if (ec) break;
        names.push_back(it->path().filename().string());
    }
    // Byte order, so that "a later entry with an equal revision wins" means the same everywhere.
    std::ranges::sort(names);

    std::optional<Release> best;
    for (const std::string& name : names) {
        std::filesystem::path path = folder / name;
        if (path.extension() != ".json") continue;
        auto info = platform::lstat_file(path);
        if (!info || info->kind != platform::FileKind::Regular || info->size > MAX_MANIFEST_BYTES) continue;
        auto bytes = platform::read_regular_file(path, MAX_MANIFEST_BYTES);
        if (!bytes) continue;
        auto release = verify_release_envelope(std::string_view(*bytes));
        if (!release) continue;
        if (!best || release->revision >= best->revision) best = std::move(*release);
    }
    return best;
}

std::string sha256_hex(std::span<const std::byte> bytes) { return codec::hex_encode(crypto::sha256(bytes)); }

std::string sha256_hex(std::string_view bytes) { return codec::hex_encode(crypto::sha256(bytes)); }

bool artifact_file_matches(const Artifact& artifact, const std::filesystem::path& path) {
    auto info = platform::lstat_file(path);
    if (!info || info->kind != platform::FileKind::Regular) return false;
    if (info->size != artifact.size) return false;
    auto file = platform::File::open_read(path);
    if (!file) return false;
    // The file may have been swapped between the two looks.
    auto opened = file->info();
    if (!opened || opened->kind != platform::FileKind::Regular || opened->size != artifact.size) return false;
    file->advise_sequential();

    crypto::Sha256 hasher;
    std::vector<std::byte> chunk(kHashChunk);
    std::uint64_t total = 0;
    for (;;) {
        auto n = file->read(chunk);
        if (!n) return false;
        if (*n == 0) break;
        total += *n;
        if (total > artifact.size) return false;
        hasher.update(std::span(chunk.data(), *n));
    }
    if (total != artifact.size) return false;
    return codec::hex_encode(hasher.finish()) == artifact.sha256;
}

std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
    std::filesystem::path temporary = target;
    temporary.replace_extension(std::to_string(platform::process_id()) + "-" + random_hex8() + ".part");
    return temporary;
}

AtomicFile::AtomicFile(std::filesystem::path target, std::filesystem::path temporary, platform::File file)
    : target_(std::move(target)), temporary_(std::move(temporary)), file_(std::move(file)) {}

AtomicFile::AtomicFile(AtomicFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)),
      file_(std::move(other.file_)),
      written_(other.written_),
      flushed_(other.flushed_),
      pending_(other.pending_) {
    other.pending_ = false;
}

AtomicFile::~AtomicFile() { discard(); }

void AtomicFile::discard() {
    if (!pending_) return;
    pending_ = false;
    (void)file_.close();
    (void)platform::remove_file(temporary_);
}

std::expected<AtomicFile, std::error_code> AtomicFile::create(const std::filesystem::path& target, FileMode mode) {
    std::filesystem::path temporary = temporary_path_for(target);
    auto file = platform::File::create_new(temporary, mode == FileMode::Executable ? 0755 : 0644);
    if (!file) return std::unexpected(file.error());
    return AtomicFile(target, std::move(temporary), std::move(*file));
}

std::expected<void, std::error_code> AtomicFile::write(std::span<const std::byte> bytes) {
    auto written = file_.write_all(bytes);
    if (!written) {
        discard();
        return written;
    }
    written_ += bytes.size();
    if (written_ - flushed_ >= kWritebackStep) {
        file_.start_writeback(flushed_, written_ - flushed_);
        flushed_ = written_;
    }
    return written;
}

std::expected<void, std::error_code> AtomicFile::commit() {
    if (!pending_) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
    std::expected<void, std::error_code> result = file_.sync();
    if (result) result = file_.close();
    if (result) result = platform::rename_replace(temporary_, target_);
    if (!result) {
        discard();
        return result;
    }
    pending_ = false;
    return {};
}

std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           std::span<const std::byte> bytes, FileMode mode) {
    auto file = AtomicFile::create(target, mode);
    if (!file) return std::unexpected(file.error());
    if (auto written = file->write(bytes); !written) return written;
    return file->commit();
}

std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           std::string_view bytes, FileMode mode) {
    return write_file_atomically(target, std::as_bytes(std::span(bytes.data(), bytes.size())), mode);
}

}  // namespace qlm::updates
