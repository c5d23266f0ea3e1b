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
// LibraryEngine reads them through a cache of six blocks shared by every
// library it has open. Reading treats the file as hostile: cells past the
// end, broken or looping chains (bounded by the cell count across calls,
// so that a reader that reads record by record ends too) and damaged
// directory records give an error, never a crash or a hang.
//
// Changes never overwrite what the file's header leads to. New content and
// a new directory go into cells taken from the free chain or added at the
// end, and are kept in memory until the directory operation that uses them
// (add, point an entry elsewhere, delete) commits: the added blocks are
// written and counted by the header first, then the changed blocks, then
// the header that switches to the new directory, each step flushed to the
// disk before the next. A failure or a kill at any point leaves the old
// library or the new one; cells it took but never linked are found by the
// next open for writing, which also checks that no two chains share a
// cell. A library whose chains cross or loop is opened for reading only:
// every change is refused (Damaged), so that a save can never overwrite
// another entry. Every operation clears the last error first and leaves
// its own there when it fails.
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
    ExtendFailed = 261,  // a block write failed while the file grew (the text says why)
    CannotOpen = 262,    // the file could not be opened or created (the reason is kept apart)
    NoCellLeft = 263,    // every 24-bit cell number is taken
    BadRevision = 264,   // wrong magic or revision, or a header that claims more than the file holds
    // The file would pass the 16-bit block count (32 MiB): refused before
    // the block is added, since the count would wrap and lose the library.
    TooBig = 265,
    // Chains that cross, loop or leave the file: the library is read only.
    Damaged = 266,
    // A block write or flush failed (the text says why: disk full, I/O
    // error, permission); nothing more is written through that handle.
    WriteFailed = 267,
    BadDirectory = 512,  // an unreadable directory record, or a name longer than 80 bytes
    NameInUse = 513,
    NoSuchName = 514,
};

// What other programs may do while a library is open, and what the opener does.
enum class LibraryShare { DenyNone, DenyWrite, Exclusive };
enum class LibraryAccess { Read, ReadWrite };

// Why the last open failed (LibraryError::CannotOpen), for callers that decide on it.
enum class LibraryOpenReason { None, AccessDenied, NotFound, TooManyFiles, AlreadyExists, Other };

// The header's counts: where the free chain and the directory start, the
// lowest cell never used and the number of blocks.
struct LibraryCounts {
    std::uint32_t freeHead = 0;
    std::uint32_t dirStart = 1;
    std::uint32_t cellCount = 2;
    std::uint16_t blockCount = 0;
};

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
    bool writable = false;
    std::string path;

    // ---- the engine's own state ------------------------------------------
    // Links the stream followed since it was last positioned: a chain can
    // have no more links than the file has cells.
    std::uint32_t linksWalked = 0;
    // The header as the file holds it (the fields above run ahead of it
    // while changes wait for their commit).
    LibraryCounts onDisk;
    // Blocks changed since the last commit, written only by a commit.
    std::map<std::uint32_t, std::array<std::uint8_t, 512>> pending;
    // What each cell is (opened for writing only; see library_format.h).
    std::vector<std::uint8_t> cells;
    // The open for writing found chains that cross or loop: no change.
    bool damaged = false;
    // A write failed: nothing more is written through this handle.
    bool broken = false;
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
    // How long an open waits for another program's lock on the library
    // (a save in progress) before it gives up with CannotOpen.
    void setLockWait(std::chrono::milliseconds wait) { lockWait_ = wait; }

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
    // Closes the file and frees the record. Changes that no directory
    // operation committed are dropped: the file keeps what it held.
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
    // Adds the entry node.name starting at node.firstCell, a chain made since
    // the last commit (NameInUse when taken). Commits.
    LibraryError AddLibraryEntry(LibraryFile* lib, const LibraryDirNode& node);
    // Points the entry node.name at node.firstCell, a chain made since the
    // last commit (NoSuchName when absent). Commits; the old chain is then
    // the caller's to release with FreeLibraryChain.
    LibraryError SetLibraryEntryStart(LibraryFile* lib, const LibraryDirNode& node);
    // Deletes the entry node.name and releases its chain: the new directory
    // (without deleted records) is written and committed first, so that a
    // delete that fails leaves the entry.
    LibraryError DeleteLibraryEntry(LibraryFile* lib, LibraryDirNode& node);

    // ---- streams ------------------------------------------------------
    // The stream position becomes offset 3 of the cell.
    void RewindLibraryStream(LibraryFile* lib, std::uint32_t cell);
    // Reads count bytes on from the stream position (EndOfChain past the end).
    LibraryError ReadLibraryStream(LibraryFile* lib, std::size_t count, void* dest);
    // Writes count bytes on from the stream position, into a chain made
    // since the last commit. follow: overwrite that chain while it has
    // cells, else (and once it ends) take new cells. The bytes reach the
    // file with the commit that uses the chain; flush asks for nothing more.
    LibraryError WriteLibraryStream(LibraryFile* lib, std::size_t count, const void* src, bool flush, bool follow);
    // Takes one cell for a new chain and sets the stream to it: its number,
    // 0 on failure.
    std::uint32_t NewLibraryChain(LibraryFile* lib);
    // Releases a chain (cell 0: nothing) in front of the free chain, its
    // data bytes zeroed: a chain made since the last commit, or one that a
    // commit left unused (an entry's old content). A chain the directory
    // still leads to, or a free one, is refused (BadCell) and nothing changes.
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
    // A failed write or flush: the error and errno kept, the handle broken.
    bool failWrite(LibraryFile* lib, LibraryError error);
    void touch(Slot& slot);
    // The block as the file holds it, through the cache; null on failure.
    const std::uint8_t* diskBlock(LibraryFile* lib, std::uint32_t block);
    // The block as the changes so far make it; for writing, a pending copy.
    const std::uint8_t* readBlock(LibraryFile* lib, std::uint32_t block);
    std::uint8_t* writeBlock(LibraryFile* lib, std::uint32_t block);
    const std::uint8_t* cellToRead(LibraryFile* lib, std::uint32_t cell);
    std::uint8_t* cellToWrite(LibraryFile* lib, std::uint32_t cell);
    void forgetCachedBlocks(const LibraryFile* lib);
    // Whether changes are allowed (writable, not damaged, not broken).
    bool mayChange(LibraryFile* lib);
    std::uint32_t takeCell(LibraryFile* lib);
    // The cells of a chain in order; false (BadCell) when it leaves the
    // file's cells or loops.
    bool chainCells(LibraryFile* lib, std::uint32_t first, std::vector<std::uint32_t>& cells);
    // Writes the pending blocks and the header with the current counts, in
    // the order that keeps every state a crash can leave consistent.
    bool commit(LibraryFile* lib);
    bool writeBlockAt(LibraryFile* lib, std::uint32_t block, const std::uint8_t* data);
    bool writeHeaderBlock(LibraryFile* lib, const LibraryCounts& counts, const std::uint8_t* block0);
    bool sync(LibraryFile* lib);
    // Zeroes and links the cells in front of the free chain (in memory).
    void linkIntoFreeChain(LibraryFile* lib, const std::vector<std::uint32_t>& cells);
    bool initNewLibrary(LibraryFile* lib, std::uint16_t format, int cellSize);
    std::unique_ptr<LibraryFile> openHandle(const std::filesystem::path& path, bool writable, int flags);
    bool waitForLock(LibraryFile* lib, bool exclusive);
    // The check of an open for writing (library_check.cpp).
    bool checkForWriting(LibraryFile* lib);
    bool readDirectory(LibraryFile* lib, std::vector<DirRecord>& records);
    // Writes the directory into a new chain and commits it; the chains named
    // become live (added) or unused (left).
    LibraryError switchDirectory(LibraryFile* lib, const std::vector<DirRecord>& records, std::uint32_t added,
                                 std::uint32_t left, bool releaseLeft);
    int findRecord(const std::vector<DirRecord>& records, std::string_view name) const;

    std::unique_ptr<Cache> cache_;  // made by the first open
    LibraryError error_ = LibraryError::None;
    int errno_ = 0;  // the system's reason of the last failed write
    LibraryOpenReason openReason_ = LibraryOpenReason::None;
    int deletedSeen_ = 0;
    std::string defaultExtension_ = "QV5";
    std::chrono::milliseconds lockWait_{5000};
};

}  // namespace kz
