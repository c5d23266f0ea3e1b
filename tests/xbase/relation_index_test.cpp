// Setting up a related table's index and relation: key types against the
// link field, levels, link marks and what a failure leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/test_support.h"
#include "tests/xbase/dbf_builder.h"
#include "tests/xbase/xbase_model.h"
#include "xbase/index/index_types.h"

namespace kz {
namespace {

using test::DbfBuilder;

// A master table of our own (NUM N10, DAY D8, NAME C20) and related tables
// from the shared fixtures.
struct Relations : ::testing::Test {
    test::TempDir dir;
    CKzComposite model;
    XbaseTables* tables = nullptr;
    // Every test starts from this one open master table. They treat it as slot 0: field() looks
    // there by default, and most SetTableIndex calls pass 0 as their first argument.
    void SetUp() override {
        tables = &test::xbase(model);
        DbfBuilder b;
        b.fields = {{"NUM", 'N', 10}, {"DAY", 'D', 8}, {"NAME", 'C', 20}};
        // The number is padded on the left to the ten characters of NUM, and the date fills the
        // eight of DAY.
        b.records.push_back(b.record({"        42", "20240131", "Smith"}));
        test::writeFile(dir / "M.DBF", b.bytes());
        std::string path = (dir / "M.DBF").string();
        int slot = -1;
        ASSERT_EQ(tables->mfopen(path, slot, true, nullptr), EngineError::Ok);
    }
    // Opens a table and returns the slot that mfopen filled in. It uses EXPECT because gtest's
    // ASSERT macros need a function returning void, so after a failed open the test goes on with
    // whatever slot holds.
    int openRelated(const std::string& path, const char* alias) {
        std::string p = path;
        int slot = -1;
        EXPECT_EQ(tables->mfopen(p, slot, true, alias), EngineError::Ok) << path;
        return slot;
    }
    // Searches by name and slot together, so a field of the same name in another table is not
    // picked up. The result is an index into model.fields, the form SetTableIndex and
    // GetFieldEntry take, or -1 if nothing matches.
    int field(const std::string& name, int slot = 0) const {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == name && model.fields[i]->tableSlot == slot) return static_cast<int>(i);
        return -1;
    }
};

TEST_F(Relations, KeyTypesMustFitTheLinkField) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    // The text in what does more than label failures: the loop searches it for "FoxPro" and "NTX
    // of 8" to choose extra checks, so rewording a case can silently drop them. keyType is read
    // only where Ok is expected, hence the 0 in the refused cases.
    struct Case {
        const char* what;
        const char* table;
        const char* index;
        const char* link;
        int kind;
        EngineError expected;
        char keyType;
    };
    const Case cases[] = {
        {"numeric link, character NDX", "dbd-xbase/ndx-char.dbf", "dbd-xbase/ndx-char.ndx", "NUM", 0,
         EngineError::KeyTypeMismatch, 0},
        {"numeric link, numeric NDX", "dbd-xbase/ndx-num.dbf", "dbd-xbase/ndx-num.ndx", "NUM", 0, EngineError::Ok, 'N'},
        {"character link, numeric NDX", "dbd-xbase/ndx-num.dbf", "dbd-xbase/ndx-num.ndx", "NAME", 0,
         EngineError::KeyTypeMismatch, 0},
        {"date link, numeric-kind NDX of dates", "dbd-xbase/ndx-date.dbf", "dbd-xbase/ndx-date.ndx", "DAY", 2,
         EngineError::Ok, 'D'},
        {"date link, NTX of 8-character dates", "openminigui/BASIC/EDIT_EXTENDED/Test2.dbf",
         "openminigui/BASIC/EDIT_EXTENDED/test2hir.ntx", "DAY", 0, EngineError::Ok, 'D'},
        {"date link, NTX of 20 characters", "openminigui/BASIC/EDIT_EXTENDED/Test2.dbf",
         "openminigui/BASIC/EDIT_EXTENDED/test2las.ntx", "DAY", 0, EngineError::KeyTypeMismatch, 0},
        {"character link, NTX of 78 characters", "dbd-xbase/ntx-char.dbf", "dbd-xbase/ntx-char.ntx", "NAME", 1,
         EngineError::Ok, 'C'},
        {"numeric link, FoxPro CDX tag of 8-byte keys", "codebase/DATA/ENROLL.DBF", "codebase/DATA/ENROLL.CDX", "NUM",
         0, EngineError::Ok, 'N'},
    };
    for (const auto& c : cases) {
        const int slot = openRelated(test::sharedFixture(std::string("xbase/") + c.table).string(), "REL");
        TableSlot* s = model.Slot(slot);
        // Counted once the related table is open, so that before + 1 below stands for the index
        // file alone.
        const int before = tables->openFileCount();
        // Only the CDX case names a tag. The search is case-sensitive, so a path ending in ".cdx"
        // would get an empty tag.
        const std::string tag = std::string(c.index).find(".CDX") != std::string::npos ? "ENR_ID" : "";
        const EngineError rc = tables->SetTableIndex(
            0, slot, field(c.link), test::sharedFixture(std::string("xbase/") + c.index).string(), c.kind, 0x20, tag);
        EXPECT_EQ(rc, c.expected) << c.what;
        if (rc == EngineError::Ok) {
            EXPECT_EQ(tables->indexKeyType(slot), c.keyType) << c.what;
            EXPECT_EQ(tables->openFileCount(), before + 1) << c.what;
            EXPECT_TRUE(model.GetFieldEntry(field(c.link))->fieldFlags & kFfLinkField) << c.what;
        } else {
            // Nothing stays open, and the slot is as it was.
            EXPECT_FALSE(tables->hasIndex(slot)) << c.what;
            EXPECT_EQ(tables->openFileCount(), before) << c.what;
            EXPECT_TRUE(s->indexPath.empty()) << c.what;
            EXPECT_EQ(s->relationFlags, 0) << c.what;
        }
        if (std::string(c.what).find("FoxPro") != std::string::npos) {
            EXPECT_EQ(s->keyLength, 8) << c.what;
            EXPECT_TRUE(s->state & kStFoxIndex) << c.what;
        }
        if (std::string(c.what).find("NTX of 8") != std::string::npos) {
            // One more than the eight characters of the date key.
            EXPECT_EQ(s->keyLength, 9) << c.what;
            EXPECT_TRUE(s->state & kStTextKeys) << c.what;
        }
        // Each case opens its table afresh under the alias REL, so the slot is released first. The
        // pointer s must not be used after this.
        model.FreeTableSlot(slot);
    }
}

// An MDX file of one tag "K" over one key: the tag header's type letter,
// key length and the key's stored bytes as given.
std::string oneTagMdx(char letter, int keyLength, const std::string& key) {
    // Six zero-filled blocks of 512 bytes, 3072 in all. Only the bytes set below differ from zero,
    // and block numbers in the file count in these 512-byte units: block 4 starts at 2048, block 5
    // at 2560.
    std::string file(6 * 512, '\0');
    // Stores a 16-bit value low byte first: 1024, or 0x0400, becomes 00 04.
    auto le16 = [&](std::size_t at, unsigned v) {
        file[at] = static_cast<char>(v & 0xFF);
        file[at + 1] = static_cast<char>(v >> 8);
    };
    file[0] = 2;
    le16(22, 1024);
    file[25] = 32;
    file[28] = 1;
    file[544] = 4;  // the tag header's block
    file[548] = 'K';
    // These offsets must agree with the block numbers written into the file, 4 for the tag header
    // and 5 for the root. Moving a block means changing both.
    const std::size_t h = 4 * 512, leaf = 5 * 512;
    file[h] = 5;  // the root block
    file[h + 9] = letter;
    le16(h + 12, static_cast<unsigned>(keyLength));
    // The entry is four bytes longer than its key, so 4 gives 8 and 8 gives 12. In the leaf the
    // entry begins at offset 8 and its key at offset 12.
    le16(h + 18, static_cast<unsigned>(keyLength + 4));
    file[h + 24] = 'K';
    file[leaf] = 1;
    file[leaf + 8] = 1;
    // Copies the bytes given, not keyLength of them, so a shorter key keeps zeros behind it. With
    // 500 bytes left after this offset, a longer key would run past the string.
    std::memcpy(file.data() + leaf + 12, key.data(), key.size());
    return file;
}

// Level-7 MDX tags link by number where their keys have a numeric form
// (4-byte integers); a timestamp or double tag, whose keys a number cannot
// seek, is refused instead of never matching.
TEST_F(Relations, LevelSevenMdxTagsLinkOnlyByKeysANumberSeeks) {
    // The related table has a field but no records, as only the setting up of the relation is
    // tested, not a look-up.
    DbfBuilder b;
    b.fields = {{"V", 'C', 4}};
    test::writeFile(dir / "R.DBF", b.bytes());
    const struct {
        char letter;
        int keyLength;
        EngineError expected;
    } cases[] = {{'I', 4, EngineError::Ok},
                 {'+', 4, EngineError::Ok},
                 {'@', 8, EngineError::KeyTypeMismatch},
                 {'O', 8, EngineError::KeyTypeMismatch}};
    for (const auto& c : cases) {
        // The explicit length 4 keeps the zero bytes, which would otherwise end the string after
        // its first character. The 8-byte tags get the same four bytes, followed by the zeros of
        // the block.
        test::writeFile(dir / "LINK.MDX", oneTagMdx(c.letter, c.keyLength, std::string("\x80\0\0\x2A", 4)));
        const int slot = openRelated((dir / "R.DBF").string(), "R");
        const int before = tables->openFileCount();
        EXPECT_EQ(tables->SetTableIndex(0, slot, field("NUM"), (dir / "LINK.MDX").string(), 0, 0x20, "K"), c.expected)
            << c.letter;
        if (c.expected == EngineError::Ok)
            EXPECT_EQ(tables->indexKeyType(slot), 'N') << c.letter;
        else
            EXPECT_EQ(tables->openFileCount(), before) << c.letter;
        // Freed before the next round, which writes LINK.MDX again under the same name.
        model.FreeTableSlot(slot);
    }
}

TEST_F(Relations, RecordNumberLinksNeedANumberAndOpenNothing) {
    DbfBuilder b;
    b.fields = {{"V", 'C', 4}};
    test::writeFile(dir / "R.DBF", b.bytes());
    const int slot = openRelated((dir / "R.DBF").string(), "R");
    const int before = tables->openFileCount();
    // A path of this single character asks for a link by record number instead of naming an index
    // file.
    const std::string byNumber(1, '\xFF');
    EXPECT_EQ(tables->SetTableIndex(0, slot, field("NAME"), byNumber, 0, 0, ""), EngineError::KeyTypeMismatch);
    // The refused call must leave no trace in the slot, since the next call uses the same one.
    EXPECT_EQ(model.Slot(slot)->relationFlags, 0);
    EXPECT_EQ(tables->SetTableIndex(0, slot, field("NUM"), byNumber, 2, 0x40, ""), EngineError::Ok);
    EXPECT_EQ(tables->openFileCount(), before);
    const TableSlot* s = model.Slot(slot);
    // Compared for equality rather than bit by bit, so an additional flag fails the test too.
    EXPECT_EQ(s->relationFlags, kRelScan | kRelNoMatchSkip | kRelRecordNumber);
    EXPECT_EQ(s->level, 1);  // a scan from the master
    EXPECT_EQ(s->parent, model.Slot(0));
    // Sets the relation again without freeing the slot. The new settings must replace the scan's,
    // including its level and parent.
    EXPECT_EQ(tables->SetTableIndex(0, slot, field("NUM"), byNumber, 0, 0, ""), EngineError::Ok);
    EXPECT_EQ(model.Slot(slot)->level, 0);  // an exact look-up stays at its parent's level
    EXPECT_EQ(model.Slot(slot)->parent, nullptr);
    // Both successful calls linked through NUM and each counted once. The refused call named NAME
    // and adds nothing here.
    EXPECT_EQ(model.GetFieldEntry(field("NUM"))->linkCount, 2);
}

TEST_F(Relations, ATotalAsLinkMakesTheTableTotalDerived) {
    DbfBuilder b;
    b.fields = {{"V", 'C', 4}, {"W", 'N', 4}};
    test::writeFile(dir / "R.DBF", b.bytes());
    const int slot = openRelated((dir / "R.DBF").string(), "R");
    // The link is a report total built by hand, not a field of the master, and the call below
    // passes 255 where the other tests pass slot 0.
    FieldEntry* total = model.AddFieldEntry();
    total->name = "T";
    total->kindFlags = kKfTotal;
    total->fieldFlags = kFfNumeric | kFfUserDefined;
    total->tableSlot = kClassReport;
    const int totalIndex = model.GetFieldIndex(total);
    ASSERT_EQ(tables->SetTableIndex(255, slot, totalIndex, std::string(1, '\xFF'), 0, 0x20, ""), EngineError::Ok);
    for (const auto& f : model.fields) {
        // Leaves out the master's fields and the total itself, so V and W of the related table are
        // checked.
        if (f->tableSlot != slot) continue;
        EXPECT_TRUE(f->fieldFlags & kFfTotalDerived) << f->name;
        EXPECT_EQ(f->sourceIndex, totalIndex) << f->name;
    }
}

TEST_F(Relations, NoFileHandleLeavesTheSlotUnchanged) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    const int slot = openRelated(test::sharedFixture("xbase/dbd-xbase/ndx-num.dbf").string(), "REL");
    // Set after the related table is open, because that open needs a handle itself. With the limit
    // equal to the current count, the index would be one file too many.
    model.engine.maxOpenFiles = tables->openFileCount();
    model.settings.allowW = false;  // no file may be closed for another
    const EngineError rc = tables->SetTableIndex(0, slot, field("NUM"),
                                                 test::sharedFixture("xbase/dbd-xbase/ndx-num.ndx").string(), 0, 0, "");
    EXPECT_EQ(rc, EngineError::NoFileHandles);
    EXPECT_FALSE(tables->hasIndex(slot));
    EXPECT_TRUE(model.Slot(slot)->indexPath.empty());
    // The link mark may be set only once the index is open. Each test has a fresh fixture, so no
    // earlier relation can have marked NUM.
    EXPECT_FALSE(model.GetFieldEntry(field("NUM"))->fieldFlags & kFfLinkField);
}

}  // namespace
}  // namespace kz
