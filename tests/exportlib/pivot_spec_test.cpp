// The specification block and the dialog's logic over a real report's
// export entry: a first call, the lists' rules, Close with the fields
// handed to the host and the command line left for the pivot program, and
// the block's way through the report file.
#include <gtest/gtest.h>

#include "document/report_data.h"
#include "exportlib/export_spec.h"
#include "exportlib/grouped_field_list.h"
#include "exportlib/pivot_spec.h"
#include "export/export_library.h"
#include "platform/dialogs/message_sink.h"
#include "platform/dynlib/dynlib.h"
#include "tests/exportlib/pivot_spec_host.h"

namespace kz::xtab {
namespace {

using Host = test::PivotSpecHost;

TEST(ExportSpecBlock, NewBlocksAndBlocksOfAnotherSize) {
    const ExportSpec fresh;
    EXPECT_EQ(fresh.i16(kSpecSummary), 1);
    for (int k = 0; k < kMaxValueFields; ++k) EXPECT_EQ(fresh.valueType(k), kValueUnset);
    EXPECT_EQ(fresh.fieldText(), "");

    std::vector<std::uint8_t> stored(kExportSpecSize + 1, 0x41);
    for (std::size_t size : {kExportSpecSize - 1, kExportSpecSize + 1})
        EXPECT_EQ(ExportSpec::fromBytes(stored.data(), size).bytes(), fresh.bytes()) << size;
    // The host's addresses where the block was made never come back.
    const ExportSpec back = ExportSpec::fromBytes(stored.data(), kExportSpecSize);
    for (std::size_t i = 0; i < kSpecCallbackBytes; ++i) EXPECT_EQ(back.bytes()[i], 0) << i;
    EXPECT_EQ(back.bytes()[kSpecCallbackBytes], 0x41);

    ExportSpec s;
    ASSERT_TRUE(s.setFieldText("CUST\nCITY\nORD\nDATE\n"));
    std::string alias, name;
    ASSERT_TRUE(s.fieldPair(1, alias, name));
    EXPECT_EQ(alias + "." + name, "ORD.DATE");
    EXPECT_FALSE(s.fieldPair(2, alias, name));
    EXPECT_FALSE(s.setFieldText(std::string(kSpecFieldTextSize + 1, 'x')));
    s.setValueType(0, kValueSum);
    s.setValueType(1, kValueAverage);
    s.setValueType(2, kValueMax);
    s.removeValueType(0);
    EXPECT_EQ(s.valueType(0), kValueAverage);
    EXPECT_EQ(s.valueType(1), kValueMax);
    EXPECT_EQ(s.valueType(kMaxValueFields - 1), kValueUnset);
}

TEST(GroupedFieldList, HeadingsFoldingAndTypeAhead) {
    CGroupedFieldList l;
    l.AddListField("CUST", "NAME", "NAME", 0);
    l.AddListField("cust", "CITY", "CITY", 1);
    l.AddListField("ORD", "DATE", "DATE", 2);
    EXPECT_EQ(l.rows(), (std::vector<std::string>{"CUST...", "  NAME", "  CITY", "ORD...", "  DATE"}));
    // Headings, row -1 and rows past the end resolve to nothing.
    for (int row : {-1, 0, 3, 5}) EXPECT_FALSE(l.GetListRowField(row).isField()) << row;
    EXPECT_EQ(l.GetListRowField(2).name, "CITY");
    EXPECT_EQ(l.GetListRowField(4).alias, "ORD");
    EXPECT_EQ(l.GetListRowField(4).fieldIndex, 2);

    // Type-ahead finds field rows only, wrapping round.
    EXPECT_EQ(l.typeAhead(1, 'c'), 2);
    EXPECT_EQ(l.typeAhead(-1, 'D'), 4);
    EXPECT_EQ(l.typeAhead(4, 'n'), 1);
    EXPECT_EQ(l.typeAhead(1, 'x'), -1);
    EXPECT_EQ(l.typeAhead(2, 'c'), -1);  // the only such field is the start

    EXPECT_FALSE(l.toggleGroupAt(1));  // a field row
    ASSERT_TRUE(l.toggleGroupAt(0));
    EXPECT_EQ(l.rows(), (std::vector<std::string>{"CUST...", "ORD...", "  DATE"}));
    EXPECT_FALSE(l.GetListRowField(0).isField());
    EXPECT_EQ(l.GetListRowField(2).name, "DATE");

    CGroupedFieldList one;
    one.AddListField("CUST", "NAME", "NAME", 0);
    EXPECT_FALSE(one.toggleGroupAt(0));  // a single table never folds
}

TEST_F(Host, AFirstCallOpensEmptyAndCancelStoresNothing) {
    ExportSpec spec = LoadExportSpec(call(), "Pivot Table");
    EXPECT_EQ(spec.text(kSpecCaption, 260), "Pivot Table Specification");
    PivotSpecModel m(spec, call(), messages);
    m.init();
    EXPECT_TRUE(m.summary);
    EXPECT_TRUE(m.rows.entries.empty() && m.columns.entries.empty() && m.values.entries.empty());
    EXPECT_FALSE(m.enabled(kIdExport));
    EXPECT_TRUE(m.enabled(kIdAddRows));
    EXPECT_EQ(m.fieldRows()[0].substr(m.fieldRows()[0].size() - 3), "...");
    ASSERT_GE(rowOf(m, "AMOUNT"), 1);

    add(m, "CITY", kIdRows);
    m.cancel();
    StoreExportSpec(call(), spec);
    const doc::LiveExportEntry* e = entries.GetExportEntry(index);
    EXPECT_TRUE(e->spec.empty());
    EXPECT_EQ(e->value, 0);
}

TEST_F(Host, TheListsRules) {
    ExportSpec spec = LoadExportSpec(call(), "Pivot Table");
    PivotSpecModel m(spec, call(), messages);
    m.init();
    add(m, "CITY", kIdColumns);
    EXPECT_FALSE(m.enabled(kIdExport));  // Rows is still empty
    add(m, "CITY", kIdRows);
    EXPECT_TRUE(m.rows.entries.empty());
    ASSERT_EQ(messages.said.size(), 1u);
    EXPECT_EQ(messages.said[0], "PivotTable Export: Field already in Export List");
    add(m, "REGION", kIdRows);
    EXPECT_TRUE(m.enabled(kIdExport));
    // A value field any number of times, also while it is a column.
    for (const char* f : {"AMOUNT", "AMOUNT", "CITY"}) add(m, f, kIdValues);
    EXPECT_EQ(messages.said.size(), 1u);
    ASSERT_EQ(m.values.entries.size(), 3u);
    // Types Sum, Average, Max; the first removed leaves Average, Max.
    const std::int16_t types[] = {kValueSum, kValueAverage, kValueMax};
    for (int k = 0; k < 3; ++k) {
        m.valueCaret(k);
        m.valueTypeChosen(types[k]);
    }
    m.values.selected = {0};
    m.command(kIdRemoveValues);
    EXPECT_EQ(texts(m.values), (std::vector<std::string>{"SALES.AMOUNT", "SALES.CITY"}));
    EXPECT_EQ(spec.valueType(0), kValueAverage);
    EXPECT_EQ(spec.valueType(1), kValueMax);
    // A heading row adds nothing.
    m.fieldSelected(0);
    m.AddSelectedField(kIdValues);
    EXPECT_EQ(m.values.entries.size(), 2u);
    // Removing the only row field disables Export again.
    m.rows.selected = {0};
    m.command(kIdRemoveRows);
    EXPECT_FALSE(m.enabled(kIdExport));
}

TEST_F(Host, CloseHandsTheFieldsToTheHostAndTheBlockComesBack) {
    {
        ExportSpec spec = LoadExportSpec(call(), "Pivot Table");
        PivotSpecModel m(spec, call(), messages);
        m.init();
        add(m, "CITY", kIdRows);
        add(m, "REGION", kIdColumns);
        add(m, "AMOUNT", kIdValues);
        m.valueCaret(0);
        m.valueTypeChosen(kValueSum);
        add(m, "AMOUNT", kIdValues);  // its type never chosen: counted
        m.summary = false;
        m.command(kIdSummary);
        m.finish(false, {120, 96, 676, 568});
        const std::string line = m.commandLine();
        const doc::LiveExportEntry* e = entries.GetExportEntry(index);
        ASSERT_TRUE(e->command);
        EXPECT_EQ(*e->command, line);
        const std::string dataFile = spec.text(kSpecDataFile, 520);
        EXPECT_EQ(e->outputFile, dataFile);
        EXPECT_EQ(line, "kzauto " + dataFile + " 1 1 2 120 96 676 568 Detail Su Co I ");
        EXPECT_FALSE(std::filesystem::exists(dataFile));  // only its name is kept
        EXPECT_EQ(spec.fieldText(), "SALES\nCITY\nSALES\nREGION\nSALES\nAMOUNT\nSALES\nAMOUNT\n");
        StoreExportSpec(call(), spec);
        EXPECT_EQ(e->value, 1);
        ASSERT_EQ(e->spec.size(), kExportSpecSize);
    }
    // Saved with the report and read again: the same block, byte for byte.
    std::vector<doc::ExportEntry> stored;
    entries.store(stored);
    doc.content.exportEntries = stored;
    ASSERT_EQ(doc.SaveReportFile(report), Outcome::Done);
    CKzComposite again;
    XbaseTables::attach(again);
    CKzDoc reopened;
    again.host = &reopened;
    reopened.SetRecordModel(&again, nullptr);
    ASSERT_EQ(reopened.OpenReportFile(report), Outcome::Done);
    ASSERT_EQ(reopened.content.exportEntries.size(), 1u);
    EXPECT_EQ(reopened.content.exportEntries[0].spec, stored[0].spec);
    reopened.SetRecordModel(nullptr, nullptr);

    // The next call opens on the same lists, types and summary.
    ExportSpec spec = LoadExportSpec(call(), "Pivot Table");
    PivotSpecModel m(spec, call(), messages);
    m.init();
    EXPECT_EQ(texts(m.rows), std::vector<std::string>{"SALES.CITY"});
    EXPECT_EQ(texts(m.columns), std::vector<std::string>{"SALES.REGION"});
    EXPECT_EQ(texts(m.values), (std::vector<std::string>{"SALES.AMOUNT", "SALES.AMOUNT"}));
    EXPECT_EQ(spec.valueType(1), kValueCount);
    EXPECT_FALSE(m.summary);
    EXPECT_TRUE(m.enabled(kIdExport));
    EXPECT_TRUE(messages.said.empty());
    // Close without a change: a new data file and command, nothing stored.
    m.finish(false, {});
    EXPECT_FALSE(spec.changed());
}

TEST_F(Host, AFieldTheHostNoLongerOffersIsLeftOutWithAMessage) {
    ExportSpec spec;
    spec.setFieldText("SALES\nGONE\nSALES\nCITY\n");
    spec.setI16(kSpecRowCount, 1);
    spec.setI16(kSpecColumnCount, 1);
    entries.GetExportEntry(index)->spec.assign(spec.bytes().begin(), spec.bytes().end());
    ExportSpec loaded = LoadExportSpec(call(), "Pivot Table");
    PivotSpecModel m(loaded, call(), messages);
    m.init();
    EXPECT_TRUE(m.rows.entries.empty());
    EXPECT_EQ(texts(m.columns), std::vector<std::string>{"SALES.CITY"});
    ASSERT_EQ(messages.said.size(), 1u);
    EXPECT_EQ(messages.said[0],
              "KZXTAB: Excel 5.0 Pivot Table Support DLL: Error Setting Field [SALES.GONE]. Not found in field list. "
              "Removing from Rows List Box.");
}

TEST_F(Host, TheRunTimeCommandLineNamesTheDestination) {
    struct Case {
        std::int16_t destination;
        const char* end;
    } cases[] = {
        {1, " Summary Co P "}, {2, " Summary Co N \"/out/my pivot.xlsx\" "}, {3, " Summary Co I "}, {7, " Summary Co"}};
    for (const Case& c : cases) {
        ExportSpec spec = LoadExportSpec(call(), "Pivot Table");
        spec.setI16(kSpecRunTime, 1);
        spec.setI16(kSpecDestination, c.destination);
        spec.setText(kSpecOutputFile, 260, "/out/my pivot.xlsx");
        PivotSpecModel m(spec, call(), messages);
        m.init();
        add(m, "CITY", kIdRows);
        add(m, "AMOUNT", kIdValues);
        m.finish(false, {});
        const std::string line = m.commandLine();
        EXPECT_EQ(line.substr(line.size() - std::string(c.end).size()), c.end) << line;
    }
}

}  // namespace
}  // namespace kz::xtab

namespace kz::xtab {
namespace {

// Run unattended, the library's messages go to the program's message
// handler (the viewers' run status), never into a box, and the run fails.
TEST_F(Host, AnUnattendedRunsMessagesReachTheHostAndFailTheRun) {
    std::vector<std::string> said;
    const MessageHandler previous = setMessageHandler([&](int, std::string_view text) {
        said.emplace_back(text);
        return kIdOk;
    });
    ExportSpec spec;
    spec.setFieldText("SALES\nGONE\nSALES\nCITY\n");
    spec.setI16(kSpecRowCount, 1);
    spec.setI16(kSpecColumnCount, 1);
    entries.GetExportEntry(index)->spec.assign(spec.bytes().begin(), spec.bytes().end());
    dynlib::setConfiguredFolders({test::moduleFolder()});
    EXPECT_FALSE(RunExportDll(entries, "pivot table", 2, (dir / "out.xlsx").string()));
    dynlib::setConfiguredFolders({});
    setMessageHandler(previous);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].rfind("Error Setting Field [SALES.GONE]", 0), 0u) << said[0];
    // What the run stored: the block without the field, marked run-time.
    const ExportSpec stored =
        ExportSpec::fromBytes(entries.GetExportEntry(index)->spec.data(), entries.GetExportEntry(index)->spec.size());
    EXPECT_EQ(stored.i16(kSpecRunTime), 1);
    EXPECT_EQ(stored.i16(kSpecDestination), 2);
    EXPECT_EQ(stored.fieldText(), "SALES\nCITY\n");
}

}  // namespace
}  // namespace kz::xtab
