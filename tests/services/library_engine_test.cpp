/*
 * Exercises a library file that holds named report streams in chains of fixed-size cells, with a
 * directory that maps each name to the first cell of its chain. The helpers save, read and list
 * entries in the order the engine needs: write a new chain, switch the directory to it, then free
 * the old one. The tests cover reopening, new files, damaged bytes, the size limit, locking
 * between two processes and copying. Failures are reported through a null or false result together
 * with the engine's lastError, and nodes and files handed out must be given back to the engine.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "services/library_engine.h"
#include "platform/dialogs/message_sink.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using kz::LibraryAccess;
using kz::LibraryDirNode;
using kz::LibraryEngine;
using kz::LibraryError;
using kz::LibraryFile;
using kz::LibraryOpenReason;
using kz::LibraryShare;

namespace {

// A small record stream: header, one data record of n bytes, end.
Bytes entryBytes(std::size_t n, std::uint8_t seed) {
    // A record starts with a two-byte type and a two-byte length, low byte first. The 17 here
    // counts the bytes after those four, so the header takes 21 bytes, and a whole entry 21 + 4 +
    // n + 4.
    Bytes b = {1, 0, 17, 0, 8, 1, 0xEA, 0x07, 12, 13, 10, 11, 12, 'W', 'i', 'n', 'd', 'o', 'w', 's', 0};
    b.push_back(103);
    b.push_back(0);
    b.push_back(static_cast<std::uint8_t>(n));
    b.push_back(static_cast<std::uint8_t>(n >> 8));
    // The values wrap at 256, and the seed makes entries differ, so that reading another entry's
    // chain would be noticed.
    for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(seed + i));
    b.insert(b.end(), {2, 0, 0, 0});
    return b;
}

// The save order: new chain written completely, then the directory switched.
bool saveEntry(LibraryEngine& engine, LibraryFile* lib, const std::string& name, const Bytes& content) {
    LibraryDirNode* old = engine.FindLibraryEntry(lib, name);
    // A null node means either a new name or a failed search; only NoSuchName allows the save to
    // go on.
    if (!old && engine.lastError() != LibraryError::NoSuchName) return false;
    const std::uint32_t chain = engine.NewLibraryChain(lib);
    if (!chain) return false;
    if (engine.WriteLibraryStream(lib, content.size(), content.data(), true, false) != LibraryError::None) {
        // The directory does not refer to this chain yet, so it has to be freed here or its cells
        // would stay in use without an owner.
        engine.FreeLibraryChain(lib, chain);
        return false;
    }
    LibraryDirNode node;
    node.name = name;
    node.firstCell = chain;
    bool ok;
    if (old) {
        // The directory is switched before the old chain is freed, and the && skips the freeing
        // when the switch fails. In the other order a failure would leave the name pointing at
        // freed cells.
        ok = engine.SetLibraryEntryStart(lib, node) == LibraryError::None &&
             engine.FreeLibraryChain(lib, old->firstCell) == LibraryError::None;
    } else {
        ok = engine.AddLibraryEntry(lib, node) == LibraryError::None;
    }
    engine.FreeLibraryDirectory(old);
    return ok;
}

// Reads n bytes from the start of the entry's chain, so the caller must know the length. A missing
// name and a failed read both give an empty result, which no comparison here expects.
Bytes readEntry(LibraryEngine& engine, LibraryFile* lib, const std::string& name, std::size_t n) {
    LibraryDirNode* node = engine.FindLibraryEntry(lib, name);
    if (!node) return {};
    engine.RewindLibraryStream(lib, node->firstCell);
    Bytes b(n);
    const LibraryError r = engine.ReadLibraryStream(lib, n, b.data());
    engine.FreeLibraryDirectory(node);
    return r != LibraryError::None ? Bytes{} : b;
}

// The list belongs to the caller; the names are copied out before it is freed. A failed read also
// gives an empty result, so a test that expects no names has to look at lastError too.
std::vector<std::string> listNames(LibraryEngine& engine, LibraryFile* lib) {
    std::vector<std::string> names;
    LibraryDirNode* list = engine.ReadLibraryDirectory(lib);
    for (auto* n = list; n; n = n->next) names.push_back(n->name);
    engine.FreeLibraryDirectory(list);
    return names;
}

}  // namespace

TEST(LibraryEngine, ManyEntriesSaveListReplaceDeleteReopen) {
    kz::test::TempDir dir;
    const auto path = dir / "reports.qv5";
    LibraryEngine engine;
    // Cells of 32 bytes leave 29 for content and force long chains for the entries and the
    // directory; 512 is the other end of the range.
    for (int cellSize : {32, 512}) {
        // Without this the second round would open the library of the first, with its cells of 32
        // bytes.
        fs::remove(path);
        std::uint16_t format = 5;
        LibraryFile* lib =
            engine.OpenLibraryFile(path, LibraryShare::DenyWrite, LibraryAccess::ReadWrite, &format, cellSize);
        ASSERT_NE(lib, nullptr) << static_cast<int>(engine.lastError());
        // Entry i holds i * 13 data bytes, from none at all for entry 0 up to 1547 for entry 119,
        // so the chains have many different lengths.
        for (int i = 0; i < 120; ++i)
            ASSERT_TRUE(saveEntry(engine, lib, "Report " + std::to_string(i),
                                  entryBytes(static_cast<std::size_t>(i) * 13, static_cast<std::uint8_t>(i))))
                << i << " " << engine.GetLibraryErrorText();
        EXPECT_EQ(listNames(engine, lib).size(), 120u);
        // Names match without regard to case; a name in use is refused.
        EXPECT_EQ(readEntry(engine, lib, "REPORT 7", entryBytes(91, 7).size()), entryBytes(91, 7));
        LibraryDirNode dupNode;
        dupNode.name = "report 3";
        dupNode.firstCell = 1;
        EXPECT_EQ(engine.AddLibraryEntry(lib, dupNode), LibraryError::NameInUse);
        EXPECT_EQ(engine.lastError(), LibraryError::NameInUse);
        // Replace one entry with a longer content.
        ASSERT_TRUE(saveEntry(engine, lib, "Report 5", entryBytes(3000, 99)));
        // Delete every third entry; the directory keeps no deleted record.
        for (int i = 0; i < 120; i += 3) {
            LibraryDirNode node;
            node.name = "Report " + std::to_string(i);
            ASSERT_EQ(engine.DeleteLibraryEntry(lib, node), LibraryError::None) << engine.GetLibraryErrorText();
        }
        // The loop removes 0, 3, 6 and so on up to 117, which is 40 entries and leaves 80 of the
        // 120.
        EXPECT_EQ(listNames(engine, lib).size(), 80u);
        EXPECT_EQ(engine.deletedSeen(), 0);
        engine.CloseLibraryFile(lib);

        // Set to 0 so that the 5 checked below can only come from the file. The cell size of 512
        // passed to the open does not matter to a file that was made with 32.
        format = 0;
        lib = engine.OpenLibraryFile(path, LibraryShare::DenyWrite, LibraryAccess::Read, &format, 512);
        ASSERT_NE(lib, nullptr);
        EXPECT_EQ(format, 5);
        auto names = listNames(engine, lib);
        EXPECT_EQ(names.size(), 80u);
        // Report 0 was deleted, so the first name left is Report 1: the list keeps the order in
        // which entries were added.
        EXPECT_EQ(names.front(), "Report 1");
        EXPECT_EQ(readEntry(engine, lib, "Report 5", entryBytes(3000, 99).size()), entryBytes(3000, 99));
        EXPECT_EQ(readEntry(engine, lib, "Report 119", entryBytes(119 * 13, 119).size()), entryBytes(119 * 13, 119));
        EXPECT_EQ(engine.FindLibraryEntry(lib, "Report 3"), nullptr);
        EXPECT_EQ(engine.lastError(), LibraryError::NoSuchName);
        // One byte past the end of the chain.
        LibraryDirNode* n = engine.FindLibraryEntry(lib, "Report 1");
        ASSERT_NE(n, nullptr);
        engine.RewindLibraryStream(lib, n->firstCell);
        const std::size_t cell = cellSize - 3;
        // Three bytes of each cell hold the link. The entry has 21 + 4 + 13 + 4 = 42 bytes,
        // rounded up to whole cells: with 29 usable bytes that is two cells or 58 bytes, with 509
        // it is one cell. Reading is limited by the chain and not by the content, so only the byte
        // after the last cell gives EndOfChain.
        const std::size_t chainBytes = ((21 + 4 + 13 + 4) + cell - 1) / cell * cell;
        Bytes big(chainBytes + 1);
        EXPECT_EQ(engine.ReadLibraryStream(lib, big.size(), big.data()), LibraryError::EndOfChain);
        EXPECT_EQ(engine.lastError(), LibraryError::EndOfChain);
        engine.FreeLibraryDirectory(n);
        engine.CloseLibraryFile(lib);
    }
}

TEST(LibraryEngine, NewFilesAndHeaders) {
    kz::test::TempDir dir;
    LibraryEngine engine;
    struct Case {
        int wanted;
        std::uint16_t cell;
        std::uintmax_t size;
    };
    // The wanted cell size is rounded down to a power of two, with 32 as the smallest and 512 as
    // the largest: 100 gives 64, 255 gives 128, 600 gives 512 and 31 gives 32. The file grows in
    // blocks of 512 bytes, and with cells of 512 it needs a second block for the directory.
    for (const Case c : {Case{100, 64, 512}, Case{600, 512, 1024}, Case{31, 32, 512}, Case{255, 128, 512}}) {
        const auto path = dir / ("n" + std::to_string(c.wanted) + ".qv5");
        LibraryFile* lib = engine.OpenOrCreateLibraryFile(path, LibraryShare::DenyWrite, nullptr, 5, c.wanted);
        ASSERT_NE(lib, nullptr);
        EXPECT_EQ(lib->cellSize, c.cell);
        engine.CloseLibraryFile(lib);
        EXPECT_EQ(fs::file_size(path), c.size) << c.wanted;
        // The same call on a path that now exists is refused and does not open the file.
        EXPECT_EQ(engine.OpenOrCreateLibraryFile(path, LibraryShare::DenyWrite, nullptr, 5, c.wanted), nullptr);
        EXPECT_EQ(engine.lastOpenReason(), LibraryOpenReason::AlreadyExists);
    }
    // A zero-length file: a new library when writing, an error when reading.
    const auto empty = dir / "empty.qv5";
    kz::test::writeFile(empty, "");
    EXPECT_EQ(engine.OpenLibraryFile(empty, LibraryShare::DenyWrite, LibraryAccess::Read, nullptr, 512), nullptr);
    EXPECT_EQ(engine.lastError(), LibraryError::ReadFailed);
    std::uint16_t format = 5;
    LibraryFile* lib = engine.OpenLibraryFile(empty, LibraryShare::DenyWrite, LibraryAccess::ReadWrite, &format, 512);
    ASSERT_NE(lib, nullptr);
    EXPECT_TRUE(listNames(engine, lib).empty());
    // An empty list could also mean a failed read; None shows that the library really has no
    // entries.
    EXPECT_EQ(engine.lastError(), LibraryError::None);
    engine.CloseLibraryFile(lib);
    // A file without the magic byte.
    const auto junk = dir / "junk.qv5";
    kz::test::writeFile(junk, std::string(1024, '\x07'));
    EXPECT_EQ(engine.OpenLibraryFile(junk, LibraryShare::DenyWrite, LibraryAccess::Read, nullptr, 512), nullptr);
    EXPECT_EQ(engine.lastError(), LibraryError::BadRevision);
    EXPECT_EQ(engine.GetLibraryErrorText(), "Library error (invalid file revision)");
    // An error without a wording of its own is shown by its number, here 100.
    engine.setLastError(LibraryError::BadCell);
    EXPECT_EQ(engine.GetLibraryErrorText(), "Library error (100)");
}

TEST(LibraryEngine, DamagedFilesGiveErrors) {
    kz::test::TempDir dir;
    const auto path = dir / "d.qv5";
    LibraryEngine engine;
    {
        LibraryFile* lib = engine.OpenOrCreateLibraryFile(path, LibraryShare::DenyWrite, nullptr, 5, 64);
        ASSERT_TRUE(saveEntry(engine, lib, "A", entryBytes(500, 1)));
        engine.CloseLibraryFile(lib);
    }
    const std::string good = kz::test::readFile(path);
    // Writes the given bytes over the file and reads everything back, returning the first error
    // from the open, the directory or a stream. The caller therefore need not know which step
    // meets the damage.
    auto tryRead = [&](const std::string& bytes) {
        kz::test::writeFile(path, bytes);
        LibraryFile* lib = engine.OpenLibraryFile(path, LibraryShare::DenyWrite, LibraryAccess::Read, nullptr, 64);
        if (!lib) return engine.lastError();
        LibraryError err = LibraryError::None;
        LibraryDirNode* list = engine.ReadLibraryDirectory(lib);
        // A null list stands for an empty directory as well as a failure, so lastError has to
        // decide.
        if (!list) err = engine.lastError();
        for (auto* n = list; n && err == LibraryError::None; n = n->next) {
            engine.RewindLibraryStream(lib, n->firstCell);
            Bytes b(21 + 4 + 500 + 4);
            err = engine.ReadLibraryStream(lib, b.size(), b.data());
        }
        engine.FreeLibraryDirectory(list);
        engine.CloseLibraryFile(lib);
        return err;
    };
    EXPECT_EQ(tryRead(good), LibraryError::None);
    // Where the header says the directory and the entry's chain start.
    const std::size_t dirCell = static_cast<std::uint8_t>(good[9]);
    // Within the directory cell come 3 link bytes, 2 bytes for the count and 1 for the length of
    // the name; the next byte is the low byte of the entry's first cell.
    const std::size_t entryCell = static_cast<std::uint8_t>(good[dirCell * 64 + 3 + 2 + 1]);
    std::string longName = good;
    longName[dirCell * 64 + 3 + 2] = static_cast<char>(81);  // directory record: name longer than 80
    EXPECT_EQ(tryRead(longName), LibraryError::BadDirectory);
    // The entry's first cell links to itself: the open for writing finds
    // the loop, and the library refuses every change.
    std::string loop = good;
    // A link is stored as high, low and middle byte, so the cell's own number goes into the
    // second.
    loop[entryCell * 64 + 0] = 0;
    loop[entryCell * 64 + 1] = static_cast<char>(entryCell);
    loop[entryCell * 64 + 2] = 0;
    kz::test::writeFile(path, loop);
    {
        LibraryFile* lib = engine.OpenLibraryFile(path, LibraryShare::DenyWrite, LibraryAccess::ReadWrite, nullptr, 64);
        ASSERT_NE(lib, nullptr);
        LibraryDirNode node;
        node.name = "A";
        EXPECT_EQ(engine.DeleteLibraryEntry(lib, node), LibraryError::Damaged);
        EXPECT_EQ(engine.lastError(), LibraryError::Damaged);
        EXPECT_EQ(engine.NewLibraryChain(lib), 0u);
        engine.CloseLibraryFile(lib);
    }
    // Neither the open for writing nor the refused changes may touch a damaged file.
    EXPECT_EQ(kz::test::readFile(path), loop);
    std::string outOfRange = good;
    // This is the high byte of the link, so the number becomes at least 0x7F0000.
    outOfRange[entryCell * 64 + 0] = 0x7F;  // a link beyond the cell count
    EXPECT_EQ(tryRead(outOfRange), LibraryError::BadCell);
    std::string lying = good;
    lying[17] = static_cast<char>(0xFF);  // block count beyond the file
    EXPECT_EQ(tryRead(lying), LibraryError::BadRevision);
}

TEST(LibraryEngine, RefusesToGrowPast32MiB) {
    kz::test::TempDir dir;
    const auto path = dir / "full.qv5";
    LibraryEngine engine;
    {
        LibraryFile* lib = engine.OpenOrCreateLibraryFile(path, LibraryShare::DenyWrite, nullptr, 5, 512);
        ASSERT_NE(lib, nullptr);
        engine.CloseLibraryFile(lib);
    }
    // Make it a file of 65535 blocks with every cell in use: one entry whose
    // chain runs through every cell after the directory.
    {
        // 65535 blocks of 512 bytes are 33,553,920 bytes, one block short of 32 MiB, and also the
        // largest count that fits the two bytes at offsets 17 and 18.
        const std::uint32_t cells = 65535;
        std::string file(cells * 512, '\0');
        std::string lib = kz::test::readFile(path);
        // The first 23 bytes come from a library the engine made itself, so that only the cell
        // count at 13 and the block count at 17 need to be changed.
        std::copy(lib.begin(), lib.begin() + 23, file.begin());
        std::memcpy(file.data() + 13, &cells, 4);
        file[17] = static_cast<char>(0xFF);
        file[18] = static_cast<char>(0xFF);
        const char dir[] = {1, 0, 4, 2, 0, 0, 0, 'F', 'u', 'l', 'l'};  // count 1, "Full" from cell 2
        // The directory is in cell 1, and its content starts after the 3 link bytes. The array has
        // no closing zero, since the length byte 4 bounds the name.
        std::memcpy(file.data() + 512 + 3, dir, sizeof dir);
        // The last link written is from cell 65533 to 65534. Cell 65534 keeps its zero link, which
        // ends the chain.
        for (std::uint32_t c = 2; c + 1 < cells; ++c) {
            const std::uint32_t next = c + 1;
            // The order is high, low, middle: for next = 300, which is 0x12C, the bytes are 0,
            // 0x2C and 0x01.
            file[c * 512 + 0] = static_cast<char>(next >> 16);
            file[c * 512 + 1] = static_cast<char>(next & 0xFF);
            file[c * 512 + 2] = static_cast<char>((next >> 8) & 0xFF);
        }
        kz::test::writeFile(path, file);
    }
    // Covers the header cell and the directory cell, both of which must be the same after the
    // refused growth.
    const auto before = kz::test::readFile(path).substr(0, 1024);
    LibraryFile* lib = engine.OpenLibraryFile(path, LibraryShare::DenyWrite, LibraryAccess::ReadWrite, nullptr, 512);
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(engine.NewLibraryChain(lib), 0u);
    EXPECT_EQ(engine.lastError(), LibraryError::TooBig);
    EXPECT_NE(engine.GetLibraryErrorText().find("32 MB"), std::string::npos);
    engine.CloseLibraryFile(lib);
    EXPECT_EQ(fs::file_size(path), 65535ull * 512);
    EXPECT_EQ(kz::test::readFile(path).substr(0, 1024), before);
}

TEST(LibraryEngine, TwoProgramsAreKeptApart) {
    kz::test::TempDir dir;
    const auto path = dir / "shared.qv5";
    LibraryEngine engine;
    engine.CloseLibraryFile(engine.OpenOrCreateLibraryFile(path, LibraryShare::DenyWrite, nullptr, 5, 512));
    LibraryEngine otherEngine;  // used in the child only
    LibraryFile* otherLib = nullptr;
    // The second holder has to be another process. The two callbacks run there, so otherLib stays
    // null in this one, and held() tells whether the open succeeded.
    kz::test::ChildHolder other(
        [&] {
            return (otherLib = otherEngine.OpenLibraryFile(path, LibraryShare::DenyWrite, LibraryAccess::ReadWrite,
                                                           nullptr, 512)) != nullptr;
        },
        [&] { otherEngine.CloseLibraryFile(otherLib); });
    ASSERT_TRUE(other.held());
    // Keeps the wait for the lock short, since the opens below are meant to fail while the child
    // has the file.
    engine.setLockWait(std::chrono::milliseconds(20));
    EXPECT_EQ(engine.OpenLibraryFile(path, LibraryShare::DenyWrite, LibraryAccess::ReadWrite, nullptr, 512), nullptr);
    EXPECT_EQ(engine.lastError(), LibraryError::CannotOpen);
    EXPECT_EQ(engine.lastOpenReason(), LibraryOpenReason::AccessDenied);
    // While the other program has the library open for writing, even an open for reading is
    // refused.
    EXPECT_EQ(engine.OpenLibraryFile(path, LibraryShare::DenyWrite, LibraryAccess::Read, nullptr, 512), nullptr);
    other.release();
    LibraryFile* lib = engine.OpenLibraryFile(path, LibraryShare::DenyWrite, LibraryAccess::ReadWrite, nullptr, 512);
    EXPECT_NE(lib, nullptr);
    engine.CloseLibraryFile(lib);
}

TEST(LibraryEngine, CopyAsksBeforeOverwriting) {
    kz::test::TempDir dir;
    LibraryEngine engine;
    LibraryFile* src = engine.OpenOrCreateLibraryFile(dir / "a.qv5", LibraryShare::DenyWrite, nullptr, 5, 128);
    ASSERT_TRUE(saveEntry(engine, src, "Sales", entryBytes(2500, 3)));
    LibraryFile* dst = engine.OpenOrCreateLibraryFile(dir / "b.qv5", LibraryShare::DenyWrite, nullptr, 5, 128);
    ASSERT_TRUE(saveEntry(engine, dst, "Target", entryBytes(10, 9)));
    // Closed because CopyLibraryEntry takes the target as a path and opens it itself; the source
    // stays open throughout.
    engine.CloseLibraryFile(dst);

    std::vector<std::string> asked;
    std::string caption;
    // The handler reads this by reference, so changing it later changes the reply to the next
    // question.
    int answer = kz::kIdNo;
    auto old = kz::setMessageHandler([&](int, std::string_view text) {
        asked.emplace_back(text);
        caption = kz::messageCaption();
        return answer;
    });
    EXPECT_TRUE(engine.CopyLibraryEntry(src, dir / "b.qv5", "Sales", "New"));
    EXPECT_TRUE(asked.empty());
    // Names match without regard to case, so "target" meets the existing "Target". The question
    // shows the caller's spelling, and the answer No makes the copy return false.
    EXPECT_FALSE(engine.CopyLibraryEntry(src, dir / "b.qv5", "sales", "target"));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Overwrite existing 'target' report?");
    EXPECT_EQ(caption, "Copy Report To");
    answer = kz::kIdYes;
    EXPECT_TRUE(engine.CopyLibraryEntry(src, dir / "b.qv5", "Sales", "Target"));
    // A missing source is reported through the same handler, so its text is the last one in the
    // list.
    EXPECT_FALSE(engine.CopyLibraryEntry(src, dir / "b.qv5", "Missing", "X"));
    EXPECT_EQ(asked.back(), "Library error (no such name) writing report");
    // The handler refers to local variables and must be gone before the test returns.
    kz::setMessageHandler(old);
    engine.CloseLibraryFile(src);

    dst = engine.OpenLibraryFile(dir / "b.qv5", LibraryShare::DenyWrite, LibraryAccess::Read, nullptr, 128);
    ASSERT_NE(dst, nullptr);
    // Both names now hold the full 2500-byte content, so the overwrite replaced the 10-byte entry
    // that Target had before.
    EXPECT_EQ(readEntry(engine, dst, "New", 21 + 4 + 2500 + 4), entryBytes(2500, 3));
    EXPECT_EQ(readEntry(engine, dst, "Target", 21 + 4 + 2500 + 4), entryBytes(2500, 3));
    engine.CloseLibraryFile(dst);
}
