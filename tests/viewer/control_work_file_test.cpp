// The SQL viewer's control work file: records written as items read back
// as the keys of a text control source; a file cut short is refused.
#include <gtest/gtest.h>

#include "viewer/control_work_file.h"

namespace kz::viewer {
namespace {

// Puts the entries into one string, so that a single comparison checks names, values and order.
// The record's id is not an entry and is checked apart.
std::string entriesText(const ControlWorkRecord& r) {
    std::string s;
    for (const ControlEntry& e : r.entries) s += e.name + "=" + e.value + ";";
    return s;
}

// Items carry codes, and the reader turns them into key names. Repeated sort and alias items are
// numbered in the order written, a parameter's name and value become one entry, and the id goes to
// the record's own field instead of the entries.
TEST(ControlWorkFile, RecordsComeBackAsKeysInOrder) {
    ControlWorkFile work;
    ASSERT_TRUE(work.create(nullptr));
    ControlWorkRecord r;
    // read gives 0 for a record, -1 at the end of the file and 1 for a file it refuses.
    EXPECT_EQ(work.read(r), -1);  // nothing written yet

    ASSERT_TRUE(work.writeItem(kItemRecordStart, {}));
    ASSERT_TRUE(work.writeFlag(18, true));             // RI_DISPERR
    ASSERT_TRUE(work.writeNumber(19, 3));              // RI_BEGPAGE
    ASSERT_TRUE(work.writeNumber(kItemId, 40));        // RI_ID
    ASSERT_TRUE(work.writeText(6, "orders.kqd"));      // RI_REPORT
    ASSERT_TRUE(work.writeText(kItemSort, "CITY"));    // RI_SORT1
    ASSERT_TRUE(work.writeText(kItemSort, "QTY"));     // RI_SORT2
    ASSERT_TRUE(work.writeText(kItemAlias, "C=cust"));  // RI_ALIAS1
    ASSERT_TRUE(work.writeText(kItemAlias, "O=ord"));   // RI_ALIAS2
    ASSERT_TRUE(work.writeText(kItemParameterName, "REGION"));
    ASSERT_TRUE(work.writeText(kItemParameterValue, "North"));
    ASSERT_TRUE(work.writeItem(kItemRecordEnd, {}));
    ASSERT_TRUE(work.writeItem(kItemRecordStart, {}));
    ASSERT_TRUE(work.writeNumber(kItemId, -2));
    ASSERT_TRUE(work.writeItem(kItemRecordEnd, {}));
    // Reading starts from the first record only after this; the writes left the position at the
    // end.
    ASSERT_TRUE(work.rewind());

    ASSERT_EQ(work.read(r), 0);
    EXPECT_EQ(entriesText(r),
              "RI_DISPERR=T;RI_BEGPAGE=3;RI_REPORT=orders.kqd;RI_SORT1=CITY;RI_SORT2=QTY;RI_ALIAS1=C=cust;"
              "RI_ALIAS2=O=ord;REGION=North;");
    EXPECT_EQ(r.id, 40);
    ASSERT_EQ(work.read(r), 0);
    EXPECT_EQ(r.id, -2);
    // Picked again with "?": the same record.
    work.backToLast();
    // One step back repeats just the last record, and the read after it meets the end again.
    ASSERT_EQ(work.read(r), 0);
    EXPECT_EQ(r.id, -2);
    EXPECT_EQ(work.read(r), -1);
}

// The items are written raw, without the typed writers, so their sizes and order can be wrong. The
// text "a\0" is built with its length of 2, since a plain literal would lose the closing zero. The
// id's data is two bytes long, which is not the size of a number.
TEST(ControlWorkFile, ARecordCutShortOrOutOfPlaceIsRefused) {
    struct Item {
        std::uint8_t code;
        std::string data;
    };
    struct Case {
        const char* why;
        std::vector<Item> items;
    } cases[] = {
        {"no end of record", {{kItemRecordStart, ""}, {6, std::string("a\0", 2)}}},
        {"no start of record", {{6, std::string("a\0", 2)}, {kItemRecordEnd, ""}}},
        {"a number of the wrong size", {{kItemRecordStart, ""}, {kItemId, "\x05\x02"}, {kItemRecordEnd, ""}}},
        {"an unknown item", {{kItemRecordStart, ""}, {99, "x"}, {kItemRecordEnd, ""}}},
    };
    for (const Case& c : cases) {
        ControlWorkFile work;
        ASSERT_TRUE(work.create(nullptr));
        for (const Item& i : c.items) ASSERT_TRUE(work.writeItem(i.code, i.data));
        ASSERT_TRUE(work.rewind());
        ControlWorkRecord r;
        // The result must be 1 and not -1, or a damaged file would pass for one that simply has no
        // more records.
        EXPECT_EQ(work.read(r), 1) << c.why;
    }
}

}  // namespace
}  // namespace kz::viewer
