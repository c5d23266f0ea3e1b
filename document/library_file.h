#pragma once
// The report library: one file of 512-byte blocks cut into cells, chains of
// cells linked by 3-byte numbers, a free chain and a directory of named
// entries. The operations are CKzDoc's (kz_doc.h); these are their records.
#include <cstdint>
#include <memory>
#include <string>

// Library error codes, kept in the document.
enum LibraryErrorCode : int {
    kLibBadCell = 256,
    kLibEndOfChain = 257,
    kLibNoMemory = 258,
    kLibBadBlock = 259,
    kLibReadFailed = 260,
    kLibExtendFailed = 261,
    kLibCannotOpen = 262,
    kLibNoCellLeft = 263,
    kLibBadRevision = 264,
    kLibBadDirectory = 512,
    kLibNameInUse = 513,
    kLibNoSuchName = 514,
    // The file would pass the 16-bit block count (32 MiB): refused before
    // the block is added, since the count would wrap and lose the library.
    kLibTooBig = 265,
};

// Sharing and access modes of OpenLibraryFile.
enum LibraryShare : int { kLibShareDenyNone = 0, kLibShareDenyWrite = 1, kLibShareExclusive = 2 };
enum LibraryAccess : int { kLibRead = 0, kLibReadWrite = 2 };

// Why an open failed, for callers that decide on it.
enum class LibraryOpenReason { None, AccessDenied, NotFound, TooManyFiles, AlreadyExists, Other };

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
    LibraryOpenReason openReason = LibraryOpenReason::None;
    std::string path;
};

struct LibraryEntryInfo {
    std::int32_t year = -1;
    int month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::string ident;
};

struct LibraryDirNode {
    LibraryDirNode* next = nullptr;
    std::uint32_t firstCell = 0;
    std::unique_ptr<LibraryEntryInfo> info;
    std::string description;
    std::string name;
};

// Why the last open of a library failed (set by OpenLibraryFile and
// OpenOrCreateLibraryFile).
LibraryOpenReason lastLibraryOpenReason();
