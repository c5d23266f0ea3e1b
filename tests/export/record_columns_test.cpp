// The field filter and the column descriptions of the record-style types.
#include <gtest/gtest.h>

#include "export/kz_export.h"
#include "export/record_columns.h"

namespace kz {
namespace {

// Flag bits as the export code tests them. They are spelled out as numbers, so a change to a bit's
// value there must be repeated here.
constexpr std::uint32_t kNum = 0x4, kLog = 0x100, kMemo = 0x2000, kUsed = 0x8000, kDt = 0x10000, kTime = 0x20000;

TEST(ExportFieldFilter, ByBandTypeAndKind) {
    CKzExport x(nullptr);
    x.ResetToDefaults();
    // With selected set, the field's band decides: 60 passes and 70 does not. With it zero, kUsed
    // decides instead, so a band 70 field passes with the bit and fails without it. The type then
    // limits the kinds: a memo passes for 6 and 7 but not for 1 and 2, and a time passes for 2 and
    // 10 but not for 1.
    struct Case {
        int type;
        int selected;
        bool isField;
        int band;
        std::uint32_t flags;
        bool written;
    } cases[] = {
        {1, 1, true, 60, kNum, true},
        {1, 1, true, 70, kNum, false},
        {1, 1, false, 60, 0, false},
        {1, 1, true, 60, kMemo, false},
        {6, 1, true, 60, kMemo, true},
        {7, 1, true, 60, kMemo, true},
        {2, 1, true, 60, kMemo, false},
        {1, 1, true, 60, kTime, false},
        {2, 1, true, 60, kTime, true},
        {1, 0, true, 70, kUsed, true},
        {1, 0, true, 70, 0, false},
        {6, 0, true, 60, kUsed | kMemo, false},
        {1, 0, true, 60, kUsed | kTime, false},
        {10, 0, true, 60, kUsed | kTime, true},
    };
    for (const auto& c : cases) {
        x.exportType = static_cast<std::uint8_t>(c.type);
        x.selectedBandOnly = c.selected;
        EXPECT_EQ(exportFieldFilter(x, {c.isField, static_cast<std::uint8_t>(c.band), c.flags}), c.written)
            << "type " << c.type << " band " << c.band << " flags " << c.flags;
    }
    // The field's band and the chosen band are both 10 here, so the refusal cannot come from a
    // mismatch.
    x.exportType = 1;
    x.selectedBandOnly = 1;
    x.xbaseExportBand = 10;  // the page header is never exported
    EXPECT_FALSE(exportFieldFilter(x, {true, 10, kNum}));
}

TEST(ExportColumns, DescriptionsByType) {
    ExportFieldFacts num{"AMT", kNum, 7, 2, 5};
    EXPECT_EQ(describeXbaseField(num).type, 'N');
    EXPECT_EQ(describeXbaseField(num).decimals, 2);
    EXPECT_EQ(describeWorksheetField(num).formatCode, 4);  // fixed
    EXPECT_EQ(describeDelimitedField(num, false).width, 9);
    EXPECT_EQ(describeDelimitedField(num, true).width, 17);
    num.decimals = 0;
    // Dropping both decimals narrows the column by one, from 9 to 8, not by two.
    EXPECT_EQ(describeDelimitedField(num, false).width, 8);

    // Each type takes its own width from the same facts: the xbase date is 8 wide whatever the 19
    // says, while the delimited column takes the 22 given last.
    ExportFieldFacts dt{"AT", kDt, 19, 0, 0xA000, 0, 0, 22};
    EXPECT_EQ(describeXbaseField(dt).type, 'D');
    EXPECT_EQ(describeXbaseField(dt).width, 8);
    EXPECT_EQ(describeWorksheetField(dt).type, 1);
    EXPECT_EQ(describeWorksheetField(dt).formatCode, 11);
    EXPECT_EQ(describeDelimitedField(dt, false).width, 22);

    // The three expected codes differ only through the time format: the initial facts give 15,
    // format2 of 1 gives 12 and 0 gives 13.
    ExportFieldFacts time{"T", kTime, 8, 0, 0, 0x8000};
    EXPECT_EQ(describeXbaseField(time).type, 'C');
    EXPECT_EQ(describeWorksheetField(time).formatCode, 15);
    time.format2 = 1;
    EXPECT_EQ(describeWorksheetField(time).formatCode, 12);
    time.format2 = 0;
    EXPECT_EQ(describeWorksheetField(time).formatCode, 13);

    // The picture decides which width counts: 0x40 gives the 200 at the end of the facts, 0x30 the
    // plain 20.
    ExportFieldFacts wrapped{"NOTE", 0, 20, 0, 0x40, 0, 200};
    EXPECT_EQ(describeXbaseField(wrapped).width, 200);
    wrapped.picture = 0x30;
    EXPECT_EQ(describeXbaseField(wrapped).width, 20);

    EXPECT_EQ(describeWorksheetField({"L", kLog, 1}).type, 'L');
    EXPECT_EQ(describeDelimitedField({"M", kMemo, 10}, false).type, 'M');
}

TEST(ExportColumns, WorksheetCodes) {
    // 0xA7F0 gives the same 11 as 0xA000, so the extra lower bits do not matter there. A code
    // without a match, such as 0x0002, gives 0.
    const std::pair<std::uint32_t, int> dates[] = {{0x0001, 9}, {0x4000, 9},  {0x0004, 7},  {0x8000, 7},  {0x0005, 8},
                                                   {0x0008, 8}, {0x9000, 10}, {0xA000, 11}, {0xA7F0, 11}, {0x0002, 0}};
    for (auto [code, want] : dates) EXPECT_EQ(worksheetDateCode(code), want) << std::hex << code;
    // 0x25 gives 4 just as 5 does, so bit 0x20 plays no part in the choice; 3 has no match and
    // gives 0.
    const std::pair<std::uint32_t, int> numbers[] = {{1, 1}, {2, 2}, {4, 3}, {5, 4}, {6, 5}, {7, 6}, {3, 0}, {0x25, 4}};
    for (auto [code, want] : numbers) EXPECT_EQ(worksheetNumericCode(code), want) << code;
}

}  // namespace
}  // namespace kz

#include "export/record_export_settings.h"

namespace kz {
namespace {

TEST(RecordExportSettings, DelimitedOptionsIntoTheBlock) {
    CKzExport x(nullptr);
    x.ResetToDefaults();
    x.exportType = 6;
    x.dataFileOptions = {60, 4, ";;", 0x10};
    auto s = recordDriverSettings(x, "/t/.a.x.csv", "/t/a.csv", "/w");
    EXPECT_EQ(s.fileType, 4);
    EXPECT_EQ(s.separator, ";;");
    EXPECT_FALSE(s.fieldNames);
    EXPECT_TRUE(s.dosCharset);
    // Type 7 reads the merge options, so the ";;" still set in the data file options must not show
    // up. File type 2 brings a tab, 3 no separator at all.
    x.exportType = 7;
    x.mergeFileOptions.fileType = 2;
    s = recordDriverSettings(x, "o", "a.txt", "");
    EXPECT_EQ(s.separator, "\t");
    EXPECT_TRUE(s.fieldNames);
    x.mergeFileOptions.fileType = 3;
    EXPECT_EQ(recordDriverSettings(x, "o", "a.sdf", "").separator, "");
    x.exportType = 2;
    // The target's extension picks the format, in either letter case; the output name "o" has none
    // to go by.
    EXPECT_TRUE(recordDriverSettings(x, "o", "/t/Book.XLSX", "").xlsx);
    EXPECT_FALSE(recordDriverSettings(x, "o", "/t/Book.xls", "").xlsx);
}

}  // namespace
}  // namespace kz
