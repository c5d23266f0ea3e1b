// Export entries through the callback table the libraries call: entry
// checks, the exportable fields and their filter, the selection, the
// summary export's totals and band, names of generated totals, and the
// alias lines of the specifications.
#include <gtest/gtest.h>

#include <cstring>

#include "document/export_entries.h"
#include "model/composite.h"

namespace kz::doc {
namespace {

using namespace kz::expr;

struct RecordingRunner : ExportRunner {
    std::vector<ExportRunSettings> runs;
    std::vector<std::vector<std::string>> names;  // the exported fields' names per run
    std::vector<std::vector<int>> levels;         // their total levels (-1: no total)
    bool doExport(const ExportRunSettings& s) override {
        runs.push_back(s);
        names.emplace_back();
        levels.emplace_back();
        for (FieldEntry* f : s.fields) {
            names.back().push_back(f->name);
            levels.back().push_back(f->isTotal() ? f->totalLevel : -1);
        }
        return true;
    }
};

// CUST (NAME C, AMOUNT N 8.2, DUE D), ORD (REGION C, QTY N 5).
struct Exports : ::testing::Test {
    CKzComposite model;
    RecordingRunner runner;
    std::unique_ptr<ExportEntries> host;
    const ExportCallbackTable& cb = exportCallbackTable();
    void SetUp() override {
        for (const char* alias : {"CUST", "ORD"}) model.Slot(model.AddTableSlot())->alias = alias;
        add("NAME", 0, 0, 20);
        add("AMOUNT", 0, kFfNumeric, 8, 2);
        add("DUE", 0, kFfDate, 8);
        add("REGION", 1, 0, 4);
        add("QTY", 1, kFfNumeric, 5);
        host = std::make_unique<ExportEntries>(model, runner);
        setActiveExportHost(host.get());
    }
    void TearDown() override { setActiveExportHost(nullptr); }
    FieldEntry* add(const char* name, int table, std::uint32_t type, int width, int decimals = 0) {
        FieldEntry* e = model.AddFieldEntry();
        e->name = name;
        e->tableSlot = static_cast<std::uint8_t>(table);
        e->fieldFlags = type;
        e->width = width;
        e->decimals = static_cast<std::uint8_t>(decimals);
        return e;
    }
    std::vector<std::string> enumerate() {
        std::vector<std::string> out;
        char alias[kExportAliasSize], name[kExportNameSize], description[kExportDescriptionSize];
        std::uint32_t key = 0;
        for (std::int32_t r = cb.getFirstExportField(alias, name, description, &key); r == ExportOk;
             r = cb.getNextExportField(alias, name, description, &key))
            out.push_back(std::string(alias) + "." + name + "#" + std::to_string(key));
        return out;
    }
};

TEST_F(Exports, EntryIndexesAndNames) {
    const int first = host->AddExportEntry("Pivot", "Xkzxtab");
    EXPECT_EQ(first, 0);
    for (const int bad : {30, 31, -1, 1})  // 1: no entry there
        EXPECT_EQ(cb.setExportEntryFlags(bad, 1), ExportBadIndex) << bad;
    EXPECT_EQ(host->AddExportEntry(std::string(64, 'N'), "Xlib"), -1);
    EXPECT_EQ(host->AddExportEntry("Long", ("X" + std::string(259, 'l')).c_str()), -1);
    EXPECT_EQ(host->AddExportEntry("Fits", std::string(259, 'l').c_str()), 1);
    EXPECT_EQ(host->AddExportEntry("", "Xlib"), -1);
    for (int i = 2; i < 30; ++i) EXPECT_EQ(host->AddExportEntry("E" + std::to_string(i), "Xlib"), i);
    EXPECT_EQ(host->AddExportEntry("Full", "Xlib"), -1);
    EXPECT_EQ(host->AddExportEntry("Pivot", "Yother"), 0);  // its index even when full
    EXPECT_EQ(host->GetExportEntryDllName(0), "kzxtab");
    EXPECT_EQ(host->FindExportEntryType("Pivot\tmore"), 100);
    EXPECT_EQ(host->FindExportEntryType("pivot"), 0);
}

TEST_F(Exports, ExportableFieldsFollowTheEntryFlags) {
    add("CALC", 255, kFfNumeric | kFfCalculation | kFfUserDefined, 6);  // of no table: with the first
    FieldEntry* total = add("TOT", 0, kFfNumeric | kFfUserDefined, 6);
    total->kindFlags = kKfTotal;
    ASSERT_EQ(host->AddExportEntry("Pivot", "Xkzxtab"), 0);
    ASSERT_EQ(cb.setExportEntryFlags(0, kExportNumber), ExportOk);
    EXPECT_EQ(enumerate(), (std::vector<std::string>{"CUST.AMOUNT#1", "CUST.CALC#5", "ORD.QTY#4"}));
    ASSERT_EQ(cb.setExportEntryFlags(0, kExportChar | kExportDate), ExportOk);
    EXPECT_EQ(enumerate(), (std::vector<std::string>{"CUST.NAME#0", "CUST.DUE#2", "ORD.REGION#3"}));
    // Numbers only, and none there: the end at once.
    model.GetFieldEntry(1)->fieldFlags = 0;
    model.GetFieldEntry(4)->fieldFlags = 0;
    model.GetFieldEntry(5)->fieldFlags = kFfDate | kFfCalculation | kFfUserDefined;
    ASSERT_EQ(cb.setExportEntryFlags(0, kExportNumber), ExportOk);
    char alias[kExportAliasSize], name[kExportNameSize];
    EXPECT_EQ(cb.getFirstExportField(alias, name, nullptr, nullptr), ExportEndOfList);
    EXPECT_EQ(cb.getFirstExportField(nullptr, name, nullptr, nullptr), ExportMissingPointer);
}

TEST_F(Exports, SummaryExportMakesGroupTotalsAndRemovesThem) {
    ASSERT_EQ(host->AddExportEntry("Pivot", "Xkzxtab"), 0);
    ASSERT_EQ(cb.setExportRunOptions(0, kExportToDbase | kExportGroupSummary), ExportOk);
    ASSERT_EQ(cb.setExportOutputFile(0, "/tmp/out.dbf"), ExportOk);
    EXPECT_EQ(cb.setExportSelectionField(0, "cust", "NAME", nullptr, nullptr, kExportGroupBy), ExportOk);
    EXPECT_EQ(cb.addExportSelectionField(0, "ORD", "REGION", nullptr, nullptr, kExportGroupBy), ExportOk);
    EXPECT_EQ(cb.addExportSelectionField(0, "CUST", "AMOUNT", nullptr, nullptr, 1), ExportOk);
    EXPECT_EQ(cb.addExportSelectionField(0, "CUST", "AMOUNT", nullptr, nullptr, 1), ExportOk);
    EXPECT_EQ(cb.addExportSelectionField(0, "CUST", "amount", nullptr, nullptr, 1), ExportUnknownField);
    const auto before = model.fieldCount();
    EXPECT_EQ(cb.runExport(0), ExportOk);
    ASSERT_EQ(runner.runs.size(), 1u);
    const ExportRunSettings& s = runner.runs[0];
    EXPECT_EQ(s.exportType, 1);
    EXPECT_EQ(s.bandChoice, 71);  // the footer of group 2
    EXPECT_EQ(s.groupBy.size(), 2u);
    // The line in the library's order: the group-by fields, then the totals.
    EXPECT_EQ(runner.names[0], (std::vector<std::string>{"NAME", "REGION", "AMOUNTxSM", "AMOUNTxS0"}));
    EXPECT_EQ(runner.levels[0], (std::vector<int>{-1, -1, 1, 1}));
    EXPECT_EQ(model.fieldCount(), before);  // the work fields are gone
    EXPECT_TRUE(host->WasExportRun());

    // Nothing grouped: one line of grand totals, the summary band (there
    // is no group footer to take).
    EXPECT_EQ(cb.setExportSelectionField(0, "CUST", "AMOUNT", nullptr, nullptr, 1), ExportOk);
    EXPECT_EQ(cb.runExport(0), ExportOk);
    ASSERT_EQ(runner.runs.size(), 2u);
    EXPECT_EQ(runner.runs[1].bandChoice, 110);
    EXPECT_EQ(runner.levels[1], (std::vector<int>{255}));

    // No output file: nothing runs.
    ASSERT_EQ(cb.setExportOutputFile(0, ""), ExportOk);
    EXPECT_EQ(cb.runExport(0), ExportNothing);
    EXPECT_FALSE(host->WasExportRun());
}

// A program whose runner cannot run the export answers that it failed: the
// library must not go on with a file that was never written.
TEST_F(Exports, AnExportNobodyRunsIsAFailure) {
    ExportEntries bare(model);
    setActiveExportHost(&bare);
    ASSERT_EQ(bare.AddExportEntry("Pivot", "Xkzxtab"), 0);
    ASSERT_EQ(cb.setExportRunOptions(0, kExportToDbase | kExportRecords), ExportOk);
    ASSERT_EQ(cb.setExportOutputFile(0, "/tmp/out.dbf"), ExportOk);
    ASSERT_EQ(cb.setExportSelectionField(0, "CUST", "NAME", nullptr, nullptr, 0), ExportOk);
    EXPECT_EQ(cb.runExport(0), ExportUnknownField);
    setActiveExportHost(host.get());
}

TEST_F(Exports, TotalNamesKeepTheirSuffix) {
    FieldEntry* longName = add("ABCDEFGHIJKLMNOPQRSTUVWXYZ012345", 0, kFfNumeric, 20, 2);
    FieldEntry* t = host->CreateExportTotalField(1, 0, *longName);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->name, "ABCDEFGHIJKLMNOPQRSTUVWXYZ012xSM");
    EXPECT_EQ(t->width, 20);  // no room added at 20 - decimals or more
    FieldEntry* count = host->CreateExportTotalField(0, 0, *model.GetFieldEntry(1));
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->name, "AMOUNTxCT");
    EXPECT_EQ(count->width, 3);
    EXPECT_EQ(count->decimals, 0);
    FieldEntry* sum = host->CreateExportTotalField(1, 0, *model.GetFieldEntry(1));
    EXPECT_EQ(sum->width, 9);
    EXPECT_EQ(sum->decimals, 2);
    // DUExMX and DUExM0 to DUExM9 taken: no name is left.
    std::vector<std::string> taken{"DUExMX"};
    for (int i = 0; i < 10; ++i) taken.push_back("DUExM" + std::to_string(i));
    for (const auto& n : taken) add(n.c_str(), 0, 0, 1);
    EXPECT_EQ(host->CreateExportTotalField(4, 0, *model.GetFieldEntry(2)), nullptr);  // ten names taken
}

TEST_F(Exports, AliasLinesOfSpecifications) {
    auto spec = [](const std::string& text, std::size_t declared, std::size_t size) {
        std::vector<std::uint8_t> s(std::max(size, kExportSpecTextOffset + text.size()), 0);
        s[kExportSpecTextOffset - 2] = static_cast<std::uint8_t>(declared);
        s[kExportSpecTextOffset - 1] = static_cast<std::uint8_t>(declared >> 8);
        std::memcpy(s.data() + kExportSpecTextOffset, text.data(), text.size());
        return s;
    };
    auto textOf = [](const LiveExportEntry& e) {
        const std::size_t n = e.spec[kExportSpecTextOffset - 2] | e.spec[kExportSpecTextOffset - 1] << 8;
        return std::string(reinterpret_cast<const char*>(e.spec.data()) + kExportSpecTextOffset, n);
    };
    const std::string text = "cust\nCUST\nORD\nQTY\n";
    const std::string longer = std::string(4090, 'x') + "\nCUST\nCUST\nN\n";
    struct Case {
        std::vector<std::uint8_t> spec;
        std::string after;
    };
    const Case cases[] = {
        {spec(text, text.size(), 0), "CLIENT\nCUST\nORD\nQTY\n"},  // only alias lines
        {spec(text, text.size() + 1, 0), text},                    // the length runs past the block
        {spec("CUST\nNAME", 9, 0), "CUST\nNAME"},                  // no end to the last line
        {spec(longer, longer.size(), 0), longer},                  // grows past the text area
    };
    for (const Case& c : cases) {
        host->FreeExportEntries();
        ASSERT_EQ(host->AddExportEntry("Pivot", "Xkzxtab"), 0);
        ASSERT_EQ(cb.setExportSpec(0, static_cast<std::uint16_t>(c.spec.size()), c.spec.data()), ExportOk);
        host->RenameAliasInExportSpecs("CUST", "CLIENT");
        const LiveExportEntry& e = *host->GetExportEntry(0);
        const std::size_t n = std::min<std::size_t>(e.spec.size() - kExportSpecTextOffset, c.after.size());
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.spec.data()) + kExportSpecTextOffset, n), c.after);
        if (&c == &cases[0]) {
            EXPECT_EQ(textOf(e), c.after);
        }
    }
}

}  // namespace
}  // namespace kz::doc
