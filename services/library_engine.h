#pragma once
// The report-library file: 512-byte blocks cut into cells of 32 to 512
// bytes. Cell 0 is the header; every other cell begins with a 3-byte link
// to the next cell of its chain. The free cells form one chain, the
// directory of named entries another, and each entry is a byte stream on a
// chain of its own, from offset 3 of its first cell. Report libraries (.QV5,
// .QV6 in the SQL edition) and the function libraries (kz.udf, syskz.udf)
// are such files; the format word of the header tells them apart, and the
// engine only stores and returns it.
//
// LibraryEngine reads and writes them through a cache of six blocks shared
// by every library it has open; a block reaches the disk when the cache
// needs its slot, when a stream operation flushes, and when the library is
// closed. Reading treats the file as hostile: cells past the end, broken or
// looping chains and damaged directory records give an error, never a
// crash. Every operation clears the last error first and leaves its own
// there when it fails. A save writes the new content into a new chain and
// only then points the directory at it, so that a failure leaves the old
// entry readable.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace kz {

// What went wrong in the last library operation. The numbers are the
// system's library error codes: an error without a text of its own shows
// its number in hexadecimal ("Library error (100)").
enum class LibraryError : int {
    None = 0,
    BadCell = 256,       // a cell number out of range, a broken or looping chain
    EndOfChain = 257,    // a read past the end of a chain, a write with no current cell
    NoMemory = 258,      // a directory node could not be allocated
    BadBlock = 259,      // a block beyond the end of the file
    ReadFailed = 260,    // a block read failed, or an empty file was opened for reading
    ExtendFailed = 261,  // a block write failed
    CannotOpen = 262,    // the file could not be opened or created (the reason is kept apart)
    NoCellLeft = 263,    // every 24-bit cell number is taken
    BadRevision = 264,   // wrong magic or revision, or a header that claims more than the file holds
    // The file would pass the 16-bit block count (32 MiB): refused before
    // the block is added, since the count would wrap and lose the library.
    TooBig = 265,
    BadDirectory = 512,  // an unreadable directory record, or a name longer than 80 bytes
    NameInUse = 513,
    NoSuchName = 514,
};

// What other programs may do while a library is open, and what the opener does.
enum class LibraryShare { DenyNone, DenyWrite, Exclusive };
enum class LibraryAccess { Read, ReadWrite };

// Why the last open failed (LibraryError::CannotOpen), for callers that decide on it.
enum class LibraryOpenReason { None, AccessDenied, NotFound, TooManyFiles, AlreadyExists, Other };

// One open library: its file, the header's fields and the position of its
// one stream. Made by OpenLibraryFile, freed by CloseLibraryFile; every
// operation sets the stream position first, so operations do not interleave.
struct LibraryFile {
    int fd = -1;
    std::uint32_t freeHead = 0;
    std::uint32_t dirStart = 1;
    std::uint32_t cellCount = 2;
    std::uint16_t blockCount = 0;
    std::uint32_t curCell = 0;
    std::uint16_t curOffset = 3;
    std::uint16_t format = 0;
    std::uint16_t cellSize = 512;
    std::uint8_t cellsPerBlock = 1;
    std::uint8_t revision = 3;
    bool headerChanged = false;
    bool writable = false;
    std::string path;
};

// When a report entry was last saved and its identifying text (filled by
// the report reader for the library dialogs; year -1 when unknown).
struct LibraryEntryInfo {
    std::int32_t year = -1;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::string ident;
};

// One directory entry handed to a caller, singly linked; the caller frees
// the list with FreeLibraryDirectory.
struct LibraryDirNode {
    LibraryDirNode* next = nullptr;
    std::uint32_t firstCell = 0;
    std::unique_ptr<LibraryEntryInfo> info;
    std::string description;
    std::string name;
};

class LibraryEngine {
public:
    LibraryEngine();
    // Frees the block cache; libraries still open must be closed first.
    ~LibraryEngine();
    LibraryEngine(const LibraryEngine&) = delete;
    LibraryEngine& operator=(const LibraryEngine&) = delete;

    // The extension a library name without one gets: "QV5", in the SQL
    // edition "QV6".
    void setDefaultExtension(std::string extension) { defaultExtension_ = std::move(extension); }
    const std::string& defaultExtension() const { return defaultExtension_; }

    // ---- opening and closing ----------------------------------------
    // Opens a library. format: in, the format word of a new library (an
    // empty file opened for writing becomes one, with cells of cellSize
    // rounded down to 32, 64, 128, 256 or 512 bytes); out, the library's.
    // Null on failure (CannotOpen with lastOpenReason(), ReadFailed,
    // BadRevision).
    LibraryFile* OpenLibraryFile(const std::filesystem::path& name, LibraryShare sharing, LibraryAccess access,
                                 std::uint16_t* format, int cellSize);
    // Creates a new library, for reading and writing; null when the file
    // already exists (CannotOpen, reason AlreadyExists). nameCopy receives
    // the path with its extension.
    LibraryFile* OpenOrCreateLibraryFile(const std::filesystem::path& name, LibraryShare sharing, std::string* nameCopy,
                                         std::uint16_t format, int cellSize);
    // Writes the library's header and cached blocks, closes the file and
    // frees the record.
    void CloseLibraryFile(LibraryFile* lib);
    // Frees the block cache (at program end).
    void FreeLibraryCache();

    // ---- directory ----------------------------------------------------
    // The live entry of that name, compared without regard to case, as a new
    // node with the name as stored; null when absent (NoSuchName) or on error.
    LibraryDirNode* FindLibraryEntry(LibraryFile* lib, std::string_view name);
    // Every live entry in directory order; null for an empty library (no
    // error) or on error. Counts the deleted records it passes (deletedSeen).
    LibraryDirNode* ReadLibraryDirectory(LibraryFile* lib);
    // Frees a list of nodes.
    static void FreeLibraryDirectory(LibraryDirNode* list);
    // Adds the entry node.name starting at node.firstCell (NameInUse when taken).
    LibraryError AddLibraryEntry(LibraryFile* lib, const LibraryDirNode& node);
    // Points the entry node.name at node.firstCell (NoSuchName when absent).
    LibraryError SetLibraryEntryStart(LibraryFile* lib, const LibraryDirNode& node);
    // Deletes the entry node.name, releases its chain and compacts the
    // directory; a broken chain is found before anything changes.
    LibraryError DeleteLibraryEntry(LibraryFile* lib, LibraryDirNode& node);

    // ---- streams ------------------------------------------------------
    // The stream position becomes offset 3 of the cell.
    void RewindLibraryStream(LibraryFile* lib, std::uint32_t cell);
    // Reads count bytes on from the stream position (EndOfChain past the end).
    LibraryError ReadLibraryStream(LibraryFile* lib, std::size_t count, void* dest);
    // Writes count bytes on from the stream position. follow: overwrite the
    // chain in place while it has cells, else (and once it ends) take new
    // cells. flush: write the file's changed blocks afterwards (count 0
    // with flush only writes them).
    LibraryError WriteLibraryStream(LibraryFile* lib, std::size_t count, const void* src, bool flush, bool follow);
    // Takes one cell for a new chain and sets the stream to it: its number,
    // 0 on failure.
    std::uint32_t NewLibraryChain(LibraryFile* lib);
    // Releases a chain (cell 0: nothing) in front of the free chain, its
    // data bytes zeroed; a broken chain is found before anything changes.
    LibraryError FreeLibraryChain(LibraryFile* lib, std::uint32_t first);

    // Copies the entry sourceName of an open library into the library file
    // target as targetName (the library dialog's copy). Asks before an
    // existing target entry is overwritten and shows its own messages; true
    // when copied.
    bool CopyLibraryEntry(LibraryFile* source, const std::filesystem::path& target, std::string_view sourceName,
                          std::string_view targetName);

    // ---- the last error -----------------------------------------------
    LibraryError lastError() const { return error_; }
    // Callers that read an entry themselves report a damaged one here.
    void setLastError(LibraryError error) { error_ = error; }
    // Why the last open failed.
    LibraryOpenReason lastOpenReason() const { return openReason_; }
    // Deleted records seen by the last ReadLibraryDirectory.
    int deletedSeen() const { return deletedSeen_; }
    // "Library error (...)" with the text of the last error, or its number
    // in hexadecimal.
    std::string GetLibraryErrorText() const;

private:
    struct Cache;
    struct Slot;
    struct DirRecord;

    LibraryError fail(LibraryError error) { return error_ = error; }
    bool writeSlot(Slot& slot);
    void touch(Slot& slot);
    std::uint8_t* fetchBlock(LibraryFile* lib, std::uint32_t block);
    void markDirty(LibraryFile* lib, std::uint32_t block);
    std::uint8_t* cellAddress(LibraryFile* lib, std::uint32_t cell, bool dirty);
    bool writeHeader(LibraryFile* lib);
    bool flush(LibraryFile* lib);
    std::uint32_t takeCell(LibraryFile* lib);
    bool initNewLibrary(LibraryFile* lib, std::uint16_t format, int cellSize);
    std::unique_ptr<LibraryFile> openHandle(const std::filesystem::path& path, bool writable, int flags);
    bool chainIsWhole(LibraryFile* lib, std::uint32_t first);
    int findRecord(LibraryFile* lib, std::string_view name, DirRecord* found, std::uint16_t* countOut);
    bool findExistingRecord(LibraryFile* lib, std::string_view name, DirRecord* found);
    LibraryError rewriteCount(LibraryFile* lib, std::uint16_t count);
    LibraryError compactDirectory(LibraryFile* lib);

    std::unique_ptr<Cache> cache_;  // made by the first open
    LibraryError error_ = LibraryError::None;
    LibraryOpenReason openReason_ = LibraryOpenReason::None;
    int deletedSeen_ = 0;
    std::string defaultExtension_ = "QV5";
};

}  // namespace kz
