// The directory of a library: looking entries up and listing them, and the
// three changes (add, point elsewhere, delete), each written as a whole new
// directory and committed by the header alone.
#include <cstring>
#include <new>

#include "platform/codepage/codepage.h"
#include "services/library_engine.h"
#include "services/library_format.h"

namespace kz {

using namespace library;

// One directory record: the entry's name and first cell (0: deleted).
struct LibraryEngine::DirRecord {
    // Zero can mark a deleted record because cell 0 is the header, so no entry's chain can begin
    // there.
    std::uint32_t start = 0;
    std::string name;
};

// Leaves the stream wherever its reading ended, so a caller must position it again before using it
// for anything else. Whatever error a read reports is replaced by BadDirectory, and on failure
// records may already hold the entries read up to that point.
bool LibraryEngine::readDirectory(LibraryFile* lib, std::vector<DirRecord>& records) {
    records.clear();
    deletedSeen_ = 0;
    RewindLibraryStream(lib, lib->dirStart);
    std::uint8_t cnt[2];
    if (ReadLibraryStream(lib, 2, cnt) != LibraryError::None) {
        fail(LibraryError::BadDirectory);
        return false;
    }
    const std::uint16_t count = get16(cnt);
    records.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        // Byte 0 is the name's length and bytes 1 to 4 are the first cell; the name follows
        // without a terminator. An entry named Sales takes 5 + 5 = 10 bytes.
        std::uint8_t rec[5];
        DirRecord r;
        // The length is checked before the name is read: a wrong one would shift the start of
        // every later record.
        bool ok = ReadLibraryStream(lib, 5, rec) == LibraryError::None && rec[0] <= kMaxName && rec[0] > 0;
        if (ok) {
            r.name.resize(rec[0]);
            ok = ReadLibraryStream(lib, rec[0], r.name.data()) == LibraryError::None;
        }
        if (!ok) {
            fail(LibraryError::BadDirectory);
            return false;
        }
        r.start = get32(rec + 1);
        if (r.start == 0) ++deletedSeen_;
        records.push_back(std::move(r));
    }
    error_ = LibraryError::None;
    return true;
}

// Skipping deleted records lets a deleted name be added again. The result is an index into
// records, valid only while the vector keeps its order.
int LibraryEngine::findRecord(const std::vector<DirRecord>& records, std::string_view name) const {
    for (std::size_t i = 0; i < records.size(); ++i)
        if (records[i].start != 0 && codepage::equalNoCase(records[i].name, name)) return static_cast<int>(i);
    return -1;
}

LibraryDirNode* LibraryEngine::FindLibraryEntry(LibraryFile* lib, std::string_view name) {
    error_ = LibraryError::None;
    std::vector<DirRecord> records;
    if (!readDirectory(lib, records)) return nullptr;
    const int i = findRecord(records, name);
    if (i < 0) {
        // CopyLibraryEntry relies on this code to tell a free name from a directory that could not
        // be read.
        fail(LibraryError::NoSuchName);
        return nullptr;
    }
    auto* node = new (std::nothrow) LibraryDirNode;
    if (!node) {
        fail(LibraryError::NoMemory);
        return nullptr;
    }
    node->firstCell = records[static_cast<std::size_t>(i)].start;
    node->name = records[static_cast<std::size_t>(i)].name;
    return node;
}

LibraryDirNode* LibraryEngine::ReadLibraryDirectory(LibraryFile* lib) {
    error_ = LibraryError::None;
    std::vector<DirRecord> records;
    if (!readDirectory(lib, records)) return nullptr;
    LibraryDirNode* head = nullptr;
    // tail points at the link to fill next, first head and then the last node's next, so nodes are
    // appended in directory order without a special case for the first.
    LibraryDirNode** tail = &head;
    for (auto& r : records) {
        if (r.start == 0) continue;
        auto* node = new (std::nothrow) LibraryDirNode;
        if (!node) {
            FreeLibraryDirectory(head);
            fail(LibraryError::NoMemory);
            return nullptr;
        }
        node->firstCell = r.start;
        node->name = std::move(r.name);
        *tail = node;
        tail = &node->next;
    }
    return head;
}

void LibraryEngine::FreeLibraryDirectory(LibraryDirNode* list) {
    while (list) {
        auto* next = list->next;
        delete list;
        list = next;
    }
}

// The new directory holds the live records only, in their order. After the
// commit the chain `added` is the directory's, `left` is unused (released
// here when releaseLeft, else the caller's to release) and the old
// directory's chain is released.
LibraryError LibraryEngine::switchDirectory(LibraryFile* lib, const std::vector<DirRecord>& records,
                                            std::uint32_t added, std::uint32_t left, bool releaseLeft) {
    // All three chains are walked before anything is changed, so a broken one ends the operation
    // with the old directory still in force.
    std::vector<std::uint32_t> addedCells, leftCells, oldDirCells;
    if (added != 0) {
        if (!chainCells(lib, added, addedCells)) return error_;
        // Only cells taken since the last commit may become an entry's content; a chain that is
        // already live would end up shared by two entries.
        for (const std::uint32_t c : addedCells)
            if (lib->cells[c] != kCellPending) return fail(LibraryError::BadCell);
    }
    if (left != 0 && !chainCells(lib, left, leftCells)) return error_;
    if (!chainCells(lib, lib->dirStart, oldDirCells)) return error_;
    // Two bytes are held back for the count, known only after the deleted records are skipped. A
    // single entry named Sales gives 2 + 1 + 4 + 5 = 12 bytes.
    std::vector<std::uint8_t> bytes(2, 0);
    std::uint16_t count = 0;
    for (const auto& r : records) {
        if (r.start == 0) continue;
        bytes.push_back(static_cast<std::uint8_t>(r.name.size()));
        std::uint8_t start[4];
        put32(start, r.start);
        bytes.insert(bytes.end(), start, start + 4);
        bytes.insert(bytes.end(), r.name.begin(), r.name.end());
        ++count;
    }
    put16(bytes.data(), count);
    // The write below goes on from the stream position this call leaves, so nothing that moves the
    // stream may come between them.
    const std::uint32_t newDir = takeCell(lib);
    if (newDir == 0) return error_;
    if (WriteLibraryStream(lib, bytes.size(), bytes.data(), false, false) != LibraryError::None) {
        // Releasing the chain sets error_ itself, so the reason of the failed write is saved
        // first.
        const LibraryError error = error_;
        FreeLibraryChain(lib, newDir);
        return fail(error);
    }
    std::vector<std::uint32_t> newDirCells;
    if (!chainCells(lib, newDir, newDirCells)) return error_;
    const std::uint32_t oldDir = lib->dirStart;
    // The commit writes the header from the current fields, so dirStart must change before it and
    // be put back when it fails.
    lib->dirStart = newDir;
    if (!commit(lib)) {
        lib->dirStart = oldDir;
        return error_;
    }
    // Cell states change only after the commit has succeeded. The cells in leftCells become unused
    // even when releaseLeft is false, since FreeLibraryChain refuses a chain still marked live.
    for (const std::uint32_t c : newDirCells) lib->cells[c] = kCellLive;
    for (const std::uint32_t c : addedCells) lib->cells[c] = kCellLive;
    for (const std::uint32_t c : leftCells) lib->cells[c] = kCellUnused;
    for (const std::uint32_t c : oldDirCells) lib->cells[c] = kCellUnused;
    // The change is made. Releasing what it left unused is a commit of its
    // own; when that fails the cells stay unused until the next open for
    // writing gives them back, and the change still stands.
    std::vector<std::uint32_t> release = oldDirCells;
    if (releaseLeft) release.insert(release.end(), leftCells.begin(), leftCells.end());
    linkIntoFreeChain(lib, release);
    commit(lib);
    // The second commit may have left an error of its own, which must not show after a change that
    // succeeded.
    error_ = LibraryError::None;
    return LibraryError::None;
}

LibraryError LibraryEngine::AddLibraryEntry(LibraryFile* lib, const LibraryDirNode& node) {
    error_ = LibraryError::None;
    if (node.name.empty() || node.name.size() > kMaxName) return fail(LibraryError::BadDirectory);
    if (!mayChange(lib)) return error_;
    std::vector<DirRecord> records;
    if (!readDirectory(lib, records)) return error_;
    // The comparison ignores case, so sales is refused while Sales exists.
    if (findRecord(records, node.name) >= 0) return fail(LibraryError::NameInUse);
    // The count on disk has 16 bits: with 65534 live entries one more fits, with 65535 it would
    // wrap to 0. Deleted records are not counted because switchDirectory drops them.
    if (records.size() - static_cast<std::size_t>(deletedSeen_) >= 0xFFFF) return fail(LibraryError::BadDirectory);
    if (node.firstCell == 0) return fail(LibraryError::BadCell);
    records.push_back(DirRecord{node.firstCell, node.name});
    return switchDirectory(lib, records, node.firstCell, 0, false);
}

LibraryError LibraryEngine::SetLibraryEntryStart(LibraryFile* lib, const LibraryDirNode& node) {
    error_ = LibraryError::None;
    if (!mayChange(lib)) return error_;
    std::vector<DirRecord> records;
    if (!readDirectory(lib, records)) return error_;
    const int i = findRecord(records, node.name);
    if (i < 0) return fail(LibraryError::NoSuchName);
    if (node.firstCell == 0) return fail(LibraryError::BadCell);
    DirRecord& r = records[static_cast<std::size_t>(i)];
    const std::uint32_t old = r.start;
    // Pointing an entry at the chain it already has needs no commit; passed on, that chain would
    // be both added and left.
    if (old == node.firstCell) return LibraryError::None;
    // Only the start changes, so the entry keeps its place and its name as stored, even when
    // node.name differs in case.
    r.start = node.firstCell;
    return switchDirectory(lib, records, node.firstCell, old, false);
}

LibraryError LibraryEngine::DeleteLibraryEntry(LibraryFile* lib, LibraryDirNode& node) {
    error_ = LibraryError::None;
    if (!mayChange(lib)) return error_;
    std::vector<DirRecord> records;
    if (!readDirectory(lib, records)) return error_;
    const int i = findRecord(records, node.name);
    if (i < 0) return fail(LibraryError::NoSuchName);
    const std::uint32_t old = records[static_cast<std::size_t>(i)].start;
    // A zero start makes switchDirectory omit the record, so the old cell number is saved above
    // for its release.
    records[static_cast<std::size_t>(i)].start = 0;
    if (switchDirectory(lib, records, 0, old, true) != LibraryError::None) return error_;
    // Cleared only after success, so that the caller's node no longer leads to the released chain;
    // after a failure it still names the entry's content.
    node.firstCell = 0;
    return LibraryError::None;
}

}  // namespace kz
