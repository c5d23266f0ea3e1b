#pragma once
// Structured storage: a compound file of storages and streams. The whole
// tree is held in memory while a document uses it (the transacted mode of
// the original platform): changes reach the disk only on commit, which
// writes a new file beside the old one and renames it over, so that a
// failed save leaves the old file whole.
//
// The file format is the compound-file binary format, version 3 (512-byte
// sectors, FAT, DIFAT, MiniFAT, 64-byte mini sectors below 4096 bytes).
// Reading treats the file as hostile: out-of-range sectors, cycles in the
// chains and sizes beyond the file give an error, never a crash.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::storage {

using Bytes = std::vector<std::uint8_t>;
using ClassId = std::array<std::uint8_t, 16>;

// One element of a compound file: a storage (with children) or a stream.
struct Element {
    std::string name;  // Windows-1252 bytes; at most 31 characters
    bool isStorage = false;
    ClassId clsid{};
    Bytes data;                     // streams only
    std::vector<Element> children;  // storages only

    Element* find(std::string_view childName);  // case-insensitive, as the format compares
    const Element* find(std::string_view childName) const;
    // The stream of that name, created (or emptied) when asked.
    Element& stream(std::string_view childName);
    Element& storage(std::string_view childName);
    bool remove(std::string_view childName);
};

// Tests whether the file starts with the compound-file signature and a
// readable header (the platform's "is storage file" test).
bool isCompoundFile(const std::filesystem::path& path);

// The largest compound file read whole.
inline constexpr std::uint64_t kCompoundFileLimit = std::uint64_t{512} << 20;
// Reads the whole file (a regular file up to kCompoundFileLimit). On
// failure answers nothing and puts a clear reason into *error (when given).
std::optional<Element> readCompoundFile(const std::filesystem::path& path, std::string* error = nullptr);
std::optional<Element> parseCompoundFile(const std::uint8_t* data, std::size_t size, std::string* error = nullptr);

// The bytes of a compound file holding the tree (root = the root storage).
// Fails (nothing, reason in *error) when a name is too long or the file
// would be too big for the format.
std::optional<Bytes> buildCompoundFile(const Element& root, std::string* error = nullptr);

// Writes the tree to a temporary file beside the target and renames it over
// the target. The old file stays whole when anything fails.
bool writeCompoundFile(const std::filesystem::path& path, const Element& root, std::string* error = nullptr);

// Advisory locks in place of the platform's sharing modes: a report the
// program has open holds a lock; another program's in-use test fails to
// take an exclusive one.
class FileLock {
public:
    FileLock() = default;
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;

    // Shared (readers) or exclusive; fails at once when another process
    // holds a conflicting lock.
    bool acquire(const std::filesystem::path& path, bool exclusive);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// True when another program holds a lock on the file (locks this program
// holds itself do not count).
bool isFileLockedElsewhere(const std::filesystem::path& path);

}  // namespace kz::storage
