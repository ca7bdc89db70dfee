// Files the way the install folder needs them: create-new, flush to disk, rename with
// replace, metadata without following links, and bounded reads of regular files only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <system_error>
#include <utility>

namespace qlm::platform {

namespace detail {
struct FileAccess;  // how a backend's other files reach the handle inside a File
}

enum class FileKind { Regular, Directory, Symlink, Other };

// What opening a path does when its last component is a symbolic link. Files that trust
// follows (the install folder's) refuse one; a file the player may link elsewhere follows it.
enum class FinalLink { refuse, follow };

struct FileInfo {
    FileKind kind = FileKind::Other;
    std::uint64_t size = 0;
};

// Metadata of `path` itself (a symbolic link is reported as one, not followed).
std::expected<FileInfo, std::error_code> lstat_file(const std::filesystem::path& path);

// Metadata of what `path` names, links followed.
std::expected<FileInfo, std::error_code> stat_file(const std::filesystem::path& path);

// An open file, closed on destruction; never inherited by programs this one starts.
class File {
public:
    File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    ~File();

    // Creates `path`, failing when anything already has that name; `mode` as for chmod.
    static std::expected<File, std::error_code> create_new(const std::filesystem::path& path, unsigned mode);
    // Creates `path` like create_new, already holding the exclusive lock of try_lock_exclusive,
    // so that no other process can find the file under its name unlocked. Where the system
    // cannot create a file without a name (Linux on a file system without O_TMPFILE) the lock
    // follows the create, and when another process took the file in that moment the create
    // fails with EAGAIN.
    static std::expected<File, std::error_code> create_new_locked(const std::filesystem::path& path, unsigned mode);
    // Opens an existing file for reading without blocking on a FIFO or device (the caller
    // checks the kind). A symbolic link as the last component fails with ELOOP unless
    // `final_link` follows it; a dangling link followed fails with ENOENT.
    static std::expected<File, std::error_code> open_read(const std::filesystem::path& path,
                                                          FinalLink final_link = FinalLink::refuse);

    // Opens `path` for reading and writing, creating it when missing, and gives it `mode`;
    // never truncates. A symbolic link as the last component fails with ELOOP.
    static std::expected<File, std::error_code> open_or_create(const std::filesystem::path& path, unsigned mode);

    bool is_open() const;

    // Metadata of the open file.
    std::expected<FileInfo, std::error_code> info() const;
    // Reads up to out.size() bytes; 0 at the end of the file.
    std::expected<std::size_t, std::error_code> read(std::span<std::byte> out);
    // Writes every byte (retrying short writes).
    std::expected<void, std::error_code> write_all(std::span<const std::byte> bytes);
    // Tells the system the whole file will be read once from start to end, so that it
    // reads further ahead and keeps less behind; a hint, failures are ignored.
    void advise_sequential();
    // Starts writing the given range to the disk without waiting, so that a later sync
    // has less left to wait for; a hint, failures are ignored.
    void start_writeback(std::uint64_t offset, std::uint64_t length);
    // Flushes data and metadata to the disk.
    std::expected<void, std::error_code> sync();
    // Closes now and reports the error of close.
    std::expected<void, std::error_code> close();

    // Takes an exclusive lock on the whole file without waiting; false when another open
    // file (of this or another process) holds one. The lock lasts until the file is closed
    // and ends with the process however it ends.
    bool try_lock_exclusive();
    // True when `path` (its last component not followed) names this very file, so that a
    // file locked after a rename or removal by its previous holder is known as stale.
    bool is_at(const std::filesystem::path& path) const;
    // Cuts or extends the file to `size` bytes and moves the position to its end.
    std::expected<void, std::error_code> resize(std::uint64_t size);
    // Moves the position back to the first byte, so the file can be read again from its start.
    std::expected<void, std::error_code> rewind();

private:
    friend struct detail::FileAccess;
    friend class HeldFile;
    struct Native;  // the system's handle, defined by the backend
    explicit File(std::unique_ptr<Native> native);
    std::unique_ptr<Native> native_;
};

// A program file held from its check to its start: one open serves both, the check reading
// through `file()` and start_process taking the held file. While it is held on Windows
// nobody can write, rename or remove the file (it is shared for reading only); on Linux,
// which has no such share mode, the start runs the very file that was opened, so a file
// renamed or put in its place meanwhile is not what starts, though whoever may write the
// file can still change its bytes in place.
class HeldFile {
public:
    // Opens the regular file `path` (a symbolic link as its last component is refused). On
    // Windows it fails while anyone holds the file open for writing or removal.
    static std::expected<HeldFile, std::error_code> open(const std::filesystem::path& path);

    const std::filesystem::path& path() const { return path_; }
    File& file() { return file_; }
    const File& file() const { return file_; }

private:
    HeldFile(std::filesystem::path path, File file) : path_(std::move(path)), file_(std::move(file)) {}
    std::filesystem::path path_;
    File file_;
};

// Renames `from` to `to`, atomically replacing an existing `to`.
std::expected<void, std::error_code> rename_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file; errors are reported, not thrown.
std::expected<void, std::error_code> remove_file(const std::filesystem::path& path);

// The whole content of a regular file (not a FIFO or device, nor a link unless `final_link`
// follows it) of at most `max_bytes` bytes; a larger file fails with EFBIG.
std::expected<std::string, std::error_code> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes,
                                                              FinalLink final_link = FinalLink::refuse);

// The decimal id of this process.
std::uint64_t process_id();

}  // namespace qlm::platform
