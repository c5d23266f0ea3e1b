// The property pages' models over real field entries and layout blocks:
// controls set from a field and written back give the same stored bits,
// the first selected field's format goes to every selected field, and the
// alignment nibbles sit where each value type keeps them.
#include <gtest/gtest.h>

#include <deque>

#include "calc_fixture.h"
#include "dialogs/formats/format_codes.h"
#include "dialogs/formats/graphic_alignment.h"
#include "dialogs/formats/numeric_param_model.h"
#include "dialogs/formats/property_sheet_model.h"
#include "dialogs/formats/selection_fonts.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "model/field_entry.h"

namespace kz::formats {
namespace {

struct Bits {
    std::uint32_t picture = 0, picture2 = 0;
    std::int32_t width = 10;
    std::uint8_t decimals = 0;
    std::uint32_t useFlags = 0;
    std::int32_t measured = 0;
    std::uint32_t status = 0x02;
    bool operator==(const Bits&) const = default;
};

// Fields placed on a layout, selected in order.
struct Selection {
    std::deque<FieldEntry> fields;
    std::deque<doc::LayoutBlock> blocks;
    std::deque<doc::TextObject> texts;
    FormatContext context;

    FieldEntry& add(std::uint32_t type, const Bits& b) {
        FieldEntry& e = fields.emplace_back();
        e.name = "F" + std::to_string(fields.size());
        e.fieldFlags = type;
        e.picture = b.picture;
        e.format2 = b.picture2;
        e.displayWidth = b.width;
        e.decimals = b.decimals;
        e.useFlags = b.useFlags;
        e.measuredWidth = b.measured;
        doc::LayoutBlock& l = blocks.emplace_back();
        l.status = b.status;
        l.left = 96;
        l.width = 80;
        return e;
    }
    doc::TextObject& addText(std::string text, std::uint8_t hatt = 0x10) {
        doc::TextObject& t = texts.emplace_back();
        t.text = std::move(text);
        t.layout.hatt = hatt;
        t.layout.status = 0x02;
        return t;
    }
    PropertySelection selection() {
        PropertySelection s;
        s.context = context;
        for (std::size_t i = 0; i < fields.size(); ++i) s.objects.push_back({&fields[i], nullptr, &blocks[i], -1});
        for (std::size_t i = 0; i < texts.size(); ++i)
            s.objects.push_back({nullptr, &texts[i], &texts[i].layout, static_cast<int>(i)});
        return s;
    }
    Bits bits(std::size_t i) const {
        const FieldEntry& e = fields[i];
        return {e.picture, e.format2, e.displayWidth, e.decimals, e.useFlags, e.measuredWidth, blocks[i].status};
    }
};

// Every control of the field's pages set again to what it shows.
void touchEverything(PropertySheetModel& m) {
    m.alignment.setPosition(m.alignment.position());
    if (m.alignment.wordWrapAvailable()) {
        m.alignment.clickWordWrap();
        m.alignment.clickWordWrap();
    }
    m.alignment.setTrim(m.alignment.trim());
    switch (m.kind()) {
    case SheetKind::Numeric:
        m.numeric.setIntegers(m.numeric.integers());
        m.numeric.setDecimals(m.numeric.decimals());
        m.numeric.setStyle(m.numeric.style());
        m.numeric.clickShowZero();
        m.numeric.clickShowZero();
        if (m.numeric.leadingZerosAvailable()) {
            m.numeric.clickLeadingZeros();
            m.numeric.clickLeadingZeros();
        }
        break;
    case SheetKind::Date: m.date.setPosition(m.date.position()); break;
    case SheetKind::DateTime:
        m.dateTime.setDatePosition(m.dateTime.datePosition());
        m.dateTime.setTimePosition(m.dateTime.timePosition());
        break;
    case SheetKind::Time: m.time.setPosition(m.time.position()); break;
    case SheetKind::Character: m.width.setText(m.width.text()); break;
    case SheetKind::Text: break;
    }
}

// Each field alone on the sheet of its value type, every control of its
// pages set again to what it shows, OK: the stored words come back as they
// were. Alignment nibbles 1 to 3 (a nibble of 0 shows the type's default,
// which a touched alignment stores as its nibble).
void expectRoundTrip(std::uint32_t type, const Bits& bits, bool inches = true) {
    Selection sel;
    sel.context.inches = inches;
    sel.add(type, bits);
    PropertySheetModel m(sel.selection());
    touchEverything(m);
    ASSERT_TRUE(m.changed());
    m.apply();
    EXPECT_EQ(sel.bits(0), bits) << std::hex << "type " << type << " picture " << bits.picture << " picture2 "
                                 << bits.picture2 << " -> " << sel.bits(0).picture << " " << sel.bits(0).picture2
                                 << std::dec << " width " << sel.bits(0).width << " decimals "
                                 << int(sel.bits(0).decimals) << " measured " << sel.bits(0).measured;
}

constexpr std::uint32_t kTrims[] = {0x02, 0x00};

TEST(FormatModels, NumericControlsWrittenBackKeepTheStoredBits) {
    struct Digits {
        std::int32_t width;
        std::uint8_t decimals;
    } digits[] = {{9, 2}, {6, 0}, {20, 5}, {1, 0}, {15, 15}};
    for (std::uint32_t style : kNumericStyleCodes)
        for (std::uint32_t align = 1; align <= 3; ++align)
            for (const Digits& d : digits)
                for (std::uint32_t zeros : {0u, kHideZeroBit, kLeadingZerosBit, kLeadingZerosBit | kHideZeroBit}) {
                    // Leading zeros only for Fixed without decimals.
                    if ((zeros & kLeadingZerosBit) && (style != 5 || d.decimals != 0)) continue;
                    for (std::uint32_t trim : kTrims)
                        expectRoundTrip(kFfNumeric, {align << 12 | zeros | style, 0, d.width, d.decimals, 0, 0, trim});
                }
}

TEST(FormatModels, CharacterControlsWrittenBackKeepTheStoredBits) {
    struct Case {
        std::uint32_t type;
        Bits bits;
        bool inches;
    } cases[] = {
        // Widths in characters, in inches, and in centimetres in a metric report.
        {0, {0x0010, 0, 1}, true},
        {0, {0x0030, 0, 254}, true},
        {0, {0x0010, 0, 15, 0, 0x01, 150}, true},
        {0, {0x0010, 0, 15, 0, 0x04, 381}, false},
        {0, {0x0010, 0, 254, 0, 0x01, 2540, 0x00}, true},
        // Bits outside the alignment's stay.
        {0, {0xF000000A | 0x0020, 0, 20}, true},
        {kFfLogical, {0x0030, 0, 3}, true},
        {kFfMemo, {0x0340, 0, 40, 0, 0, 0, 0}, true},
    };
    for (const Case& c : cases) expectRoundTrip(c.type, c.bits, c.inches);
    // Every alignment, wrapped (left, right, justified) or not, each trim.
    for (std::uint32_t align = 1; align <= 3; ++align)
        for (std::uint32_t trim : kTrims) {
            expectRoundTrip(0, {align << 4, 0, 12, 0, 0, 0, trim});
            expectRoundTrip(0, {0x40 | align << 8, 0, 12, 0, 0, 0, trim});
        }
}

TEST(FormatModels, DateControlsWrittenBackKeepTheStoredBits) {
    for (std::uint32_t code : kDateCodes)
        for (std::uint32_t align = 1; align <= 3; ++align)
            for (std::uint32_t trim : kTrims) expectRoundTrip(kFfDate, {code | align << 8, 0, 10, 0, 0, 0, trim});
}

TEST(FormatModels, DateTimeControlsWrittenBackKeepTheStoredBits) {
    // Every date layout with both parts shown; every time code with each
    // part shown alone or both (a part switched off keeps its code).
    for (std::uint32_t code : kDateCodes)
        for (std::uint32_t align = 1; align <= 3; ++align)
            expectRoundTrip(kFfDateTime, {code | align << 8, 0x0030 | 0x0005, 20});
    for (std::uint32_t time : kTimeCodes)
        for (std::uint32_t parts : {0x10u, 0x20u, 0x30u})
            for (std::uint32_t trim : kTrims) expectRoundTrip(kFfDateTime, {0x0211, parts | time, 20, 0, 0, 0, trim});
}

TEST(FormatModels, TimeControlsWrittenBackKeepTheStoredBits) {
    for (std::uint32_t time : kTimeCodes)
        for (std::uint32_t align = 1; align <= 3; ++align)
            for (std::uint32_t trim : kTrims) expectRoundTrip(kFfTime, {align << 8, time, 8, 0, 0, 0, trim});
}

// OK writes every page into every selected field: the first field's
// format (zero options that differ cleared in all) goes to the others, also
// when only the alignment was changed. Character widths that differ are
// left alone: the width page holds none.
TEST(FormatModels, TheFirstFieldsFormatGoesToEverySelectedField) {
    Selection sel;
    sel.add(kFfNumeric, {0x1105, 0, 6, 0});
    sel.add(kFfNumeric, {0x0207, 0, 12, 2});
    sel.add(kFfNumeric, {0x0006, 0, 9, 3, 0, 0, 0});
    PropertySheetModel m(sel.selection());
    EXPECT_EQ(m.name(), "Multiple Fields Selected");
    EXPECT_EQ(m.alignment.position(), -1);  // they differ
    EXPECT_EQ(m.alignment.trim(), kMixed);
    EXPECT_TRUE(m.changed());  // their formats differ: OK alone changes them
    m.alignment.setPosition(2);
    m.apply();
    EXPECT_EQ(sel.bits(0), (Bits{0x3005, 0, 6, 0}));
    EXPECT_EQ(sel.bits(1), (Bits{0x3005, 0, 6, 0}));
    EXPECT_EQ(sel.bits(2), (Bits{0x3005, 0, 6, 0, 0, 0, 0}));

    // A changed decimal count goes to all with the rest of the format.
    PropertySheetModel again(sel.selection());
    EXPECT_FALSE(again.changed());
    again.numeric.setDecimals(1);
    again.apply();
    EXPECT_EQ(sel.bits(0), (Bits{0x3005, 0, 7, 1}));
    EXPECT_EQ(sel.bits(1), (Bits{0x3005, 0, 7, 1}));
    EXPECT_EQ(sel.bits(2), (Bits{0x3005, 0, 7, 1, 0, 0, 0}));

    // Three fields of each other value type: codes that differ open the
    // page on its first entry, which goes to all; a date-time shows the
    // first field's parts. Each then shows as many characters as the new
    // picture holds ("dd-mmm-yy", "dd-mmm-yy h:mm", "h:mm"); one whose code
    // stays keeps its width.
    struct Three {
        std::uint32_t type;
        Bits bits[3];
        Bits after[3];
    } others[] = {
        {kFfDate, {{0x0011}, {0x3110}, {0xA300}}, {{0x0301, 0, 9}, {0x0301, 0, 9}, {0x0301, 0, 9}}},
        {kFfDateTime,
         {{0x0011, 0x0035}, {0x3110, 0x8010}, {0x4010, 0x0022}},
         {{0x0301, 0x0032, 14}, {0x0301, 0x0032, 14}, {0x0301, 0x0032, 14}}},
        {kFfTime,
         {{0, 0x0005}, {0x0100, 0x8000}, {0x0300, 0x0002}},
         {{0x0300, 2, 4}, {0x0300, 2, 4}, {0x0300, 2, 10}}},  // the third kept its code
        {0,
         {{0x0010, 0, 15}, {0x0030, 0, 20, 0, 0x01, 200}, {0x0020, 0, 8}},
         {{0x0030, 0, 15}, {0x0030, 0, 20, 0, 0x01, 200}, {0x0030, 0, 8}}},
    };
    for (const Three& t : others) {
        Selection three;
        for (const Bits& b : t.bits) three.add(t.type, b);
        PropertySheetModel tm(three.selection());
        tm.alignment.setPosition(2);
        tm.apply();
        for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(three.bits(i), t.after[i]) << std::hex << t.type << " " << i;
    }

    // Decimals past the page's range (a damaged file) are held to it.
    Selection damaged;
    damaged.add(kFfNumeric, {0x0005, 0, 40, 30});
    PropertySheetModel dm(damaged.selection());
    dm.numeric.setStyle(3);
    dm.apply();
    EXPECT_EQ(damaged.bits(0), (Bits{0x0007, 0, 20, 15}));
}

TEST(FormatModels, UntouchedSheetWritesNothing) {
    Selection sel;
    sel.add(kFfNumeric, {0x00FF3005, 0, 9, 2});
    sel.add(kFfNumeric, {0x00FF1005, 0, 9, 2});  // the same format, aligned otherwise
    const Bits before0 = sel.bits(0), before1 = sel.bits(1);
    const auto widthBefore = sel.blocks[0].width;
    PropertySheetModel m(sel.selection());
    EXPECT_FALSE(m.changed());
    m.apply();
    EXPECT_EQ(sel.bits(0), before0);
    EXPECT_EQ(sel.bits(1), before1);
    EXPECT_EQ(sel.blocks[0].width, widthBefore);
}

TEST(FormatModels, AlignmentNibblesByValueType) {
    struct Case {
        AlignKind kind;
        std::uint32_t word;
        int position;
        bool wrapped;
        std::uint32_t stored;  // the word with that position stored again
    } cases[] = {
        {AlignKind::Numeric, 0x00013005, 2, false, 0x3005},  // bits above 15 cleared
        {AlignKind::Numeric, 0x1105, 0, false, 0x1105},
        {AlignKind::Numeric, 0x0005, 2, false, 0x3005},  // 0: as the run prints it
        {AlignKind::Numeric, 0x5005, 1, false, 0x2005},  // any other value reads as centre
        {AlignKind::DateLike, 0x0001, 0, false, 0x0101},
        {AlignKind::DateLike, 0x1310, 2, false, 0x1310},
        {AlignKind::DateLike, 0x9100, 0, false, 0x9100},
        {AlignKind::Other, 0x00000030, 2, false, 0x0030},
        {AlignKind::Other, 0x00000240, 2, true, 0x0240},  // wrapped, justified
        {AlignKind::Other, 0x00000340, 1, true, 0x0340},  // wrapped, right
        {AlignKind::Other, 0xF0000140, 0, true, 0xF0000140},
        {AlignKind::Text, 0x35, 2, false, 0x35},  // style bits below kept
    };
    for (const Case& c : cases) {
        const Alignment a = readAlignment(c.kind, c.word);
        EXPECT_EQ(a.position, c.position) << std::hex << c.word;
        EXPECT_EQ(a.wrapped, c.wrapped) << std::hex << c.word;
        EXPECT_EQ(storeAlignment(c.kind, c.word, a.position, a.wrapped), c.stored) << std::hex << c.word;
    }
}

TEST(FormatModels, WordWrapKeepsTheCheckedPlace) {
    Selection sel;
    sel.add(0, {0x0020, 0, 20});  // centred
    PropertySheetModel m(sel.selection());
    ASSERT_TRUE(m.alignment.wordWrapAvailable());
    EXPECT_EQ(m.alignment.position(), 1);
    m.alignment.clickWordWrap();  // the second button now means Right
    m.apply();
    EXPECT_EQ(sel.fields[0].picture & 0xFF0u, 0x340u);

    // Wrapped and unwrapped fields: the box is mixed, no button checked,
    // and OK with only the trim changed moves nothing but the trim.
    Selection mixed;
    mixed.add(0, {0x0240, 0, 20});
    mixed.add(0, {0x0010, 0, 20, 0, 0, 0, 0});
    PropertySheetModel mm(mixed.selection());
    EXPECT_EQ(mm.alignment.wordWrap(), kMixed);
    EXPECT_EQ(mm.alignment.position(), -1);
    mm.alignment.setTrim(0);
    mm.apply();
    EXPECT_EQ(mixed.bits(0), (Bits{0x0240, 0, 20}));
    EXPECT_EQ(mixed.bits(1), (Bits{0x0010, 0, 20}));
}

TEST(FormatModels, NumericEntriesAndSteps) {
    struct Case {
        long integers, decimals;
        NumericPageModel::Entry entry;
    } cases[] = {
        {20, 1, NumericPageModel::Entry::Invalid}, {0, 16, NumericPageModel::Entry::TooManyDecimals},
        {0, 0, NumericPageModel::Entry::Invalid},  {-1, 2, NumericPageModel::Entry::Invalid},
        {5, 15, NumericPageModel::Entry::Valid},   {1, 0, NumericPageModel::Entry::Valid},
    };
    Selection sel;
    sel.add(kFfNumeric, {0x0005, 0, 5, 0});
    PropertySheetModel m(sel.selection());
    EXPECT_TRUE(m.numeric.leadingZerosAvailable());
    m.numeric.clickLeadingZeros();
    m.numeric.setStyle(2);  // Currency: leading zeros go
    EXPECT_EQ(m.numeric.leadingZeros(), 0);
    for (const Case& c : cases) {
        m.numeric.setIntegers(c.integers);
        m.numeric.setDecimals(c.decimals);
        EXPECT_EQ(m.numeric.check(), c.entry) << c.integers << "," << c.decimals;
    }
    m.numeric.setIntegers(19);
    m.numeric.setDecimals(1);
    EXPECT_FALSE(m.numeric.stepIntegers(+1));  // 21 digits
    EXPECT_TRUE(m.numeric.stepDecimals(-1));
    EXPECT_EQ(m.numeric.decimals(), 0);
    EXPECT_FALSE(m.numeric.stepDecimals(-1));
}

TEST(FormatModels, NumericSampleUsesTheReportsSettings) {
    FormatContext c;
    c.intl.decimal = ',';
    c.intl.thousands = '.';
    EXPECT_EQ(numericSample(4, 2, 3, c), "(9.999,99)");  // Comma
    EXPECT_EQ(numericSample(3, 0, 0, c), "999");         // Fixed
    EXPECT_EQ(numericSample(0, 0, 0, c), "");            // invalid entries
}

TEST(FormatModels, WidthsInCharactersAndMeasures) {
    Selection sel;
    sel.add(0, {0, 0, 15});
    PropertySheetModel m(sel.selection());
    EXPECT_EQ(m.width.unitChoice(), 1);
    EXPECT_EQ(m.width.text(), "15");
    m.width.chooseMeasure();
    EXPECT_EQ(m.width.text(), "1.50");
    m.width.chooseCharacters();
    EXPECT_EQ(m.width.text(), "15");
    m.width.chooseMeasure();
    struct Case {
        const char* text;
        std::optional<long> value;
    } cases[] = {{"0.10", 10}, {"25.40", 2540}, {"25.50", std::nullopt}, {"", 0}, {"abc", std::nullopt}};
    for (const Case& c : cases) {
        m.width.setText(c.text);
        EXPECT_EQ(m.width.widthValue(), c.value) << c.text;
    }
    m.width.setText("2.00");
    m.width.step(-1);
    EXPECT_EQ(m.width.text(), "1.90");
    m.apply();
    EXPECT_EQ(sel.bits(0).useFlags, 0x01u);
    EXPECT_EQ(sel.bits(0).measured, 190);
    EXPECT_EQ(sel.bits(0).width, 19);

    // Steps stop at the limits; a box holding no number does not step.
    PropertySheetModel limits(sel.selection());
    limits.width.chooseCharacters();
    limits.width.setText("254");
    limits.width.step(+1);
    EXPECT_EQ(limits.width.text(), "254");
    limits.width.setText("1");
    limits.width.step(-1);
    EXPECT_EQ(limits.width.text(), "1");
    limits.width.chooseMeasure();
    limits.width.setText("abc");
    limits.width.step(+1);
    EXPECT_EQ(limits.width.text(), "abc");

    // Measured and counted widths together: no unit checked, no width; an
    // emptied box leaves every width alone, a typed one is a measure in the
    // report's unit.
    Selection mixed;
    mixed.add(0, {0, 0, 15, 0, 0x01, 150});
    mixed.add(0, {0, 0, 12});
    PropertySheetModel mm(mixed.selection());
    EXPECT_EQ(mm.width.unitChoice(), kMixed);
    EXPECT_EQ(mm.width.text(), "");
    mm.width.setText("");
    mm.apply();
    EXPECT_EQ(mixed.bits(1).width, 12);
    EXPECT_EQ(mixed.bits(1).useFlags, 0u);
    mm.width.setText("2.00");
    mm.apply();
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(mixed.bits(i).useFlags, 0x01u) << i;
        EXPECT_EQ(mixed.bits(i).measured, 200) << i;
        EXPECT_EQ(mixed.bits(i).width, 20) << i;
    }
}

TEST(FormatModels, DateTimePartsAndCodes) {
    Selection sel;
    sel.add(kFfDateTime, {0x0011, 0x0015});  // date shown, time off with code 5
    PropertySheetModel m(sel.selection());
    EXPECT_TRUE(m.dateTime.showDate());
    EXPECT_FALSE(m.dateTime.showTime());
    EXPECT_EQ(m.dateTime.timePosition(), 7);  // its code kept while off
    m.dateTime.clickShowDate();
    EXPECT_FALSE(m.dateTime.canLeave());
    m.dateTime.clickShowTime();
    m.apply();
    EXPECT_EQ(sel.fields[0].format2, 0x0025u);

    // A part switched on whose stored layout the list does not hold takes
    // the layout the page shows; one that the list holds keeps its own.
    for (const std::uint32_t stored : {0x0000u, 0x3110u}) {
        Selection off;
        off.add(kFfDateTime, {stored, 0x0025});
        PropertySheetModel mo(off.selection());
        EXPECT_FALSE(mo.dateTime.showDate());
        mo.dateTime.clickShowDate();
        mo.apply();
        EXPECT_EQ(off.fields[0].format2, 0x0035u);
        EXPECT_EQ(off.fields[0].picture, stored ? stored : kDateCodes[0]) << std::hex << stored;
    }

    FormatContext c;
    c.today = dayFromYmd(2024, 3, 5);
    EXPECT_EQ(dateSample(dateCodeIndex(0x1010), c), "03/05/2024");
    EXPECT_EQ(dateTimeSample(dateCodeIndex(0x0011), 7, true, true, c), "05-Mar-2024 08:15:30 am");
    EXPECT_EQ(timeSample(0, c), " 8:15");
    EXPECT_EQ(timeCodeIndex(0x8001), kRegionalTimePosition);
    EXPECT_EQ(timeCodeIndex(0x0045), 7);  // bits outside the mask do not count
    EXPECT_EQ(dateCodeIndex(0x1310), 11);
    // mm/dd/yyyy aligned right, "dd.mm.yy" chosen: the alignment stays.
    Selection right;
    right.add(kFfDate, {0x1310});
    PropertySheetModel rm(right.selection());
    EXPECT_EQ(rm.date.position(), 11);
    rm.date.setPosition(14);
    rm.apply();
    EXPECT_EQ(right.fields[0].picture, 0x3300u);
}

TEST(FormatModels, TextAndExportPages) {
    Selection sel;
    sel.context.lineDrawFont = 3;
    doc::TextObject& t = sel.addText(
        "A\xfa"
        "B");
    t.layout.font = 3;
    PropertySheetModel m(sel.selection());
    EXPECT_EQ(m.kind(), SheetKind::Text);
    EXPECT_EQ(m.name(), "Text Field");
    EXPECT_EQ(m.text.text(), "A B");
    m.text.setText("a b c");
    m.apply();
    EXPECT_EQ(t.text,
              "a\xfa"
              "b\xfa"
              "c");
    // A change of letter case alone is a new text; the box takes 254
    // characters and no more.
    PropertySheetModel cased(sel.selection());
    cased.text.setText("A B C");
    cased.apply();
    EXPECT_EQ(t.text,
              "A\xfa"
              "B\xfa"
              "C");
    PropertySheetModel longest(sel.selection());
    longest.text.setText(std::string(300, 'x'));
    EXPECT_EQ(longest.text.text().size(), kMaxTextObjectLength);
    PropertySheetModel empty(sel.selection());
    empty.text.setText("");
    empty.apply();
    EXPECT_EQ(empty.selection().textsToDelete, std::vector<int>{0});
    // A text sheet has no comment page: the comment page remembered last
    // opens it on its first page; a field sheet on its comment page.
    EXPECT_EQ(empty.firstPage(2), 0);
    EXPECT_EQ(empty.firstPage(1), 1);
    Selection field;
    field.add(kFfNumeric, {0x3005, 0, 9, 2});
    EXPECT_EQ(PropertySheetModel(field.selection()).firstPage(2), 2);

    Selection three;
    three.add(0, {0, 0, 5, 0, 0, 0, 0x802});
    three.add(0, {0, 0, 5});
    three.add(0, {0, 0, 5});
    PropertySheetModel e(three.selection());
    EXPECT_EQ(e.exportPage.keepBrackets(), kMixed);
    e.apply();
    EXPECT_EQ(three.blocks[1].status, 0x02u);
    e.exportPage.click();
    e.apply();
    for (const auto& b : three.blocks) EXPECT_EQ(b.status, 0x802u);
}

TEST(FormatModels, CommentIsReadOnlyUnlessEveryFieldOwnsOne) {
    Selection sel;
    FieldEntry& calc = sel.add(kFfCalculation | kFfUserDefined, {});
    calc.description = "old";
    sel.add(0, {});
    PropertySheetModel m(sel.selection());
    EXPECT_TRUE(m.comment.readOnly());
    EXPECT_EQ(m.comment.text(), "old");
    m.comment.setText("new");
    m.apply();
    EXPECT_EQ(calc.description.str(), "old");

    Selection own;
    FieldEntry& c1 = own.add(kFfCalculation | kFfUserDefined, {});
    c1.description = "note";
    FieldEntry& total = own.add(kFfNumeric, {});
    total.kindFlags = kKfTotal;
    PropertySheetModel mo(own.selection());
    EXPECT_FALSE(mo.comment.readOnly());
    mo.comment.setText(std::string(120, 'x'));
    mo.apply();
    EXPECT_EQ(total.description.size(), CommentPageModel::kMaxComment);
    // Cleared: the total keeps no comment.
    PropertySheetModel cleared(own.selection());
    cleared.comment.setText("");
    cleared.apply();
    EXPECT_TRUE(total.description.empty());
    EXPECT_TRUE(c1.description.empty());
}

// The pages name a lone table field by its table as the field lists head
// it ("ALIAS->NAME", in the SQL designer "TABLE.NAME"), even in a report of
// one table; an entry of no table by its name alone.
TEST(FormatModels, TheNameNamesTheTableAsTheFieldListsHeadIt) {
    fields::test::CalcModel cm;
    for (const bool sql : {false, true}) {
        PropertySelection s;
        s.context.model = &cm.model;
        s.context.sqlEdition = sql;
        s.objects.push_back({cm.model.GetFieldEntry(cm.amount), nullptr, nullptr, -1});
        EXPECT_EQ(selectionFieldName(s), sql ? "CUST.AMOUNT" : "CUST->AMOUNT");
        s.objects[0].field = cm.model.GetFieldEntry(cm.ordName);
        EXPECT_EQ(selectionFieldName(s), sql ? "ORD.NAME" : "ORD->NAME");
    }
    PropertySelection calc;
    calc.context.model = &cm.model;
    const int doubled = cm.define("DOUBLED", "AMOUNT * 2");
    ASSERT_GE(doubled, 0);
    FieldEntry* e = cm.model.GetFieldEntry(doubled);
    calc.objects.push_back({e, nullptr, nullptr, -1});
    // A calculation over one table counts as that table's.
    EXPECT_EQ(selectionFieldName(calc), "CUST->DOUBLED");
    e->tableSlot = 0xFF;  // of no table
    EXPECT_EQ(selectionFieldName(calc), "DOUBLED");
}

// The numeric parameter dialog's spin steps: a step its entries cannot
// take leaves both as they are (never one cut to fit the other).
TEST(FormatModels, ParameterSpinStepsThatDoNotFitAreRefused) {
    FieldEntry e;
    e.fieldFlags = kFfNumeric;
    e.picture = 0x3005;
    e.displayWidth = 20;
    e.decimals = 5;
    NumericParamModel m(e);
    EXPECT_FALSE(m.stepIntegers(+1));  // 16 + 5 digits
    EXPECT_FALSE(m.stepDecimals(+1));
    EXPECT_EQ(m.integers(), 15);
    EXPECT_EQ(m.decimals(), 5);
    EXPECT_TRUE(m.stepIntegers(-1));
    EXPECT_TRUE(m.stepDecimals(+1));
    EXPECT_EQ(m.integers(), 14);
    EXPECT_EQ(m.decimals(), 6);
    m.setStyle(kScientificStyle);
    EXPECT_EQ(m.integers(), 1);
    EXPECT_FALSE(m.stepIntegers(+1));  // Scientific: one integer digit
    for (int i = 0; i < 6; ++i) EXPECT_TRUE(m.stepDecimals(-1));
    EXPECT_FALSE(m.stepDecimals(-1));  // below 0
    m.setStyle(kFixedStyle);
    EXPECT_FALSE(m.stepIntegers(-1));  // no digits at all
    m.store(e);
    EXPECT_EQ(e.picture, 0x3005u);  // the alignment kept
    EXPECT_EQ(e.displayWidth, 1);
    EXPECT_EQ(e.decimals, 0);
}

// A text object moved to the line-draw face has its text in the OEM set,
// and back in the ANSI set when it leaves it; size, style and colour go
// with the face, the size held to 4 to 500 points.
TEST(FormatModels, TheLineDrawFaceTakesATextToTheOemSetAndBack) {
    CKzDoc doc;
    doc.content.fontFaces = {"Arial"};
    doc::TextObject t;
    t.text = "caf\xe9";
    PropertySelection s;
    s.objects.push_back({nullptr, &t, &t.layout, 0});
    FontChoice line{"Darevez-AD", 9000, 1 | 4, 12};
    ASSERT_TRUE(applyFontChoice(doc, s, line));
    EXPECT_EQ(t.text, "caf\x82");
    EXPECT_EQ(doc.content.fontFaces.at(t.layout.font), "Darevez-AD");
    EXPECT_EQ(t.layout.hpoints, 5000u);
    EXPECT_EQ(t.layout.hatt & 0x0Fu, 5u);
    EXPECT_EQ(t.layout.colorInd, 12);
    ASSERT_TRUE(applyFontChoice(doc, s, FontChoice{"Arial", 10, 0, 0}));
    EXPECT_EQ(t.text, "caf\xe9");
    EXPECT_EQ(t.layout.font, 0);
    EXPECT_EQ(t.layout.hpoints, 40u);
}

TEST(FormatModels, GraphicAlignmentByte) {
    struct Case {
        std::uint8_t stored;
        int choice;
    } cases[] = {{0x10, 0}, {0x20, 1}, {0x30, 2}, {0x00, -1}, {0x40, -1}, {0x11, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(justifyChoiceOf(c.stored), c.choice) << int(c.stored);
        // OK without a choice keeps a byte that holds none.
        EXPECT_EQ(alignByteOf(c.choice, c.choice < 0 ? c.stored : 0), c.stored) << int(c.stored);
    }
    EXPECT_EQ(alignByteOf(2, 0x10), 0x30);
}

}  // namespace
}  // namespace kz::formats

namespace kz::formats {
namespace {

// The report's sort order, as the document keeps it.
struct SortHost : ModelHost {
    ReportOrder order;
    ReportOrder reportOrder() const override { return order; }
};

// Hiding a field's zeros changes what a count or an average of it sees: a
// sort on such a total is marked to be made again, a sum's is not (zeros
// add nothing).
TEST(FormatModels, HiddenZerosMarkTheSortOfTotalsThatCountThem) {
    struct Case {
        int totalKind;
        bool sorted;
        bool resort;
    } cases[] = {{2, true, true}, {1, true, false}, {2, false, false}};
    for (const Case& c : cases) {
        fields::test::CalcModel cm;
        SortHost host;
        cm.model.host = &host;
        const int total = cm.addTotal("COUNTED", cm.amount);
        FieldEntry* counted = cm.model.GetFieldEntry(total);
        counted->totalKind = static_cast<std::uint8_t>(c.totalKind);
        counted->fieldFlags |= kFfUsed;
        if (c.sorted) host.order.sortFields[0] = total;
        doc::LayoutBlock block;
        PropertySelection s;
        s.context.model = &cm.model;
        s.objects.push_back({cm.model.GetFieldEntry(cm.amount), nullptr, &block, -1});
        PropertySheetModel m(s);
        m.numeric.clickShowZero();
        m.apply();
        EXPECT_NE(cm.model.GetFieldEntry(cm.amount)->picture & kHideZeroBit, 0u);
        EXPECT_EQ(cm.model.engine.preTotalsChanged != 0, c.resort) << c.totalKind << " " << c.sorted;
    }
}

// A placed field takes the width of its picture in its font when the
// designer measures; without a measure, the picture's character columns.
TEST(FormatModels, FieldWidthIsItsPictureInItsFont) {
    struct Measure : TextMeasure {
        mutable std::string text;
        mutable int size = 0;
        std::optional<int> width(std::string_view t, std::uint8_t, int s, std::uint32_t) const override {
            text = t;
            size = s;
            return static_cast<int>(t.size()) * s / 10;
        }
    } measure;
    Selection sel;
    sel.context.metrics.pixelsPerInchX = 96;
    sel.context.metrics.charsPerInch = 10;
    sel.add(kFfNumeric, {0x3005, 0, 7, 2});
    sel.blocks[0].hpoints = 240;
    PropertySelection s = sel.selection();
    PropertySheetModel columns(s);
    columns.numeric.setDecimals(1);
    columns.apply();
    const int byColumns = sel.blocks[0].width;
    s.context.measure = &measure;
    PropertySheetModel measured(s);
    measured.numeric.setDecimals(2);
    measured.apply();
    EXPECT_EQ(measure.size, 240);
    EXPECT_EQ(static_cast<int>(measure.text.size()), sel.blocks[0].hlen);
    EXPECT_EQ(measure.text.find_first_not_of("0,."), std::string::npos) << measure.text;  // digits where it prints them
    EXPECT_EQ(sel.blocks[0].width, sel.blocks[0].hlen * 24);
    EXPECT_NE(sel.blocks[0].width, byColumns);
}

}  // namespace
}  // namespace kz::formats
