// Install folder: content-named executables and revision-named manifests, the checks that
// tie a file to a release, and writes that never leave a half-written file under a final name.
#pragma once

#include "common/artifact.h"
#include "common/message.h"
#include "crypto/sha256.h"
#include "platform/files.h"
#include "updates/release.h"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace qlm::updates {

inline constexpr std::string_view CHECK_PERMISSIONS = "Check permissions and free space.";

// What a commit gives when the bytes on the disk are not the ones that were written and
// hashed: someone changed the file in between.
inline const std::error_code FILE_CHANGED_ON_DISK = std::make_error_code(std::errc::illegal_byte_sequence);

// Per-user folder of this platform's installed releases ("LOCALAPPDATA", then the XDG data
// folder, then ~/.local/share; + Quellmoor/installed/<platform>); creates nothing.
std::expected<std::filesystem::path, Message> install_dir();

// Every manifest stored in `folder` that verifies, in the byte order of the file names:
// regular files named "*.json" of at most MAX_MANIFEST_BYTES; unreadable ones count as absent.
std::vector<Release> stored_releases(const std::filesystem::path& folder);

// Best verified manifest stored in `folder` (greatest revision, the later name of equals),
// or none; unreadable entries count as absent.
std::optional<Release> find_installed_release(const std::filesystem::path& folder);

// 64 lower-case hex digits of the bytes' SHA-256.
std::string sha256_hex(std::span<const std::byte> bytes);
std::string sha256_hex(std::string_view bytes);

// True when the file has exactly the artifact's size and its digest text equals the
// artifact's `sha256` byte for byte; a file of the wrong length is not read.
bool artifact_file_matches(const Artifact& artifact, const std::filesystem::path& path);
// The same check through a held file, read from its start to its end.
bool artifact_file_matches(const Artifact& artifact, platform::HeldFile& file);

// The temporary name used while writing `target`: extension replaced by
// "<pid>-<random hex>.part" (or that appended after a "." when there is no extension).
// Its writer holds a lock on it for as long as it exists, which is how a leftover of a
// dead process is told from a file being written.
std::filesystem::path temporary_path_for(const std::filesystem::path& target);

// File mode: executables get 0755 (Linux cannot start them otherwise), data 0644.
enum class FileMode { Data, Executable };

// Writes `bytes` to a create-new temporary file, flushes it to disk and renames it over
// `target`; on failure the temporary file is removed and the first error returned.
std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           std::span<const std::byte> bytes,
                                                           FileMode mode = FileMode::Data);
std::expected<void, std::error_code> write_file_atomically(const std::filesystem::path& target,
                                                           std::string_view bytes, FileMode mode = FileMode::Data);

// A temporary file being written for `target`; the target name appears only on commit.
// Dropping it uncommitted removes the temporary file.
class AtomicFile {
public:
    // Creates the temporary file (create-new) beside `target`.
    static std::expected<AtomicFile, std::error_code> create(const std::filesystem::path& target,
                                                             FileMode mode = FileMode::Data);
    AtomicFile(AtomicFile&&) noexcept;
    AtomicFile& operator=(AtomicFile&&) = delete;
    ~AtomicFile();

    // Appends bytes.
    std::expected<void, std::error_code> write(std::span<const std::byte> bytes);
    // Flushes to disk, renames over the target while still open and locked, then closes:
    // another launcher's clean-up never sees the file unlocked under its temporary name.
    std::expected<void, std::error_code> commit();
    // The same, once the flushed file read back from the disk is `artifact`; otherwise it
    // fails with FILE_CHANGED_ON_DISK and the temporary file is removed.
    std::expected<void, std::error_code> commit(const Artifact& artifact);

    const std::filesystem::path& temporary() const { return temporary_; }

private:
    AtomicFile(std::filesystem::path target, std::filesystem::path temporary, platform::File file);
    std::expected<void, std::error_code> commit(const Artifact* artifact);
    void discard();

    std::filesystem::path target_;
    std::filesystem::path temporary_;
    platform::File file_;
    std::uint64_t written_ = 0;
    std::uint64_t flushed_ = 0;  // bytes handed to the disk's writeback so far
    bool pending_ = true;  // the temporary file exists and is ours to remove
};

// What an interrupted download of `artifact` received so far, kept in `folder` under the
// artifact's digest ("<sha256>.part") so that only the same artifact continues it. Its
// holder keeps an exclusive lock on it: two launchers never write one partial file.
class PartialFile {
public:
    // Opens or creates the partial file and locks it; nothing when another launcher holds it.
    static std::expected<std::optional<PartialFile>, std::error_code> open(const std::filesystem::path& folder,
                                                                           const Artifact& artifact);
    PartialFile(PartialFile&&) noexcept = default;
    PartialFile& operator=(PartialFile&&) = delete;

    // Bytes held.
    std::uint64_t size() const { return size_; }
    const std::filesystem::path& path() const { return path_; }

    // Feeds the held bytes to `hasher`, first to last; writes then append after them.
    std::expected<void, std::error_code> hash_into(crypto::Sha256& hasher);
    // Appends bytes.
    std::expected<void, std::error_code> write(std::span<const std::byte> bytes);
    // Reads the held bytes in turn from the first: after rewind(), read() gives up to
    // out.size() bytes at a time, 0 at the end, where later writes then append.
    std::expected<void, std::error_code> rewind();
    std::expected<std::size_t, std::error_code> read(std::span<std::byte> out);
    // Keeps only the first `size` bytes (0 starts over).
    std::expected<void, std::error_code> cut_to(std::uint64_t size);
    // Flushes to disk, reads the file back from the disk and, when that is `artifact`,
    // renames it over `target` while still locked; otherwise fails with FILE_CHANGED_ON_DISK.
    // The partial file is closed afterwards either way.
    std::expected<void, std::error_code> commit(const std::filesystem::path& target, const Artifact& artifact);
    // Deletes the partial file.
    void remove();

private:
    PartialFile(std::filesystem::path path, platform::File file, std::uint64_t size);

    std::filesystem::path path_;
    platform::File file_;
    std::uint64_t size_ = 0;
    std::uint64_t flushed_ = 0;  // bytes handed to the disk's writeback so far
};

// The partial file's name for `artifact` in `folder`.
std::filesystem::path partial_path_for(const std::filesystem::path& folder, const Artifact& artifact);

// Removes what interrupted work left in the install folder: temporary files whose writer
// is gone, and partial files whose writer is gone and that belong to no artifact of
// `current` (a partial file of `current`, its patches and packed files included, stays, to
// be resumed). A file some running
// launcher still holds is never touched.
void remove_stale_files(const std::filesystem::path& folder, const Release& current);

}  // namespace qlm::updates
