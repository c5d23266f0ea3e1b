// Opening tables: refusals of damaged files, the open-file budget, aliases,
// memo kinds and memo pointers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "services/calendar.h"
#include "model/composite.h"
#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/xbase_model.h"

namespace kz::test {
namespace {

// Writes the bytes as a file and opens it in a new slot with the default alias. The slot index is
// dropped, so callers use slot 0 of a fresh model. The directory belongs to the caller and has to
// outlive the reads, since a closed table is reopened from its path.
EngineError openBytes(CKzComposite& m, const TempDir& dir, const std::string& bytes,
                      const std::string& name = "t.dbf") {
    std::string path = (dir / name).string();
    writeFile(path, bytes);
    int slot = -1;
    return xbase(m).mfopen(path, slot, true, nullptr);
}

// A record takes 16 bytes: one for the deletion flag, 10 for NAME and 5 for QTY. Several tests
// rely on these two fields and on the single record with "apple".
DbfBuilder simpleTable() {
    DbfBuilder b;
    b.fields = {{"NAME", 'C', 10}, {"QTY", 'N', 5}};
    b.records = {b.record({"apple", "3"})};
    return b;
}

TEST(OpenTable, DamagedHeadersAreRefusedAndLeaveNothingBehind) {
    // Each case changes one thing in a copy of a good table, so the expected code can only come
    // from that change.
    struct Case {
        const char* what;
        std::string bytes;
        EngineError code;
    };
    DbfBuilder b = simpleTable();
    std::string good = b.bytes();
    DbfBuilder shortHeader = b;
    shortHeader.headerLengthOverride = 20;  // cannot even hold the first descriptor
    DbfBuilder cutDescriptors = b;
    cutDescriptors.headerLengthOverride = 32 + 32 + 10;  // second descriptor cut: header too short for the fields
    DbfBuilder longFields = b;
    longFields.recordLengthOverride = 12;  // fields need 16
    DbfBuilder encrypted = b;
    encrypted.encrypted = 1;
    // With the default settings a field of unknown type refuses the whole table; the ignoreU
    // setting in the next test leaves out just the field.
    DbfBuilder unknown = b;
    unknown.fields.push_back({"ODD", 'X', 2});
    DbfBuilder badNumeric = b;
    badNumeric.fields[1].decimals = 7;  // more decimals than digits
    DbfBuilder onlyGeneral;
    onlyGeneral.fields = {{"G", 'G', 10}, {"P", 'P', 10}};
    // The 31 bytes are one short of the 32-byte file header, and the dBASE II case swaps only the
    // version byte of an otherwise good file.
    Case cases[] = {
        {"empty file", "", EngineError::NotDatabase},
        {"31 bytes", good.substr(0, 31), EngineError::NotDatabase},
        {"dBASE II", "\x02" + good.substr(1), EngineError::NotDatabase},
        {"header length below the descriptors", shortHeader.bytes(), EngineError::NotDatabase},
        {"header cut inside a descriptor", cutDescriptors.bytes(), EngineError::NotDatabase},
        {"fields longer than the record", longFields.bytes(), EngineError::NotDatabase},
        {"encrypted", encrypted.bytes(), EngineError::Encrypted},
        {"unknown type", unknown.bytes(), EngineError::UnknownFieldType},
        {"decimals above the length", badNumeric.bytes(), EngineError::UnknownFieldType},
        {"general and picture only", onlyGeneral.bytes(), EngineError::NoSupportedFields},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        CKzComposite m;
        EXPECT_EQ(openBytes(m, dir, c.bytes), c.code);
        // A refused open has to undo what it began: no file stays open, no slot is counted and no
        // field entry is left in the list.
        EXPECT_EQ(xbase(m).openFileCount(), 0);
        EXPECT_EQ(m.tableCount, 0);
        EXPECT_EQ(m.fieldCount(), 0u);
    }
    TempDir dir;
    CKzComposite m;
    // A file that does not exist has its own code, distinct from NotDatabase for one that opens
    // but cannot be used.
    std::string missing = (dir / "none.dbf").string();
    int slot = -1;
    EXPECT_EQ(xbase(m).mfopen(missing, slot, true, nullptr), EngineError::CannotOpenTable);
    EXPECT_EQ(m.tableCount, 0);
}

TEST(OpenTable, UnknownTypesLeftOutKeepLaterOffsets) {
    DbfBuilder b;
    b.fields = {{"A", 'C', 2}, {"ODD", 'X', 3}, {"B", 'C', 2}};
    b.records = {b.record({"aa", "xxx", "bb"})};
    TempDir dir;
    EngineSettings s;
    // Lets the open go on past the field of type X instead of failing with UnknownFieldType.
    s.ignoreU = true;
    CKzComposite m(s);
    ASSERT_EQ(openBytes(m, dir, b.bytes()), EngineError::Ok);
    ASSERT_EQ(m.fieldCount(), 2u);
    // The offset still counts the field left out: 1 for the deletion flag, 2 for A and 3 for ODD
    // put B at 6. Without those 3 bytes the read below would return part of ODD.
    EXPECT_EQ(m.GetFieldEntry(1)->recordOffset, 6);
    ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
    // lmfrdflds reads the record the slot's recordNumber names, so the number is set first. Record
    // numbers start at 1.
    m.Slot(0)->recordNumber = 1;
    xbase(m).lmfrdflds(*m.Slot(0));
    EXPECT_STREQ(m.GetFieldEntry(1)->textValue(), "bb");
}

TEST(OpenTable, FieldEntriesDescribeTheDescriptors) {
    DbfBuilder b;
    b.fields = {{"NAME", 'C', 100}, {"PRICE", 'N', 12, 2}, {"WIDE", 'N', 30, 3},
                {"WHEN", 'D', 8},   {"OK", 'L', 1},        {"NOTES", 'M', 10}};
    b.version = 0x83;
    TempDir dir;
    // Has to exist before the open, which opens the memo file along with the table; both are
    // counted at the end.
    writeFile(dir / "t.dbt", std::string(512, '\0'));
    CKzComposite m;
    ASSERT_EQ(openBytes(m, dir, b.bytes()), EngineError::Ok);
    struct Want {
        const char* name;
        std::uint32_t flags;
        int offset;
        int display;
        int decimals;
        std::uint32_t picture;
    };
    // Offsets run on from 1 by the length in the file, not by the width shown: NAME is shown 80
    // wide but still takes 100 bytes, so PRICE starts at 101 and WIDE at 101 + 12 = 113.
    Want want[] = {
        {"NAME", kFfUsed, 1, 80, 0, 0x11},  // longer than LongCharLimit: shown 80 wide
        {"PRICE", kFfUsed | kFfNumeric, 101, 11, 2, 0x3005},
        {"WIDE", kFfUsed | kFfNumeric, 113, 20, 0, 0x3005},  // integer part cut to 20 leaves no decimals
        {"WHEN", kFfUsed | kFfDate, 143, 8, 0, 0xA100},
        {"OK", kFfUsed | kFfLogical, 151, 1, 0, 0x11},
        {"NOTES", kFfUsed | kFfMemo, 152, 30, 0, 0x140},
    };
    ASSERT_EQ(m.fieldCount(), 6u);
    for (int i = 0; i < 6; ++i) {
        const FieldEntry& e = *m.GetFieldEntry(i);
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.name, want[i].name);
        EXPECT_EQ(e.fieldFlags, want[i].flags);
        EXPECT_EQ(e.recordOffset, want[i].offset);
        EXPECT_EQ(e.displayWidth, want[i].display);
        EXPECT_EQ(e.decimals, want[i].decimals);
        EXPECT_EQ(e.picture, want[i].picture);
        EXPECT_EQ(e.tableSlot, 0);
        EXPECT_EQ(e.objectFlags, 128u);
    }
    EXPECT_EQ(m.Slot(0)->alias, "t");
    EXPECT_EQ(xbase(m).openFileCount(), 2);  // table and memo file
}

TEST(OpenTable, OpenFileBudget) {
    TempDir dir;
    writeFile(dir / "t.dbf", simpleTable().bytes());
    CKzComposite m;  // KZDHANDLES 55: 39 files, so 38 tables
    ASSERT_EQ(m.engine.maxOpenFiles, 39);
    // The same file under the same alias is enough, because each open takes a slot and a file of
    // its own.
    for (int i = 0; i < 38; ++i) {
        std::string p = (dir / "t.dbf").string();
        int slot = -1;
        ASSERT_EQ(xbase(m).mfopen(p, slot, true, "T"), EngineError::Ok) << i;
    }
    // Taken before the open that goes over the budget, to show that this open adds no fields.
    // NoFileHandles is the code for no room to open; NoFileHandle, further down, is the code for a
    // close or reopen that cannot be done.
    std::uint32_t fields = m.fieldCount();
    std::string p = (dir / "t.dbf").string();
    int slot = -1;
    EXPECT_EQ(xbase(m).mfopen(p, slot, true, "T"), EngineError::NoFileHandles);
    EXPECT_EQ(m.fieldCount(), fields);
    EXPECT_EQ(m.tableCount, 38);

    // Closing files for the budget takes the most recently used one, and a
    // reader reopens it on demand.
    TableSlot& first = *m.Slot(0);
    ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
    first.recordNumber = 1;
    xbase(m).lmfrdflds(first);  // slot 0 is now the most recent
    EXPECT_EQ(xbase(m).CloseMostRecentFile(), EngineError::Ok);
    // Only the file is closed. The slot and its field entries stay, which is what lets the next
    // read open the file again.
    EXPECT_FALSE(xbase(m).files(first).dataFile.isOpen());
    EXPECT_EQ(xbase(m).openFileCount(), 37);
    // This read finds the file closed and opens it on its own, taking the count from 37 back to
    // 38.
    first.recordNumber = 1;
    xbase(m).lmfrdflds(first);
    EXPECT_TRUE(xbase(m).files(first).dataFile.isOpen());
    EXPECT_STREQ(m.GetFieldEntry(0)->textValue(), "apple");
    EXPECT_EQ(xbase(m).openFileCount(), 38);

    // With no file open there is nothing to close, which is reported as an error and not as
    // success.
    CKzComposite none;
    EXPECT_EQ(xbase(none).CloseMostRecentFile(), EngineError::NoFileHandle);
}

TEST(OpenTable, ReopenedSlotKeepsItsRelationAfterAFailure) {
    TempDir dir;
    CKzComposite m;
    ASSERT_EQ(openBytes(m, dir, simpleTable().bytes(), "m.dbf"), EngineError::Ok);
    std::string related = (dir / "r.dbf").string();
    writeFile(related, simpleTable().bytes());
    int slot = -1;
    ASSERT_EQ(xbase(m).mfopen(related, slot, true, "REL"), EngineError::Ok);
    ASSERT_EQ(slot, 1);
    // The reference is kept through all the opens below, so a reopen has to reuse this slot
    // object. The parent's firstChild points to it as well, and a new object would leave that
    // pointer dangling.
    TableSlot& t = *m.Slot(1);
    // The relation is set by hand, so the checks below can tell whether a failed open resets any
    // part of it.
    t.linkField = 1;
    t.relationFlags = kRelScan | kRelNoMatchBlank;
    t.parent = m.Slot(0);
    m.Slot(0)->firstChild = &t;
    const std::uint32_t fields = m.fieldCount();

    writeFile(related, std::string(20, 'x'));  // damaged since
    // Passing false with a slot number reopens that slot instead of adding one. The 20 bytes are
    // fewer than a file header, hence NotDatabase.
    EXPECT_EQ(xbase(m).mfopen(related, slot, false, nullptr), EngineError::NotDatabase);
    ASSERT_EQ(m.Slot(1), &t);
    EXPECT_EQ(m.tableCount, 2);
    EXPECT_EQ(t.linkField, 1);
    EXPECT_EQ(t.relationFlags, kRelScan | kRelNoMatchBlank);
    EXPECT_EQ(t.parent, m.Slot(0));
    EXPECT_EQ(m.Slot(0)->firstChild, &t);
    EXPECT_EQ(t.alias, "REL");
    // The slot survives the failure with its file closed, so only the parent table is still
    // counted as open.
    EXPECT_FALSE(xbase(m).files(t).dataFile.isOpen());
    EXPECT_EQ(xbase(m).openFileCount(), 1);
    // The two entries of the earlier file stay in the list even after the failed reopen.
    EXPECT_EQ(m.fieldCount(), fields);

    // Reopened with a file of shorter records, the entries of the earlier
    // file still in the list read as empty, never past the record.
    DbfBuilder narrow;
    // A record is now 3 bytes long, while the old NAME entry starts at offset 1 with 10 bytes and
    // the old QTY entry starts at offset 11, past the end.
    narrow.fields = {{"N", 'C', 2}};
    narrow.records = {narrow.record({"ab"}), narrow.record({"cd"})};
    writeFile(related, narrow.bytes());
    ASSERT_EQ(xbase(m).mfopen(related, slot, false, nullptr), EngineError::Ok);
    ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
    // Record 1 is read last, so the new field must end as "ab"; "cd" would mean the second read
    // left the old value.
    for (std::uint32_t r : {2u, 1u}) {
        t.recordNumber = r;
        xbase(m).lmfrdflds(t);
    }
    // With fields at 4, entries 2 and 3 are NAME and QTY of the earlier file, and entry 4 is the
    // new N. An empty number reads as the blank number, not as 0.
    EXPECT_STREQ(m.GetFieldEntry(fields - 2)->textValue(), "");
    EXPECT_TRUE(isBlankNumber(m.GetFieldEntry(fields - 1)->numberValue()));
    EXPECT_STREQ(m.GetFieldEntry(fields)->textValue(), "ab");
    // Record access ends before the entries are deleted. The loop then deletes from the end of the
    // list until only the two entries of slot 0 are left.
    m.EndRecordAccess();
    while (m.fieldCount() > fields - 2) m.DeleteFieldEntry(m.GetFieldEntry(m.fieldCount() - 1), 1);

    writeFile(related, simpleTable().bytes());
    EXPECT_EQ(xbase(m).mfopen(related, slot, false, nullptr), EngineError::Ok);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(xbase(m).openFileCount(), 2);

    // Handles for another user: not when fewer files are open, nor when
    // closing is not allowed.
    EXPECT_EQ(xbase(m).ReleaseFileHandles(3), EngineError::NoFileHandle);
    // Nothing is closed unless the full number can be met: with two files open, asking for three
    // leaves both open.
    EXPECT_EQ(xbase(m).openFileCount(), 2);
    // A negative count is taken by its size, so -2 closes both files.
    EXPECT_EQ(xbase(m).ReleaseFileHandles(-2), EngineError::Ok);
    EXPECT_EQ(xbase(m).openFileCount(), 0);
    // Opens this slot's file alone; the parent table stays closed.
    EXPECT_EQ(xbase(m).ReopenDataFile(t), EngineError::Ok);
    EXPECT_EQ(xbase(m).openFileCount(), 1);
    // With allowW off, both ways of closing a file refuse, although one is open.
    m.settings.allowW = false;
    EXPECT_EQ(xbase(m).ReleaseFileHandles(1), EngineError::NoFileHandle);
    EXPECT_EQ(xbase(m).CloseMostRecentFile(), EngineError::NoFileHandle);
    EXPECT_EQ(xbase(m).openFileCount(), 1);

    // A file that went away since cannot be reopened: 3080.
    m.settings.allowW = true;
    // Closes the only open file, which is the one of t, so that the next reopen has to go to the
    // disk.
    ASSERT_EQ(xbase(m).CloseMostRecentFile(), EngineError::Ok);
    std::filesystem::remove(related);
    // Cleared so that the check below proves ReopenDataFile sets lastError as well as returning
    // the code.
    m.engine.lastError = EngineError::Ok;
    EXPECT_EQ(xbase(m).ReopenDataFile(t), EngineError::NoFileHandle);
    EXPECT_EQ(m.engine.lastError, EngineError::NoFileHandle);
    EXPECT_EQ(xbase(m).openFileCount(), 0);
}

// A name that starts with a digit gives the fixed KZFILE. Characters such as a hyphen or a blank
// become underscores, and the result is cut to 8 characters: "ORDERS 97" becomes ORDERS_97 and
// then ORDERS_9.
TEST(OpenTable, Aliases) {
    struct Case {
        const char* file;
        const char* alias;
    } cases[] = {
        {"cust.dbf", "CUST"},
        {"123.DBF", "KZFILE"},
        {"A-B.DBF", "A_B"},
        {"ORDERS 97.DBF", "ORDERS_9"},
    };
    for (const auto& c : cases) {
        CKzComposite m;
        std::string alias;
        m.MakeDefaultAlias(std::string("C:\\DATA\\") + c.file, alias);
        // The alias keeps the case of the file name, so cust.dbf gives "cust"; this case is
        // checked here and not against the table.
        if (std::string(c.file) == "cust.dbf") {
            EXPECT_EQ(alias, "cust");
            continue;
        }
        EXPECT_EQ(alias, c.alias) << c.file;
    }
    // The dot belongs to the directory, so NAME has no extension and the new one is appended
    // instead of replacing everything after DIR.
    std::string p = "C:\\DIR.X\\NAME";
    CKzComposite::ReplaceFileExtension(p, ".DBT");
    EXPECT_EQ(p, "C:\\DIR.X\\NAME.DBT");
    p = "/data/t.dbf";
    CKzComposite::ReplaceFileExtension(p, ".FPT");
    EXPECT_EQ(p, "/data/t.FPT");
    // The base name comes back in capitals. It loses a .dbf extension but keeps others, as the
    // .TXT shows.
    EXPECT_EQ(CKzComposite::GetBaseFileName("c:\\data\\cust.dbf"), "CUST");
    EXPECT_EQ(CKzComposite::GetBaseFileName("orders.txt"), "ORDERS.TXT");
}

// Writes a table with a single memo field and, if asked, its memo file, then opens them. Check
// code first: record access is prepared only when the open succeeded, so read needs
// EngineError::Ok. The model is declared after the directory and is therefore destroyed before it.
struct MemoTable {
    TempDir dir;
    CKzComposite m;
    EngineError code = EngineError::Ok;
    MemoTable(std::uint8_t version, int pointerLength, const std::vector<std::string>& pointers,
              const std::string& memoExt, const std::string& memoBytes) {
        DbfBuilder b;
        b.version = version;
        b.fields = {{"M", 'M', pointerLength}};
        // Each record is a blank deletion flag plus the pointer bytes as given, so binary pointers
        // with zero bytes go in unchanged. Each pointer therefore has to be exactly pointerLength
        // bytes long.
        for (const auto& p : pointers) b.records.push_back(" " + p);
        writeFile(dir / "t.dbf", b.bytes());
        if (!memoExt.empty()) writeFile(dir / ("t" + memoExt), memoBytes);
        std::string path = (dir / "t.dbf").string();
        int slot = -1;
        code = xbase(m).mfopen(path, slot, true, nullptr);
        if (code == EngineError::Ok) {
            // An EXPECT, because the ASSERT macros return from the function and cannot be used in
            // a constructor.
            EXPECT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
        }
    }
    // Reads record n and returns the header kept with the field's value. lastError is cleared
    // first, so afterwards it tells only about this read. The header belongs to the field and not
    // to the record, so check it before reading another one.
    MemoValueHeader& read(std::uint32_t n) {
        m.engine.lastError = EngineError::Ok;
        m.Slot(0)->recordNumber = n;
        xbase(m).lmfrdflds(*m.Slot(0));
        ++m.engine.recordsRead;
        return *memoHeaderOf(m.GetFieldEntry(0)->value);
    }
};

// Builds a memo file of zeros with only the block size filled in, high byte first at offsets 6 and
// 7: 64 gives 0x00 0x40. The file size matters too, since pointers are checked against it.
std::string fptHeader(int blockSize, std::size_t fileSize) {
    std::string h(fileSize, '\0');
    h[6] = static_cast<char>(blockSize >> 8);
    h[7] = static_cast<char>(blockSize & 0xFF);
    return h;
}

TEST(MemoFiles, KindsBlockSizesAndPointers) {
    {  // FoxPro memo file with 64-byte blocks: block 3 starts at byte 192.
        MemoTable t(0xF5, 10, {"         3", "          ", "         3", "         4"}, ".fpt", fptHeader(64, 1024));
        ASSERT_EQ(t.code, EngineError::Ok);
        EXPECT_TRUE(t.m.Slot(0)->fileFlags & kSfMemoFpt);
        EXPECT_EQ(xbase(t.m).files(0).memoBlockSize, 64);
        MemoValueHeader& h = t.read(1);
        EXPECT_EQ(h.readOffset, 192);
        // A FoxPro pointer holds just a block number, so the end is still unknown here; the .DBV
        // and .SMT pointers below carry a length and give memoEnd at once.
        EXPECT_EQ(h.memoEnd, -1);
        EXPECT_TRUE(h.memoFlags & kMemoMustRead);
        EXPECT_EQ(t.read(2).readOffset, 0);  // blanks: no memo
        // The order of these reads matters. Record 2 has set the pointer to 0, so record 3 counts
        // as a change; reading record 3 again straight after does not.
        EXPECT_TRUE(t.read(3).memoFlags & kMemoMustRead) << "pointer changed from 0";
        EXPECT_FALSE(t.read(3).memoFlags & kMemoMustRead) << "same pointer keeps the text read";
        EXPECT_EQ(t.read(4).readOffset, 256);
    }
    {  // Visual FoxPro: binary block numbers, and a missing memo file is an error.
        std::string hdr = fptHeader(64, 640);
        // The explicit length keeps the zero bytes, which would otherwise end the string. The
        // number is stored low byte first, so this is block 2, at 2 * 64 = 128.
        MemoTable t(0x30, 4, {std::string("\x02\0\0\0", 4)}, ".fpt", hdr);
        ASSERT_EQ(t.code, EngineError::Ok);
        EXPECT_EQ(t.read(1).readOffset, 128);
        // The pointer is zero, so no memo is ever needed, and yet the open fails: the memo file is
        // looked for at open, not at the first read. The table already opened is closed again.
        MemoTable missing(0x30, 4, {std::string(4, '\0')}, "", "");
        EXPECT_EQ(missing.code, EngineError::CannotOpenMemo);
        EXPECT_EQ(missing.m.GetEngineErrorText(missing.code), "Cannot open memo file for t.dbf");
        EXPECT_EQ(xbase(missing.m).openFileCount(), 0);
        EXPECT_EQ(missing.m.fieldCount(), 0u);
    }
    {  // dBASE III table without its .dbt but with an .fpt of the same name.
        // The .fpt is used in place of the .dbt and sets the memo kind, so its block size of 32
        // applies and block 1 starts at byte 32.
        MemoTable t(0x83, 10, {"         1"}, ".fpt", fptHeader(32, 256));
        ASSERT_EQ(t.code, EngineError::Ok);
        EXPECT_TRUE(t.m.Slot(0)->fileFlags & kSfMemoFpt);
        EXPECT_EQ(t.read(1).readOffset, 32);
    }
    {  // dBASE IV: block size at offset 20.
        std::string dbt(2048, '\0');
        // Low byte first, unlike the FoxPro header: 0x00 0x01 is 256, and block 2 starts at 512.
        dbt[20] = 0x00;
        dbt[21] = 0x01;  // 256
        MemoTable t(0x8B, 10, {"         2"}, ".dbt", dbt);
        ASSERT_EQ(t.code, EngineError::Ok);
        EXPECT_EQ(xbase(t.m).files(0).memoBlockSize, 256);
        EXPECT_EQ(t.read(1).readOffset, 512);
    }
    {  // A version-0x03 table with a memo field wants a .DBV file.
        MemoTable t(0x03, 10, {"         1"}, "", "");
        EXPECT_EQ(t.code, EngineError::CannotOpenMemo);
        std::string dbv(64, '\0');
        dbv[0] = static_cast<char>(0xDC);
        // The first four bytes come back as memoEnd 5. The same pointer serves the refused file
        // below, which differs in its content and does not begin with 0xDC.
        std::string ptr = std::string("\x05\0\0\0", 4) + std::string("\x0A\0\0\0", 4) + std::string("\0\x03", 2);
        MemoTable ok(0x03, 10, {ptr}, ".dbv", dbv);
        ASSERT_EQ(ok.code, EngineError::Ok);
        MemoValueHeader& h = ok.read(1);
        EXPECT_EQ(h.readOffset, 16);
        EXPECT_EQ(h.memoEnd, 5);
        MemoTable bad(0x03, 10, {ptr}, ".dbv", std::string(64, 'x'));
        EXPECT_EQ(bad.code, EngineError::CannotOpenMemo);
    }
    {  // .SMT: length and block number in binary; blanks mean no memo.
        std::string smt(1024, '\0');
        smt[4] = 32;
        // After two leading bytes come length 7 and block 2, which at 32 bytes a block starts at
        // 64. The blank pointer has to be caught before decoding, or its bytes would read as the
        // number 0x20202020.
        std::string ptr = std::string("\0\0", 2) + std::string("\x07\0\0\0", 4) + std::string("\x02\0\0\0", 4);
        MemoTable t(0x85, 10, {ptr, std::string(10, ' ')}, ".smt", smt);
        ASSERT_EQ(t.code, EngineError::Ok);
        EXPECT_EQ(t.read(1).readOffset, 64);
        EXPECT_EQ(t.read(1).memoEnd, 7);
        EXPECT_EQ(t.read(2).readOffset, 0);
        EXPECT_EQ(t.read(2).memoEnd, 0);
    }
}

TEST(MemoFiles, PointersOutsideTheMemoFileAreAnEngineError) {
    // The memo file is 128 bytes long: block 1 at 64 lies inside it, while block 99 would start at
    // 6336. The bad pointer sets the error and leaves the offset at 0, as for no memo.
    MemoTable t(0xF5, 10, {"        99", "         1"}, ".fpt", fptHeader(64, 128));
    ASSERT_EQ(t.code, EngineError::Ok);
    MemoValueHeader& h = t.read(1);
    EXPECT_EQ(t.m.engine.lastError, EngineError::MemoReadError);
    EXPECT_EQ(h.readOffset, 0);
    EXPECT_EQ(t.read(2).readOffset, 64);
    EXPECT_EQ(t.m.engine.lastError, EngineError::Ok);
    // A memo another program added since the open is no damage.
    {
        // The inner scope closes the stream, so the bytes are in the file before the next read. It
        // grows to 128 + 6336 = 6464 bytes and block 99 now lies inside, which the reader must
        // find out without reopening the table.
        std::ofstream grow((t.dir / "t.fpt").string(), std::ios::binary | std::ios::app);
        grow << std::string(99 * 64, '\0');
    }
    EXPECT_EQ(t.read(1).readOffset, 99 * 64);
    EXPECT_EQ(t.m.engine.lastError, EngineError::Ok);

    std::string smt(128, '\0');
    smt[4] = 32;
    // The start is fine, block 2 at byte 64, but a length of 255 would run to 319 in a file of 128
    // bytes. The length is checked as well as the start.
    std::string tooLong = std::string("\0\0", 2) + std::string("\xFF\0\0\0", 4) + std::string("\x02\0\0\0", 4);
    MemoTable s(0x85, 10, {tooLong}, ".smt", smt);
    ASSERT_EQ(s.code, EngineError::Ok);
    EXPECT_EQ(s.read(1).readOffset, 0);
    EXPECT_EQ(s.m.engine.lastError, EngineError::MemoReadError);
}

TEST(MemoFiles, SharedFixturesWithEveryMemoKind) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    // A kind of 0 means that none of the memo kind flags is set, as for the plain dBASE III memo
    // file.
    struct Case {
        const char* table;
        std::uint32_t kind;
        int blockSize;
    } cases[] = {
        {"xbase/infused-dbf/dbase_83.dbf", 0, 512},
        {"xbase/infused-dbf/dbase_8b.dbf", kSfMemoDbt4, 512},
        {"xbase/infused-dbf/dbase_f5.dbf", kSfMemoFpt, 64},
        {"xbase/infused-dbf/dbase_30.dbf", kSfMemoFpt, 64},
        {"xbase/dbfread/tests/cases/memotest.dbf", kSfMemoFpt, 512},
        {"xbase/php-xbase/dBase/dBaseVII.dbf", kSfMemoDbt4, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        CKzComposite m;
        std::string p = sharedFixture(c.table).string();
        int slot = -1;
        ASSERT_EQ(xbase(m).mfopen(p, slot, true, nullptr), EngineError::Ok);
        EXPECT_EQ(m.Slot(slot)->fileFlags & kSfMemoKindMask, c.kind);
        EXPECT_EQ(xbase(m).files(slot).memoBlockSize, c.blockSize);
    }
}

}  // namespace
}  // namespace kz::test

namespace kz::test {
namespace {

// Tables and memo files with bytes of their headers changed at random
// (a fixed seed) open and decode, or are refused with an engine code: never
// a read outside a buffer (the sanitizer build runs this too).
TEST(DamagedFiles, ChangedHeaderBytesNeverReadOutsideABuffer) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    // A null memo marks a table without a memo file: nothing is written beside it and all changes
    // go to the table.
    struct Source {
        const char* table;
        const char* memo;
        const char* memoExt;
    } sources[] = {
        {"xbase/infused-dbf/dbase_83.dbf", "xbase/infused-dbf/dbase_83.dbt", ".dbt"},
        {"xbase/infused-dbf/dbase_30.dbf", "xbase/infused-dbf/dbase_30.fpt", ".fpt"},
        {"xbase/php-xbase/dBase/dBaseVII.dbf", "xbase/php-xbase/dBase/dBaseVII.dbt", ".dbt"},
        {"xbase/infused-dbf/dbase_31.dbf", nullptr, nullptr},
    };
    // Unsigned arithmetic wraps by definition, so the same changes come in every run and a failing
    // round can be repeated. The shift drops the lowest bits, which repeat quickly in a generator
    // of this kind.
    std::uint32_t seed = 12345;
    auto next = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFF;
    };
    int opened = 0, refused = 0;
    for (const auto& s : sources) {
        const std::string table = readFile(sharedFixture(s.table));
        const std::string memo = s.memo ? readFile(sharedFixture(s.memo)) : std::string();
        for (int round = 0; round < 60; ++round) {
            TempDir dir;
            std::string t = table, m = memo;
            int changes = 1 + static_cast<int>(next() % 4);
            for (int c = 0; c < changes; ++c) {
                // A table without a memo skips the second draw altogether; otherwise about one
                // change in three goes to the memo file.
                bool inMemo = !m.empty() && next() % 3 == 0;
                std::string& target = inMemo ? m : t;
                // Keeps the changes near the start, where the headers and first field descriptors
                // are: 32 bytes of the memo file, 200 of the table.
                std::size_t span = std::min<std::size_t>(target.size(), inMemo ? 32 : 200);
                target[next() % span] = static_cast<char>(next() & 0xFF);
            }
            // About one round in ten also cuts the table short, at any length from 0 to one byte
            // less than before.
            if (next() % 10 == 0) t.resize(next() % t.size());
            writeFile(dir / "t.dbf", t);
            if (s.memo) writeFile(dir / (std::string("t") + s.memoExt), m);
            CKzComposite model;
            std::string path = (dir / "t.dbf").string();
            int slot = -1;
            EngineError code = xbase(model).mfopen(path, slot, true, nullptr);
            if (code != EngineError::Ok) {
                // A refusal has to carry a code from the engine's range and, as in the tests
                // above, leave no open file and no field entry.
                EXPECT_TRUE(engineErrorNumber(code) >= 3073 && engineErrorNumber(code) <= 3220) << code;
                EXPECT_EQ(xbase(model).openFileCount(), 0);
                EXPECT_EQ(model.fieldCount(), 0u);
                ++refused;
                continue;
            }
            ++opened;
            ASSERT_EQ(model.PrepareRecordAccess(0), EngineError::Ok);
            TableSlot& ts = *model.Slot(slot);
            // A changed header can claim a huge number of records, so the cap keeps the test
            // short; records past the real end may still be asked for, and TableReadError is
            // accepted for them.
            std::uint32_t n = std::min<std::uint32_t>(ts.recordCount, 200);
            for (std::uint32_t r = 1; r <= n; ++r) {
                model.engine.lastError = EngineError::Ok;
                ts.recordNumber = r;
                xbase(model).lmfrdflds(ts);
                EXPECT_TRUE(model.engine.lastError == EngineError::Ok ||
                            model.engine.lastError == EngineError::TableReadError ||
                            model.engine.lastError == EngineError::MemoReadError)
                    << model.engine.lastError;
            }
        }
    }
    // Both outcomes have to occur, or the rounds would have tested only the refusals or only the
    // reads.
    EXPECT_GT(opened, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace kz::test
