// A patch turns a base artifact the player holds into a new one with few bytes: the new
// file is cut into blocks, each deflated with a preset dictionary taken from the base near
// the same content, or from the new file just before the block. A patch without a base is
// the artifact packed: every block deflated with the bytes before it, as one stream would
// be, so a first install fetches about what zlib -9 makes of the file. zlib alone decodes
// it on both systems. The format is written down in docs/delta-updates.md.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace qlm::updates {

// Block lengths the writer uses: short blocks let each find its own place in the base;
// a packed file has nothing to find and pays a block header less often.
inline constexpr std::uint32_t PATCH_BLOCK = 16 * 1024;
inline constexpr std::uint32_t PACKED_BLOCK = 256 * 1024;

// Bounds the reader holds every patch to.
inline constexpr std::uint32_t MIN_PATCH_BLOCK = 4096;
inline constexpr std::uint32_t MAX_PATCH_BLOCK = 1024 * 1024;
inline constexpr std::uint32_t MAX_PATCH_DICTIONARY = 32768;  // deflate's window

// The rule a patch broke, or what stopped applying it; the launcher only falls back.
enum class PatchFault {
    unreadable,        // the patch could not be read
    truncated,         // ends inside its header or a block
    trailing_bytes,    // bytes after the last block
    bad_magic,         // not a patch
    unknown_version,   // a version this launcher does not read
    block_size,        // block length outside MIN_PATCH_BLOCK..MAX_PATCH_BLOCK, or a reserved field set
    other_file,        // made for another target or base length than the one at hand
    block_count,       // not the number of blocks the target length needs
    dictionary,        // a dictionary of an unknown kind, empty, too long or outside its file
    compressed_length, // a block's deflate bytes empty or longer than its bound
    inflate,           // a block that does not inflate to exactly its length
    base_unreadable,   // the base file could not be read where the patch asks
    write_failed,      // the output could not be written
};

// Text naming the fault.
std::string_view describe(PatchFault fault);

// The patch that makes `target` from `base` (PATCH_BLOCK blocks), or, with an empty base,
// the packed form of `target` (PACKED_BLOCK blocks). Each block gets the dictionary that
// deflates it smallest among a few candidates.
std::string build_patch(std::span<const std::byte> target, std::span<const std::byte> base);

// Where apply_patch reads and writes. `read_patch` gives up to out.size() bytes, 0 at the
// end, nothing on error; `read_base` fills `out` from the base's byte `offset` or fails.
struct PatchIo {
    std::function<std::optional<std::size_t>(std::span<std::byte>)> read_patch;
    std::function<bool(std::uint64_t offset, std::span<std::byte> out)> read_base;
    std::function<bool(std::span<const std::byte>)> write;
    std::uint64_t target_size = 0;
    std::uint64_t base_size = 0;  // 0: a packed file, which may not ask for a base
};

// Reads the patch strictly as it streams and writes the target's bytes in order, one
// inflated block at a time; memory is one block and its dictionary. What was written
// before a fault is not to be trusted: the caller checks the file as after any download.
std::expected<void, PatchFault> apply_patch(const PatchIo& io);

}  // namespace qlm::updates
