#include "updates/install.h"

#include "codec/hex.h"
#include "crypto/sha256.h"
#include "platform/env.h"
#include "platform/file_names.h"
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
    return *base / "Quellmoor" / "installed" / platform::path_from_utf8(RELEASE_PLATFORM);
}

std::vector<Release> stored_releases(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return {};
    std::vector<std::string> names;
    for (auto end = std::filesystem::directory_iterator(); it != end; it.increment(ec)) {
        if (ec) break;
        names.push_back(platform::utf8_from_path(it->path().filename()));
    }
    // Byte order, so that "a later entry with an equal revision wins" means the same everywhere.
    std::ranges::sort(names);

    std::vector<Release> releases;
    for (const std::string& name : names) {
        std::filesystem::path path = folder / platform::path_from_utf8(name);
        if (path.extension() != ".json") continue;
        auto info = platform::lstat_file(path);
        if (!info || info->kind != platform::FileKind::Regular || info->size > MAX_MANIFEST_BYTES) continue;
        auto bytes = platform::read_regular_file(path, MAX_MANIFEST_BYTES);
        if (!bytes) continue;
        if (auto release = verify_release_envelope(std::string_view(*bytes))) releases.push_back(std::move(*release));
    }
    return releases;
}

std::optional<Release> find_installed_release(const std::filesystem::path& folder) {
    std::optional<Release> best;
    for (Release& release : stored_releases(folder))
        if (!best || release.revision >= best->revision) best = std::move(release);
    return best;
}

std::string sha256_hex(std::span<const std::byte> bytes) { return codec::hex_encode(crypto::sha256(bytes)); }

std::string sha256_hex(std::string_view bytes) { return codec::hex_encode(crypto::sha256(bytes)); }

namespace {

// True when the open file, read from where it stands to its end, is the artifact.
bool file_matches(const Artifact& artifact, platform::File& file) {
    auto opened = file.info();
    if (!opened || opened->kind != platform::FileKind::Regular || opened->size != artifact.size) return false;
    file.advise_sequential();

    crypto::Sha256 hasher;
    std::vector<std::byte> chunk(kHashChunk);
    std::uint64_t total = 0;
    for (;;) {
        auto n = file.read(chunk);
        if (!n) return false;
        if (*n == 0) break;
        total += *n;
        if (total > artifact.size) return false;
        hasher.update(std::span(chunk.data(), *n));
    }
    if (total != artifact.size) return false;
    return codec::hex_encode(hasher.finish()) == artifact.sha256;
}

}  // namespace

bool artifact_file_matches(const Artifact& artifact, const std::filesystem::path& path) {
    auto info = platform::lstat_file(path);
    if (!info || info->kind != platform::FileKind::Regular) return false;
    if (info->size != artifact.size) return false;
    auto file = platform::File::open_read(path);
    if (!file) return false;
    // The file may have been swapped between the two looks; file_matches looks at what is open.
    return file_matches(artifact, *file);
}

bool artifact_file_matches(const Artifact& artifact, platform::HeldFile& file) {
    if (!file.file().rewind()) return false;
    return file_matches(artifact, file.file());
}

std::filesystem::path temporary_path_for(const std::filesystem::path& target) {
    std::filesystem::path temporary = target;
    temporary.replace_extension(platform::path_from_utf8(std::to_string(platform::process_id()) + "-" + random_hex8() + ".part"));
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
    // Where the system cannot create the file locked, another launcher's clean-up can take it
    // for a leftover between the create and the lock and remove it; a fresh name then follows.
    for (int attempt = 0;; ++attempt) {
        std::filesystem::path temporary = temporary_path_for(target);
        auto file = platform::File::create_new_locked(temporary, mode == FileMode::Executable ? 0755 : 0644);
        if (file && file->is_at(temporary)) return AtomicFile(target, std::move(temporary), std::move(*file));
        if (!file && file.error() != std::errc::resource_unavailable_try_again) return std::unexpected(file.error());
        if (attempt == 2) return std::unexpected(std::make_error_code(std::errc::resource_unavailable_try_again));
    }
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

std::expected<void, std::error_code> AtomicFile::commit() { return commit(nullptr); }

std::expected<void, std::error_code> AtomicFile::commit(const Artifact& artifact) { return commit(&artifact); }

std::expected<void, std::error_code> AtomicFile::commit(const Artifact* artifact) {
    if (!pending_) return std::unexpected(std::make_error_code(std::errc::bad_file_descriptor));
    std::expected<void, std::error_code> result = file_.sync();
    if (result && artifact && !(file_.rewind() && file_matches(*artifact, file_)))
        result = std::unexpected(FILE_CHANGED_ON_DISK);
    // Renamed before the close: the lock that tells a live temporary from a leftover must
    // cover the rename, or another launcher's clean-up removes the file in between.
    if (result) result = platform::rename_replace(temporary_, target_);
    if (!result) {
        discard();
        return result;
    }
    pending_ = false;
    return file_.close();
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

namespace {

constexpr std::string_view kPartSuffix = ".part";

bool is_hex(std::string_view text) {
    return std::ranges::all_of(text, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

bool is_digits(std::string_view text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// "<sha256>.part": the digest of an artifact, as a release may write it.
std::optional<std::string_view> partial_digest_of(std::string_view name) {
    if (!name.ends_with(kPartSuffix)) return std::nullopt;
    std::string_view digest = name.substr(0, name.size() - kPartSuffix.size());
    if (digest.size() != 64 || !is_hex(digest)) return std::nullopt;
    return digest;
}

// "<stem>.<pid>.part" (earlier builds) or "<stem>.<pid>-<8 hex>.part".
bool is_temporary_name(std::string_view name) {
    if (!name.ends_with(kPartSuffix)) return false;
    std::string_view rest = name.substr(0, name.size() - kPartSuffix.size());
    auto dot = rest.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    std::string_view tag = rest.substr(dot + 1);
    auto dash = tag.find('-');
    if (dash == std::string_view::npos) return is_digits(tag);
    std::string_view random = tag.substr(dash + 1);
    return is_digits(tag.substr(0, dash)) && random.size() == 8 && is_hex(random);
}

// Removes `path` when it is a regular file that nobody holds.
void remove_if_unheld(const std::filesystem::path& path) {
    // The open itself refuses a link and never blocks, and on Windows it fails on a file that
    // its writer holds: no look at the file comes first, since even a handle that only reads
    // its attributes would make the writer's rename of it fail for as long as it is open.
    auto file = platform::File::open_read(path);
    if (!file) return;
    auto opened = file->info();
    if (!opened || opened->kind != platform::FileKind::Regular) return;
    if (!file->try_lock_exclusive() || !file->is_at(path)) return;
    (void)platform::remove_file(path);
}

}  // namespace

std::filesystem::path partial_path_for(const std::filesystem::path& folder, const Artifact& artifact) {
    return folder / platform::path_from_utf8(artifact.sha256 + std::string(kPartSuffix));
}

PartialFile::PartialFile(std::filesystem::path path, platform::File file, std::uint64_t size)
    : path_(std::move(path)), file_(std::move(file)), size_(size), flushed_(size) {}

std::expected<std::optional<PartialFile>, std::error_code> PartialFile::open(const std::filesystem::path& folder,
                                                                             const Artifact& artifact) {
    std::filesystem::path path = partial_path_for(folder, artifact);
    // The last holder may rename or remove the file between our open and our lock: the lock
    // is then on a file that no longer has the name, and the name is opened again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        auto file = platform::File::open_or_create(path, 0755);
        if (!file) return std::unexpected(file.error());
        if (!file->try_lock_exclusive()) return std::optional<PartialFile>();
        if (!file->is_at(path)) continue;
        auto info = file->info();
        if (!info) return std::unexpected(info.error());
        if (info->kind != platform::FileKind::Regular) return std::unexpected(std::make_error_code(std::errc::invalid_argument));
        return std::optional<PartialFile>(PartialFile(std::move(path), std::move(*file), info->size));
    }
    return std::optional<PartialFile>();
}

std::expected<void, std::error_code> PartialFile::hash_into(crypto::Sha256& hasher) {
    // Earlier writes may have left the position anywhere; reading to the end leaves it there.
    if (auto rewound = file_.rewind(); !rewound) return rewound;
    std::vector<std::byte> chunk(kHashChunk);
    std::uint64_t done = 0;
    while (done < size_) {
        std::size_t ask = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size_ - done));
        auto n = file_.read(std::span(chunk.data(), ask));
        if (!n) return std::unexpected(n.error());
        if (*n == 0) return std::unexpected(std::make_error_code(std::errc::io_error));
        hasher.update(std::span(chunk.data(), *n));
        done += *n;
    }
    return {};
}

std::expected<void, std::error_code> PartialFile::write(std::span<const std::byte> bytes) {
    auto written = file_.write_all(bytes);
    if (!written) return written;
    size_ += bytes.size();
    if (size_ - flushed_ >= kWritebackStep) {
        file_.start_writeback(flushed_, size_ - flushed_);
        flushed_ = size_;
    }
    return written;
}

std::expected<void, std::error_code> PartialFile::rewind() { return file_.rewind(); }

std::expected<std::size_t, std::error_code> PartialFile::read(std::span<std::byte> out) { return file_.read(out); }

std::expected<void, std::error_code> PartialFile::cut_to(std::uint64_t size) {
    auto cut = file_.resize(size);
    if (cut) size_ = size;
    flushed_ = std::min(flushed_, size_);
    return cut;
}

std::expected<void, std::error_code> PartialFile::commit(const std::filesystem::path& target, const Artifact& artifact) {
    std::expected<void, std::error_code> result = file_.sync();
    // What was hashed on the way in is what arrived, not what the disk holds now: whatever
    // changed the file after its writes must not reach the final name.
    if (result && !(file_.rewind() && file_matches(artifact, file_))) result = std::unexpected(FILE_CHANGED_ON_DISK);
    // Renamed while still locked, so nobody can take the name's file for a free partial file.
    if (result) result = platform::rename_replace(path_, target);
    auto closed = file_.close();
    if (result && !closed) result = closed;
    return result;
}

void PartialFile::remove() {
    (void)platform::remove_file(path_);
    (void)file_.close();
}

namespace {

// True when `digest` names a file the update to `current` downloads.
bool belongs_to(const Release& current, std::string_view digest) {
    std::vector<const Artifact*> files{&current.game, &current.launcher};
    for (const auto& patch : {&current.game_patch, &current.launcher_patch})
        if (*patch) files.push_back(&(*patch)->file);
    for (const auto& packed : {&current.game_packed, &current.launcher_packed})
        if (*packed) files.push_back(&**packed);
    return std::any_of(files.begin(), files.end(), [&](const Artifact* file) { return file->sha256 == digest; });
}

}  // namespace

void remove_stale_files(const std::filesystem::path& folder, const Release& current) {
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec) return;
    std::vector<std::string> names;
    for (auto end = std::filesystem::directory_iterator(); it != end; it.increment(ec)) {
        if (ec) break;
        names.push_back(platform::utf8_from_path(it->path().filename()));
    }
    for (const std::string& name : names) {
        if (auto digest = partial_digest_of(name)) {
            if (belongs_to(current, *digest)) continue;
            remove_if_unheld(folder / platform::path_from_utf8(name));
        } else if (is_temporary_name(name)) {
            remove_if_unheld(folder / platform::path_from_utf8(name));
        }
    }
}

}  // namespace qlm::updates
