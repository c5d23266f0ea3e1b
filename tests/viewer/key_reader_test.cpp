// Reading control keys: a text control file's entries and a control table's
// record become the run's values; a bad value ends the viewer with its
// message in the run status, unless the reports are picked one by one.
#include <gtest/gtest.h>

#include <xbase64/xbase64.h>

#include <fstream>
#include <sstream>

#include "platform/dialogs/message_sink.h"
#include "tests/support/test_support.h"
#include "tests/viewer/viewer_fakes.h"
#include "viewer/control_table.h"
#include "viewer/key_reader.h"

namespace kz::test {
namespace {

using namespace kz::viewer;

// One key reading over a private folder, with the text status there.
struct KeyRun {
    // The order of these fields matters: members are built top to bottom, so run must exist before
    // status, and both before messages. All three share the one run object. The folder is declared
    // first and therefore goes last, after the objects that use files in it.
    TempDir dir;
    RunValues run;
    RunStatus status{run, nullptr};
    RunMessages messages{run, status};
    FakeReportService reports;
    FakeFrame frame;

    // The status file has to be set up before any key is read, because the tests learn the outcome
    // from it. SALES.KZD holds only the word "report"; it passes as a report because its full path
    // is put in the fake service's list of compounds. A file left out of that list is judged by
    // its text instead, as DEF.KZD is further down.
    KeyRun() {
        status.setForm(StatusForm::Text);
        status.setFileName((dir / "status.out").string());
        writeFile(dir / "SALES.KZD", "report");
        reports.compounds.insert((dir / "SALES.KZD").string());
    }
    // Both folder arguments are the private folder, so a bare name such as SALES or out.htm
    // resolves there and not in the folder the tests run from.
    KeyContext context() { return KeyContext{run, messages, reports, frame, dir.path().string(), dir.path().string()}; }

    // The message that ended the viewer (empty: none), and the letter it was
    // written with.
    std::string read(const std::string& text) {
        CKzControlFile reader;
        // Without this a value such as "QTY > 10; and more" would not be sure to keep the part
        // after the semicolon, which the filter check in ValuesTheyTake relies on.
        reader.setKeepSemicolons(true);
        ControlTextSource source(text);
        auto entries = reader.readEntryList(source);
        // An ASSERT cannot stand here, since it returns without a value and this method returns a
        // string.
        EXPECT_TRUE(entries) << text;
        KeyContext k = context();
        try {
            // A key that ends the viewer does so by throwing ViewerExit. The catch keeps its exit
            // status and takes the message from the status file, so a test sees what was really
            // written there; a normal return gives the empty string.
            readTextControlFile(k, *entries);
        } catch (const ViewerExit& e) {
            exit = e.status();
            return statusValue("RO_EMSG");
        }
        return {};
    }
    std::string statusValue(const std::string& key) {
        std::istringstream in(readFile(dir / "status.out"));
        std::string line;
        while (std::getline(in, line)) {
            // Lines may end in CR LF and getline takes off only the LF; a CR left behind would
            // make every comparison of values fail.
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // The "=" is part of the prefix, so a longer key that merely starts the same does not
            // match. For RO_EMSG the value starts at character 8: seven letters and the equals
            // sign.
            if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
        }
        return "<none>";
    }
    // Changed only when a read ends in ViewerExit; a later read that succeeds does not set it
    // back.
    ExitStatus exit = ExitStatus::Ok;
};

TEST(TextKeys, DefaultsOfAMinimalFile) {
    KeyRun k;
    EXPECT_EQ(k.read("RI_REPORT=SALES\n"), "");
    const RunValues& r = k.run;
    EXPECT_EQ(r.reportName, "SALES");
    EXPECT_EQ(r.resolvedReport, (k.dir / "SALES.KZD").string());
    EXPECT_EQ(r.destination, kDestPrinter);
    EXPECT_EQ(r.checkpoint, 'R');
    EXPECT_EQ(r.queryLetter, 'S');
    EXPECT_EQ(r.scopeLetter, 'S');
    EXPECT_FALSE(r.displayErrors);
    EXPECT_TRUE(r.canCancel);
    // A border of -1 stands for no value given, the same number a blank numeric field of a control
    // table yields.
    EXPECT_EQ(r.window.border, -1);
    EXPECT_EQ(r.window.control, 1);
    EXPECT_EQ(r.masterIndexOrder, -1);
}

TEST(TextKeys, ValuesTheyTake) {
    KeyRun k;
    ASSERT_EQ(k.read("RI_REPORT=SALES\n"
                     "RI_PRINTER=html\n"
                     "RI_OUTFILE=out.htm\n"
                     "RI_COPIES=12\n"
                     "RI_BEGPAGE=5\n"
                     "RI_CHKTIME=p\n"
                     "RI_NOESC=Y\n"
                     "RI_QUERY=O\n"
                     "RI_FILTER=QTY > 10; and more\n"
                     "RI_SCOPE=O\n"
                     "RI_LOSCOPE=  A\n"
                     "RI_MINDEX=cust.cdx,C,NAME\n"
                     "RI_WTITLE=Nightly\n"
                     "RI_WHEIGHT=400\n"
                     "RI_WMAX=N\n"
                     "RI_SORT1=-CUST->NAME\n"
                     "RI_GROUP2=REGION\n"
                     "RI_ALIAS3=ORDERS=ord2024\n"
                     "RI_ALIAS0=X=y\n"
                     "RI_ALIAS100=X=y\n"
                     "RI_PAGESIZE=A4\n"
                     "CUSTNO=?Customer number\n"),
              "");
    const RunValues& r = k.run;
    EXPECT_EQ(r.destination, kDestHtml);
    EXPECT_EQ(r.outputFile, (k.dir / "out.htm").string());
    EXPECT_EQ(r.copies, 12);
    EXPECT_EQ(r.firstPage, 5);
    EXPECT_EQ(r.checkpoint, 'P');
    // The key is the reverse of the value: RI_NOESC=Y means the run cannot be cancelled.
    EXPECT_FALSE(r.canCancel);
    EXPECT_EQ(r.filter, "QTY > 10; and more");  // ';' is no comment inside a value
    EXPECT_EQ(r.lowScope, "  A");               // scope values keep their blanks
    // The value cust.cdx,C,NAME is split at its commas; the first part is the file and the third
    // the tag.
    EXPECT_EQ(r.masterIndexFile, "cust.cdx");
    EXPECT_EQ(r.masterIndexTag, "NAME");
    EXPECT_EQ(k.frame.titles, std::vector<std::string>{"Nightly"});
    EXPECT_EQ(r.window.height, 400);
    EXPECT_EQ(r.window.maximize, 0);
    // Keys count from 1 and the arrays from 0, so RI_SORT1 fills element 0, RI_GROUP2 element 1
    // and RI_ALIAS3 element 2.
    EXPECT_EQ(r.sortFields[0], "-CUST->NAME");
    EXPECT_EQ(r.groupFields[1], "REGION");
    EXPECT_EQ(r.aliases[2].alias, "ORDERS");
    // The first "=" ends the key and the second parts alias from table. The table was named
    // without an extension and gets ".DBF".
    EXPECT_EQ(r.aliases[2].table, "ord2024.DBF");
    // Goes through the whole array, so RI_ALIAS0 and RI_ALIAS100 are shown to set nothing at all,
    // neither an error nor some other slot. Only RI_ALIAS3 counts.
    int set = 0;
    for (const auto& a : r.aliases) set += a.empty() ? 0 : 1;
    EXPECT_EQ(set, 1);
    EXPECT_EQ(r.paper, 9);
    // Each of the 22 lines is kept as an entry, including the two aliases out of range and CUSTNO,
    // which is no RI_ key.
    ASSERT_EQ(r.entries.size(), 22u);
    EXPECT_EQ(r.entries.back().value, "?Customer number");

    // A named export; the test pattern is not offered for output to a file.
    KeyRun n;
    EXPECT_EQ(n.read("RI_REPORT=SALES\nRI_PRINTER=Weekly\nRI_OUTFILE=x.txt\nRI_TEST=Y\n"), "");
    EXPECT_EQ(n.run.exportName, "Weekly");
    // A name that is no known printer word goes to exportName and leaves the destination at its
    // default. A lone wrong digit is refused instead, as the RI_PRINTER=9 case below shows.
    EXPECT_EQ(n.run.destination, kDestPrinter);
    EXPECT_FALSE(n.run.testPattern);
}

TEST(TextKeys, EachBadValueEndsTheViewerWithItsMessage) {
    struct Case {
        const char* lines;
        const char* message;
    };
    // Some keys have two messages, depending on how the value fails. RI_COPIES=-1 is no acceptable
    // value, while 1000 is a number out of range and is quoted back; likewise "Daily" is not a
    // single letter, while "D" is one letter but not a valid choice.
    const Case cases[] = {
        {"RI_PRINTER=9", "Invalid printer indicator: 9"},
        {"RI_COPIES=-1", "Invalid value in RI_COPIES"},
        {"RI_COPIES=1000", "Invalid number of copies: 1000"},
        {"RI_BEGPAGE=5\nRI_ENDPAGE=3", "Invalid page range: 5 to 3"},
        {"RI_CHKTIME=Daily", "Invalid value in RI_CHKTIME"},
        {"RI_CHKTIME=D", "Invalid checkpoint value: D"},
        {"RI_QUERY=Z", "Invalid query type: Z"},
        {"RI_SCOPE=Q", "Invalid scope type: Q"},
        {"RI_NOESC=Yes", "Invalid value in RI_NOESC"},
        {"RI_OUTFILE=folder\\", "Invalid file name in RI_OUTFILE"},
        {"RI_PRINTER=Weekly\nRI_EXPDST=F", "Must have RI_OUTFILE if RI_EXPDST is F"},
        {"RI_ALIAS1=CUSTOMERS=x", "Invalid value in RI_ALIAS1"},
        {"RI_MINDEX=x.cdx,C,123456789012345678901234567890123", "Invalid value in RI_MINDEX"},
        {"RI_REPORT=", "No Report Specified"},
        {"RI_REPORT=MISSING", ""},
    };
    for (const Case& c : cases) {
        // A new folder, status file and set of values for each case, so a message left by the case
        // before cannot pass for this one's.
        KeyRun k;
        std::string text = std::string(c.lines) + "\n";
        // Gives the case a good report, so that the line under test is the only thing wrong. The
        // two cases about RI_REPORT itself are left as they are.
        if (text.find("RI_REPORT=") == std::string::npos) text = "RI_REPORT=SALES\n" + text;
        const std::string got = k.read(text);
        // This message goes on with text that depends on the temporary folder, so only its
        // beginning is compared.
        if (std::string(c.lines) == "RI_REPORT=MISSING") {
            EXPECT_EQ(got.rfind("Report File does not exist, ", 0), 0u) << got;
        } else {
            EXPECT_EQ(got, c.message) << c.lines;
        }
        EXPECT_EQ(k.statusValue("RO_ECODE"), "J") << c.lines;
        EXPECT_EQ(k.exit, ExitStatus::RunError) << c.lines;
    }
    // A text over its limit is cut after its message.
    KeyRun k;
    EXPECT_EQ(k.read("RI_REPORT=SALES\nRI_WTITLE=" + std::string(201, 't') + "\n"), "Invalid value in RI_WTITLE");
    EXPECT_EQ(k.run.windowTitle.size(), 0u);  // the viewer ended before it was kept
}

TEST(TextKeys, PickedReportsReadOnAfterAMessage) {
    KeyRun k;
    std::vector<std::string> shown;
    // The handler collects the messages instead of showing them. The old one is put back right
    // after the read, before the checks, so that later tests do not call a lambda whose captured
    // list is gone.
    const MessageHandler old = setMessageHandler([&](int, std::string_view t) {
        shown.emplace_back(t);
        return 0;
    });
    EXPECT_EQ(k.read("RI_DISPERR=Y\nRI_REPPICK=?\nRI_PRINTER=9\nRI_COPIES=1000\nRI_SORT1=NAME\n"), "");
    setMessageHandler(old);
    EXPECT_EQ(shown, (std::vector<std::string>{"Invalid printer indicator: 9", "Invalid number of copies: 1000"}));
    // The sort key stands after both bad lines, which shows that reading went on past them.
    EXPECT_EQ(k.run.sortFields[0], "NAME");
    EXPECT_EQ(k.run.copies, 0);
    // statusValue returns the first matching line, and that is already the second message: a later
    // message takes the place of the earlier one in the status file.
    EXPECT_EQ(k.statusValue("RO_EMSG"), "Invalid number of copies: 1000");
}

TEST(TextKeys, LibraryChecks) {
    KeyRun k;
    writeFile(k.dir / "YEAR.QV5", "lib");
    k.reports.libraries.insert((k.dir / "YEAR.QV5").string());
    EXPECT_EQ(k.read("RI_LIBRARY=YEAR\nRI_REPORT=Totals\n"), "");
    // With a library the resolved file is the library, with .QV5 added to its name; the report
    // name Totals is not looked for as a file.
    EXPECT_EQ(k.run.resolvedReport, (k.dir / "YEAR.QV5").string());
    KeyRun none;
    writeFile(none.dir / "YEAR.QV5", "lib");
    none.reports.libraries.insert((none.dir / "YEAR.QV5").string());
    EXPECT_EQ(none.read("RI_LIBRARY=YEAR\n"), "Library specified with no RI_REPORT or RI_REPPICK value");
    KeyRun bad;
    writeFile(bad.dir / "NOTLIB.QV5", "x");
    // The file exists but is not in the fake service's list of libraries, which makes this a
    // different failure from the missing file below.
    EXPECT_EQ(bad.read("RI_LIBRARY=NOTLIB\nRI_REPORT=X\n"),
              "Invalid report library: " + (bad.dir / "NOTLIB.QV5").string());
    KeyRun gone;
    EXPECT_EQ(gone.read("RI_LIBRARY=GONE\nRI_REPORT=X\n").rfind("Library File does not exist, ", 0), 0u);
    // A text report definition must name its master table.
    KeyRun def;
    // Not entered in the list of compounds, so the file is read as a text definition, and this one
    // lacks the MasterTable line.
    writeFile(def.dir / "DEF.KZD", "[Report]\nTitle=x\n");
    EXPECT_EQ(def.read("RI_REPORT=DEF\n"), "Invalid Report Specified");
    KeyRun good;
    writeFile(good.dir / "DEF.KZD", "[Report]\nMasterTable=orders.dbf\n");
    EXPECT_EQ(good.read("RI_REPORT=DEF\n"), "");
    // What is there but is no file the run reads says so, with its name:
    // a folder named without its extension, a device, a report too large
    // to read.
    KeyRun folder;
    // The constructor has already put SALES.KZD beside this folder. The folder is still what the
    // name finds, and the run must report it rather than go on to the file with the extension.
    std::filesystem::create_directory(folder.dir / "SALES");
    EXPECT_EQ(folder.read("RI_REPORT=" + (folder.dir / "SALES").string() + "\n"),
              "Invalid Report Specified: " + (folder.dir / "SALES").string() + " is not a file");
    KeyRun device;
    EXPECT_EQ(device.read("RI_LIBRARY=/dev/null\nRI_REPORT=X\n"), "Invalid report library: /dev/null is not a file");
    KeyRun big;
    writeFile(big.dir / "BIG.KZD", "");
    // The shift is done in uintmax_t because 3 << 30, or 3,221,225,472, does not fit a 32-bit int.
    std::filesystem::resize_file(big.dir / "BIG.KZD", std::uintmax_t{3} << 30);  // sparse
    EXPECT_EQ(big.read("RI_REPORT=BIG\n"),
              "Invalid Report Specified: " + (big.dir / "BIG.KZD").string() + " is too large");
}

TEST(TextKeys, ASecondFileClearsTheOverridesTheFirstSet) {
    KeyRun k;
    ASSERT_EQ(k.read("RI_REPORT=SALES\nRI_ALIAS2=CUST=a.dbf,a.ndx,T\n"), "");
    EXPECT_EQ(k.run.aliases[1].index, "a.ndx");
    // Cleared in place, since status and messages were built on this very object. The second read
    // then starts from empty values, and an alias still set afterwards could only have survived
    // the reset.
    k.run.reset();
    ASSERT_EQ(k.read("RI_REPORT=SALES\n"), "");
    EXPECT_TRUE(k.run.aliases[1].empty());
}

// ---- control tables ---------------------------------------------------------

// A control table written by libxbase64, one report a record.
void writeControlTable(const std::string& path, bool withReport = true, bool copiesAsText = false) {
    // Leaving out RI_REPORT or making RI_COPIES a character field gives the two structures that
    // StructureCheck expects to be refused. A failed ASSERT in here leaves only this function, and
    // the calling test goes on.
    xbXBase x;
    xbDbf d(&x);
    d.SetVersion(3);
    std::vector<xbSchema> schema;
    if (withReport) schema.push_back({"RI_REPORT", XB_CHAR_FLD, 40, 0});
    schema.push_back({"RI_PRINTER", XB_CHAR_FLD, 10, 0});
    if (copiesAsText)
        schema.push_back({"RI_COPIES", XB_CHAR_FLD, 4, 0});
    else
        schema.push_back({"RI_COPIES", XB_NUMERIC_FLD, 4, 0});
    schema.push_back({"RI_WBORDER", XB_NUMERIC_FLD, 3, 0});
    schema.push_back({"RI_WMAX", XB_LOGICAL_FLD, 1, 0});
    schema.push_back({"RI_PREVIEW", XB_CHAR_FLD, 1, 0});
    schema.push_back({"CUSTNO", XB_CHAR_FLD, 8, 0});
    // The entry with an empty name ends the list, both for the library and for the loop further
    // down that repairs the descriptors.
    schema.push_back({"", 0, 0, 0});
    ASSERT_EQ(d.CreateDatabase(path.c_str(), schema.data(), XB_OVERLAY), XB_NO_ERROR);
    struct Row {
        const char *report, *printer, *copies, *border, *wmax, *cust;
    };
    // Record 1 is good and has a blank border, record 2 has a bad printer indicator, and record 3
    // is there to be deleted.
    const Row rows[] = {{"SALES", "D", "2", "", "F", "1001"},
                        {"SALES", "9", "1", "1", "T", "1002"},
                        {"SALES", "C", "", "3", "T", "1003"}};
    for (const Row& r : rows) {
        // Empties the record buffer first, so a field that is skipped, as the border of record 1
        // is, stays blank.
        d.BlankRecord();
        if (withReport) d.PutField("RI_REPORT", r.report);
        d.PutField("RI_PRINTER", r.printer);
        d.PutField("RI_COPIES", r.copies);
        if (*r.border) d.PutField("RI_WBORDER", r.border);
        d.PutField("RI_WMAX", r.wmax);
        d.PutField("RI_PREVIEW", "N");
        d.PutField("CUSTNO", r.cust);
        ASSERT_EQ(d.AppendRecord(), XB_NO_ERROR);
    }
    // DeleteRecord marks the current record, so record 3 is fetched first. It is only marked, not
    // removed, and still counts in recordCount.
    ASSERT_EQ(d.GetRecord(3), XB_NO_ERROR);
    ASSERT_EQ(d.DeleteRecord(), XB_NO_ERROR);
    // Closed before the bytes are read back, so that the file on disk is complete and the library
    // does not write over the repair.
    d.CloseDatabase();
    // The library's 64-bit build leaves the descriptors' length and decimal
    // bytes zero (see tests/xbase/library_written_test.cpp): put back.
    std::string bytes = readFile(path);
    for (std::size_t i = 0; schema[i].FieldName[0]; ++i) {
        // A dBASE header is 32 bytes followed by 32 bytes for each field, with the length at byte
        // 16 of the descriptor and the decimals at byte 17. For the second field, RI_PRINTER, that
        // is byte 32 + 32 + 16 = 80, which gets 10, and byte 81, which gets 0.
        bytes[32 + 32 * i + 16] = static_cast<char>(schema[i].FieldLen);
        bytes[32 + 32 * i + 17] = static_cast<char>(schema[i].NoOfDecs);
    }
    writeFile(path, bytes);
}

TEST(ControlTables, RecordsOfALibraryWrittenTable) {
    KeyRun k;
    const std::string path = (k.dir / "CONTROL.DBF").string();
    writeControlTable(path);
    ControlTable table;
    ASSERT_EQ(table.open((k.dir / "control").string()), EngineError::Ok);  // ".DBF" added, case found
    EXPECT_TRUE(controlTableServes(table.fields()));
    EXPECT_EQ(table.recordCount(), 3u);
    ControlRecord record;
    ASSERT_TRUE(table.read(1, &record));
    ControlRecord deleted;
    EXPECT_FALSE(table.read(3, &deleted));

    KeyContext ctx = k.context();
    // An unexpected ViewerExit is caught here so that the failure shows the message from the
    // status file.
    try {
        ASSERT_EQ(readControlRecord(ctx, record), 1);
    } catch (const ViewerExit&) {
        FAIL() << k.statusValue("RO_EMSG");
    }
    EXPECT_EQ(k.run.destination, kDestScreen);
    EXPECT_EQ(k.run.copies, 2);
    EXPECT_EQ(k.run.window.border, -1);  // a blank number reads as -1
    EXPECT_EQ(k.run.window.maximize, 0);
    EXPECT_EQ(k.run.window.minimize, 1);  // a missing logical window field reads true
    bool custNo = false;
    // Only the start is compared, since the field is 8 wide and its value may carry trailing
    // blanks.
    for (const auto& e : k.run.entries) custNo |= e.name == "CUSTNO" && e.value.rfind("1001", 0) == 0;
    EXPECT_TRUE(custNo);

    ControlRecord second;
    ASSERT_TRUE(table.read(2, &second));
    // A second KeyRun has its own status file, so the message checked below can only come from
    // this record.
    KeyRun k2;
    KeyContext ctx2 = k2.context();
    writeFile(k2.dir / "SALES.KZD", "report");
    k2.reports.compounds.insert((k2.dir / "SALES.KZD").string());
    try {
        readControlRecord(ctx2, second);
        ADD_FAILURE() << "a bad printer letter ends the viewer";
    } catch (const ViewerExit&) {
        EXPECT_EQ(k2.statusValue("RO_EMSG"), "Invalid printer indicator: 9");
    }
}

TEST(ControlTables, StructureCheck) {
    KeyRun k;
    writeControlTable((k.dir / "NOREPORT.DBF").string(), false);
    writeControlTable((k.dir / "TEXTCOPY.DBF").string(), true, true);
    ControlTable a, b;
    // Both tables open without error: a wrong structure is found by controlTableServes alone, so a
    // caller has to ask it after opening.
    ASSERT_EQ(a.open((k.dir / "NOREPORT.DBF").string()), EngineError::Ok);
    EXPECT_FALSE(controlTableServes(a.fields()));
    ASSERT_EQ(b.open((k.dir / "TEXTCOPY.DBF").string()), EngineError::Ok);
    EXPECT_FALSE(controlTableServes(b.fields()));
}

TEST(ControlTables, WrittenByPythonDbf) {
    KeyRun k;
    const std::string path = (k.dir / "pyctl.dbf").string();
    const std::string script =
        "import dbf\n"
        "t = dbf.Table(r'" +
        path +
        "', 'RI_REPORT C(20); RI_PRINTER C(8); RI_COPIES N(3,0); "
        "RI_NOESC L; RI_WWIDTH N(5,0); REGION C(10)', dbf_type='db3')\n"
        "t.open(dbf.READ_WRITE)\n"
        "t.append(('SALES', 'csv', 3, True, 640, 'North'))\n"
        "t.append(('SALES', 'P', 1, False, None, 'South'))\n"
        "dbf.delete(t[1])\n"
        "t.close()\n";
    writeFile(k.dir / "make.py", script);
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (k.dir / "make.py").string() + "'").c_str()), 0);
    ControlTable table;
    ASSERT_EQ(table.open(path), EngineError::Ok);
    ASSERT_TRUE(controlTableServes(table.fields()));
    ControlRecord record;
    ASSERT_TRUE(table.read(1, &record));
    EXPECT_FALSE(table.read(2, &record));  // deleted
    // The refused read was given the same ControlRecord, so record 1 is read again before its
    // values are used.
    ASSERT_TRUE(table.read(1, &record));
    KeyContext ctx = k.context();
    ASSERT_EQ(readControlRecord(ctx, record), 1);
    // The printer word was written in small letters as "csv", and the field is padded to 8;
    // neither keeps it from being recognised.
    EXPECT_EQ(k.run.destination, kDestTextData);
    EXPECT_EQ(k.run.copies, 3);
    EXPECT_FALSE(k.run.canCancel);
    EXPECT_EQ(k.run.window.width, 640);
}

}  // namespace
}  // namespace kz::test
