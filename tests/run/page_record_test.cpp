// Line data: records and text written and read back, 27 doubled in text,
// lengths by opcode, bounded writes and malformed data refused.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "run/page_record.h"

namespace kz::run {
namespace {

TEST(PageRecord, RecordsAndTextReadBack) {
    char buf[200];
    LineWriter w(buf, sizeof buf);
    struct Step {
        std::size_t bytes;
        bool ok;
    };
    // The writes run while this table is initialised, and a braced list is evaluated in order, so
    // the records land in the buffer as listed. A record takes an escape byte, an opcode and two
    // bytes per argument: font with three arguments is 2 + 6 = 8. The text has four characters but
    // takes five bytes, as its 27 is doubled.
    const Step steps[] = {
        {4, w.position(120)},
        {8, w.font(3, 1, 100)},
        {8, w.colour(255, 0, 16)},
        {4, w.centreIn(500)},
        {5, w.text("a\x1b"
                   "bc")},
        {2, w.centreInEnd()},
        {2, w.rightAligned()},
        {4, w.rightEnd(-1)},
        {2, w.centred()},
        {6, w.centreEnd(40000)},
        {4, w.lower(7)},
        {1, w.character(0xE9)},
    };
    std::size_t total = 0;
    for (const Step& s : steps) {
        EXPECT_TRUE(s.ok);
        total += s.bytes;
    }
    ASSERT_EQ(w.size(), total);
    const std::string data(buf, w.size());
    // Centre end was given 40000, which does not fit a signed 16-bit argument and is held at
    // 32767.
    EXPECT_EQ(describeLineData(data),
              "{1 120}{3 3,1,100}{12 255,0,16}{4 500}a\\x1Bbc{4}{5}{8 -1}{6}{7 32767,0}{10 7}\\xE9");
    // Records drop out and the doubled 27 is single again. The literal is split because b and c
    // would otherwise be read as part of the hex escape.
    EXPECT_EQ(lineDataText(data),
              "a\x1b"
              "bc\xE9");
    EXPECT_EQ(checkLineData(data), PageDataError::None);

    // The items with their offsets.
    PageRecordReader r(data);
    auto first = r.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->kind, PageItem::Kind::Record);
    EXPECT_EQ(first->record.op, PageOp::Position);
    EXPECT_EQ(first->record.argc, 1);
    EXPECT_EQ(first->record.args[0], 120);
    // Each call to next moves on by one item: this is the font record, and the one below is the
    // colour at offset 4 + 8 = 12.
    EXPECT_EQ(r.next()->record.args[2], 100);
    EXPECT_EQ(r.next()->offset, 12u);
}

TEST(PageRecord, ArityByOpcode) {
    EXPECT_EQ(pageOpArity(1), 1);
    EXPECT_EQ(pageOpArity(3), 3);
    EXPECT_EQ(pageOpArity(4), 1);
    // The flag selects the closing form of opcode 4, which has no width.
    EXPECT_EQ(pageOpArity(4, true), 0);
    EXPECT_EQ(pageOpArity(5), 0);
    EXPECT_EQ(pageOpArity(6), 0);
    EXPECT_EQ(pageOpArity(7), 2);
    EXPECT_EQ(pageOpArity(8), 1);
    EXPECT_EQ(pageOpArity(10), 1);
    EXPECT_EQ(pageOpArity(12), 3);
    for (int op : {0, 2, 9, 11, 13, 27, 255}) EXPECT_EQ(pageOpArity(static_cast<std::uint8_t>(op)), -1) << op;
}

TEST(PageRecord, WritesThatDoNotFitWriteNothing) {
    char buf[10];
    LineWriter w(buf, sizeof buf);
    EXPECT_TRUE(w.font(1, 2, 3));
    EXPECT_FALSE(w.position(5));  // 4 bytes, 2 left
    EXPECT_TRUE(w.overflowed());
    EXPECT_FALSE(w.text("\x1b\x1b"));  // four bytes once doubled
    // An earlier refusal does not block later writes: the two bytes left still take this text.
    EXPECT_TRUE(w.text("ab"));
    EXPECT_FALSE(w.character('c'));
    EXPECT_EQ(w.size(), 10u);
    EXPECT_EQ(describeLineData(std::string(buf, w.size())), "{3 1,2,3}ab");
}

TEST(PageRecord, MalformedDataIsRefused) {
    struct Case {
        std::string data;
        PageDataError error;
        const char* described;
    };
    // The lengths are given because the data holds zero bytes. The reported offset is where the
    // bad record's escape stands, not where the data ran out.
    const Case cases[] = {
        {std::string("ab\x1b", 3), PageDataError::Truncated, "ab{bad at 2}"},
        {std::string("\x1b\x02", 2), PageDataError::UnknownOpcode, "{bad at 0}"},
        {std::string("\x1b\x03\x01\x00\x02\x00", 6), PageDataError::Truncated, "{bad at 0}"},
        {std::string("x\x1b\x01\x05", 4), PageDataError::Truncated, "x{bad at 1}"},
        {std::string("\x1b\x00", 2), PageDataError::UnknownOpcode, "{bad at 0}"},
        {std::string("\x1b\x1b", 2), PageDataError::None, "\\x1B"},
        // A centring span opens with its width and closes bare.
        {std::string("\x1b\x04\x10\x00z\x1b\x04", 7), PageDataError::None, "{4 16}z{4}"},
        {std::string("\x1b\x04\x10", 3), PageDataError::Truncated, "{bad at 0}"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(checkLineData(c.data), c.error) << describeLineData(c.data);
        EXPECT_EQ(describeLineData(c.data), c.described);
    }
}

// Any bytes at all are read, or refused, within their length.
TEST(PageRecord, RandomBytesReadOrFailCleanly) {
    // A fixed seed gives the same data on every run.
    std::mt19937 rng(27);
    for (int i = 0; i < 20000; ++i) {
        std::string data(rng() % 24, '\0');
        // About a quarter of the bytes are 27 and the rest lie below 16, so records and broken
        // records come up often.
        for (char& c : data) c = static_cast<char>(rng() % 4 == 0 ? 27 : rng() % 16);
        PageRecordReader r(data);
        std::size_t covered = 0;
        while (auto item = r.next()) {
            // Items must follow each other without gap or overlap.
            ASSERT_EQ(item->offset, covered);
            covered = r.offset();
            ASSERT_LE(covered, data.size());
        }
        // Without an error, reading may end only at the last byte.
        if (r.error() == PageDataError::None) {
            EXPECT_EQ(covered, data.size());
        }
    }
}

}  // namespace
}  // namespace kz::run
