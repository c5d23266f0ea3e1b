// dBASE III and IV tables with memo files written by the Xbase DBMS library
// (with the mend of its 64-bit integer readers that its writer needs)
// decode to the values the library was given.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <xbase64/xbase64.h>

#include "services/calendar.h"
#include "model/composite.h"
#include "tests/support/test_support.h"
#include "tests/xbase/xbase_model.h"

namespace kz::test {
namespace {

struct Row {
    const char* name;
    const char* qty;
    const char* price;
    const char* when;
    const char* ok;
    std::string notes;
};

const Row kRows[] = {
    {"Apple", "12", "3.50", "19991231", "T", "First memo"},
    {"", "", "", "", "F", ""},
    {"Zebra", "-7", "-0.25", "20000229", "F", std::string(1500, 'z')},
    {"Gone", "1", "1.00", "16000301", "T", "deleted"},
};

void writeTable(const std::string& path, int version) {
    xbXBase x;
    xbDbf d(&x);
    d.SetVersion(static_cast<xbShort>(version));
    xbSchema schema[] = {{"NAME", XB_CHAR_FLD, 20, 0},
                         {"QTY", XB_NUMERIC_FLD, 6, 0},
                         {"PRICE", XB_NUMERIC_FLD, 10, 2},
                         {"WHEN", XB_DATE_FLD, 8, 0},
                         {"OK", XB_LOGICAL_FLD, 1, 0},
                         {"NOTES", XB_MEMO_FLD, 10, 0},
                         {"", 0, 0, 0}};
    ASSERT_EQ(d.CreateDatabase(path.c_str(), schema, XB_OVERLAY), XB_NO_ERROR);
    for (const Row& r : kRows) {
        d.BlankRecord();
        d.PutField("NAME", r.name);
        d.PutField("QTY", r.qty);
        d.PutField("PRICE", r.price);
        d.PutField("WHEN", r.when);
        d.PutField("OK", r.ok);
        if (!r.notes.empty()) {
            ASSERT_EQ(
                d.UpdateMemoData(d.GetFieldNo("NOTES"), static_cast<xbLong>(r.notes.size()), r.notes.c_str(), XB_LOCK),
                XB_NO_ERROR);
        }
        ASSERT_EQ(d.AppendRecord(), XB_NO_ERROR);
    }
    ASSERT_EQ(d.GetRecord(4), XB_NO_ERROR);
    ASSERT_EQ(d.DeleteRecord(), XB_NO_ERROR);
    d.CloseDatabase();

    // The library's 64-bit build writes each field descriptor as the first
    // 18 bytes of its in-memory field record, whose length and decimal
    // bytes lie at offsets 24 and 25 there: the file gets zeros at 16 and
    // 17. Records and memos are written right (from the in-memory lengths),
    // so the two bytes are put back from the schema.
    std::string bytes = readFile(path);
    for (int i = 0; schema[i].FieldName[0]; ++i) {
        std::size_t at = 32 + 32 * static_cast<std::size_t>(i);
        ASSERT_EQ(bytes[at + 16], 0) << "the library now writes lengths: drop this mend";
        bytes[at + 16] = static_cast<char>(schema[i].FieldLen);
        bytes[at + 17] = static_cast<char>(schema[i].NoOfDecs);
    }
    writeFile(path, bytes);
}

TEST(LibraryWrittenTables, DbaseIIIAndIVWithMemos) {
    for (int version : {3, 4}) {
        SCOPED_TRACE(version);
        TempDir dir;
        std::string path = (dir / "t.dbf").string();
        writeTable(path, version);
        CKzComposite m;
        m.compare.dbCharsAnsi = 1;
        int slot = -1;
        ASSERT_EQ(xbase(m).mfopen(path, slot, true, nullptr), EngineError::Ok);
        TableSlot& t = *m.Slot(slot);
        ASSERT_EQ(t.recordCount, 4u);
        EXPECT_EQ(t.fileFlags & kSfMemoKindMask, version == 4 ? kSfMemoDbt4 : 0u);
        ASSERT_EQ(m.PrepareRecordAccess(0), EngineError::Ok);
        const std::string memoFile = readFile(xbase(m).MemoPathOf(t));
        for (std::uint32_t n = 1; n <= 4; ++n) {
            SCOPED_TRACE(n);
            const Row& r = kRows[n - 1];
            m.engine.lastError = EngineError::Ok;
            t.recordNumber = n;
            xbase(m).lmfrdflds(t);
            EXPECT_EQ(m.engine.lastError, EngineError::Ok);
            EXPECT_EQ(xbase(m).IsRecordDeleted(t, n), n == 4);
            EXPECT_STREQ(m.GetFieldEntry(0)->textValue(), r.name);
            double qty = m.GetFieldEntry(1)->numberValue(), price = m.GetFieldEntry(2)->numberValue();
            if (*r.qty) {
                EXPECT_EQ(qty, std::stod(r.qty));
                EXPECT_EQ(price, std::stod(r.price));
            } else {
                EXPECT_TRUE(isBlankNumber(qty) || qty == 0.0);
            }
            DayNumber day = m.GetFieldEntry(3)->dayValue();
            if (*r.when) {
                int y, mo, d;
                std::sscanf(r.when, "%4d%2d%2d", &y, &mo, &d);
                EXPECT_EQ(day, dayFromYmd(y, mo, d));
            } else {
                EXPECT_EQ(day, kBlankDate);
            }
            EXPECT_EQ(m.GetFieldEntry(4)->logicalValue(), *r.ok == 'T');
            const MemoValueHeader* h = memoHeaderOf(m.GetFieldEntry(5)->value);
            if (r.notes.empty()) {
                EXPECT_EQ(h->readOffset, 0);
                continue;
            }
            ASSERT_GT(h->readOffset, 0);
            // dBASE IV blocks begin with an 8-byte block header.
            std::size_t at = static_cast<std::size_t>(h->readOffset) + (version == 4 ? 8 : 0);
            ASSERT_LE(at + r.notes.size(), memoFile.size());
            EXPECT_EQ(memoFile.substr(at, r.notes.size()), r.notes);
        }
    }
}

}  // namespace
}  // namespace kz::test
