// The run-time API as its callers see it: both shared libraries loaded by
// name, every entry called through the C header's types, against report
// files and a report library written by our report writer; and a C program
// that runs the sample report through the real viewer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "document/report_codec.h"
#include "platform/dynlib/dynlib.h"
#include "platform/runtimeapi/viewer_peer.h"
#include "platform/storage/compound_file.h"
#include "runapi/kzrpt.h"
#include "services/library_engine.h"
#include "tests/runapi/api_library.h"
#include "tests/support/sample_report.h"
#include "tests/document/report_file.h"
#include "tests/support/test_support.h"

namespace kz::test {
namespace {

// Exercises both editions of the run-time API by building report contents in memory, writing them
// to a temporary folder and reading them back through entries looked up by name. The calls keep
// one order: initRuntimeInstance, an open that gives a handle, getters or setters on that handle,
// execRuntime where a run is wanted, then endReport. Errors that belong to no open report are read
// under handle 0. The conversation tests work one level lower, on the shared objects between
// library and viewer. The last tests run the real viewer and look for expected text in the PDF it
// makes.
doc::DataFieldItem field(const char* name) {
    doc::DataFieldItem f;
    f.name = name;
    return f;
}

// An Xbase report over orders with a character index, a key scope and two
// related tables, one without an index.
doc::ReportContent ordersReport() {
    doc::ReportContent c;
    c.masterPath = "C:\\DATA\\ORDERS.DBF";
    c.index.path = "C:\\DATA\\CITY.NDX";
    c.index.keyType = 'C';
    c.index.keyLength = 21;
    c.index.tag = "CITY";
    // The low key ends in a zero byte and the high key does not. Both must read back as plain
    // text, "As" and "Mar".
    c.scope.lowKey = {'A', 's', 0};
    c.scope.highKey = {'M', 'a', 'r'};
    c.items.push_back({field("CITY"), false});
    c.items.push_back({field("AMOUNT"), false});
    doc::RelatedTableItem cust;
    cust.path = "C:\\DATA\\CUST.DBF";
    cust.indexPath = "C:\\DATA\\CUSTID.NDX";
    cust.tag = "ID";
    cust.alias = "CUST";
    c.items.push_back({cust, false});
    doc::RelatedTableItem notes;
    notes.path = "NOTES.DBF";
    // This one-byte index path stands for a table without an index: getNextRelationInfo gives it
    // back as an empty string, so the relation reads NOTES.DBF|||NOTES.
    notes.indexPath = "\xFF";
    notes.alias = "NOTES";
    c.items.push_back({notes, false});
    return c;
}

// A report of record numbers 5 to 40 without an index.
doc::ReportContent recordScopeReport() {
    doc::ReportContent c;
    c.masterPath = "ITEMS.DBF";
    // The bounds are numbers here, but the scope getters answer text, so the test expects "5" and
    // "40". With no index described, the key type comes back as 0.
    c.scope.lowRecord = 5;
    c.scope.highRecord = 40;
    c.items.push_back({field("ITEM"), false});
    return c;
}

// An SQL report whose master and related table share one data source. The path fields hold table
// names instead of file paths, and the related table again has the index path that means none.
doc::ReportContent sqlReport() {
    doc::ReportContent c;
    c.sqlEdition = true;
    doc::SqlTableSource source;
    source.dataSource = "orders-ds";
    c.masterSource = source;
    c.masterPath = "orders";
    c.items.push_back({field("city"), false});
    doc::RelatedTableItem cust;
    cust.sqlSource = source;
    cust.path = "customers";
    cust.indexPath = "\xFF";
    cust.alias = "cust";
    c.items.push_back({cust, false});
    return c;
}

// Stores a report as a named entry of a library file, creating the library if need be. The content
// is encoded for a library, which is a different encoding from the one asked for in a report
// file's place. It returns void because the ASSERT macros leave a function with a plain return.
void writeLibraryEntry(const std::filesystem::path& library, const std::string& name, const doc::ReportContent& c) {
    const doc::Bytes records = doc::encodeReport(c, doc::Encoding::Library, nullptr);
    LibraryEngine engine;
    LibraryFile* lib = engine.OpenOrCreateLibraryFile(library, LibraryShare::DenyWrite, nullptr, 5, 512);
    ASSERT_NE(lib, nullptr);
    LibraryDirNode node;
    node.name = name;
    // The chain is started first because the directory node must carry its first cell. The entry
    // is added last, when the stream it points to has been written.
    node.firstCell = engine.NewLibraryChain(lib);
    ASSERT_EQ(engine.WriteLibraryStream(lib, records.size(), records.data(), true, false), LibraryError::None);
    ASSERT_EQ(engine.AddLibraryEntry(lib, node), LibraryError::None);
    engine.CloseLibraryFile(lib);
}

// What one opened report must answer. An empty library means that report is a file in the test
// folder; otherwise report is the entry's name inside that library. The scope bounds are text even
// where the report keeps record numbers.
struct SavedSettingsCase {
    const char* what;
    std::string library, report;  // relative to the folder
    std::string master, index, tag, low, high;
    char keyType;
    std::vector<std::string> relations;  // "file|index|tag|alias"
    std::vector<std::string> fields;
};

// Gives each test a folder of its own with one report of each kind: a key scope, a record scope,
// an SQL report and a library. The library entry has the same content as orders.kzd, so both ways
// of opening must give the same answers.
struct RuntimeApi : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        writeReportFile(dir / "orders.kzd", ordersReport());
        writeReportFile(dir / "items.kzd", recordScopeReport());
        writeReportFile(dir / "orders-sql.kqd", sqlReport());
        writeLibraryEntry(dir / "reports.qv5", "Monthly Sales (East)", ordersReport());
    }
};

TEST_F(RuntimeApi, SavedSettingsOfReportFilesAndLibraryEntries) {
    // An empty index and tag show up as neighbouring bars, which keeps a missing part visible in
    // the comparison.
    const std::vector<std::string> ordersRelations = {"C:\\DATA\\CUST.DBF|C:\\DATA\\CUSTID.NDX|ID|CUST",
                                                      "NOTES.DBF|||NOTES"};
    const SavedSettingsCase cases[] = {
        {"report file",
         "",
         "orders.kzd",
         "C:\\DATA\\ORDERS.DBF",
         "C:\\DATA\\CITY.NDX",
         "CITY",
         "As",
         "Mar",
         'C',
         ordersRelations,
         {"CITY", "AMOUNT"}},
        {"library entry",
         "reports.qv5",
         "Monthly Sales (East)",
         "C:\\DATA\\ORDERS.DBF",
         "C:\\DATA\\CITY.NDX",
         "CITY",
         "As",
         "Mar",
         'C',
         ordersRelations,
         {"CITY", "AMOUNT"}},
        {"record scope", "", "items.kzd", "ITEMS.DBF", "", "", "5", "40", 0, {}, {"ITEM"}},
    };
    const Api& api = xbase();
    // Zero is the failure answer of these entries. No report is open yet, so the reason is read
    // under handle 0.
    ASSERT_NE(api.fn<std::int16_t (*)()>("initRuntimeInstance")(), 0) << api.error(0);
    using Relation = std::int16_t (*)(std::int32_t, char*, std::int32_t, char*, std::int32_t, char*, std::int32_t,
                                      char*, std::int32_t);
    using Index = std::int16_t (*)(std::int32_t, char*, std::int32_t, char*, char*, std::int32_t);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder is joined to whichever name is a path: the library if there is one, else the
        // report file. An entry name such as "Monthly Sales (East)" is passed as it stands.
        const std::int32_t h = api.openXbase(c.library.empty() ? "" : (dir / c.library).string(),
                                             c.library.empty() ? (dir / c.report).string() : c.report);
        ASSERT_NE(h, 0) << api.error(0);
        EXPECT_EQ(api.get("getMasterTableName", h), c.master);
        EXPECT_EQ(api.get("getLowScope", h), c.low);
        EXPECT_EQ(api.get("getHighScope", h), c.high);
        // An empty string could also come from a failed call, so ok must confirm that the report
        // really has no filter.
        bool ok = false;
        EXPECT_EQ(api.get("getFilter", h, &ok), "");
        EXPECT_TRUE(ok);
        // keyType starts as '?', a value no case expects, so the 0 expected for the record scope
        // report must have been written by the call.
        char index[KZRPT_NAME_SIZE], tag[KZRPT_TAG_SIZE], keyType = '?';
        EXPECT_NE(api.fn<Index>("getMasterIndexInfo")(h, index, sizeof index, &keyType, tag, sizeof tag), 0);
        EXPECT_EQ(std::string(index), c.index);
        EXPECT_EQ(std::string(tag), c.tag);
        EXPECT_EQ(keyType, c.keyType);
        std::vector<std::string> relations;
        char file[KZRPT_NAME_SIZE], idx[KZRPT_NAME_SIZE], rtag[KZRPT_TAG_SIZE], alias[KZRPT_TAG_SIZE];
        // The first call starts the walk and each later one moves on, until an answer of zero ends
        // it. For the orders report that means two relations collected and a third call that finds
        // none; for the items report the very first call already answers zero.
        for (bool more = api.fn<Relation>("getFirstRelationInfo")(h, file, sizeof file, idx, sizeof idx, rtag,
                                                                  sizeof rtag, alias, sizeof alias) != 0;
             more; more = api.fn<Relation>("getNextRelationInfo")(h, file, sizeof file, idx, sizeof idx, rtag,
                                                                  sizeof rtag, alias, sizeof alias) != 0)
            relations.push_back(std::string(file) + "|" + idx + "|" + rtag + "|" + alias);
        EXPECT_EQ(relations, c.relations);
        EXPECT_EQ(api.error(h).substr(0, 1), "I");
        std::vector<std::string> fields;
        char name[KZRPT_FIELD_SIZE];
        using Field = std::int16_t (*)(std::int32_t, char*, std::int32_t);
        // The same kind of walk for the fields. The related tables sit among the same content
        // items but must not appear: the orders report has four items and gives only CITY and
        // AMOUNT.
        for (bool more = api.fn<Field>("getFirstFieldName")(h, name, sizeof name) != 0; more;
             more = api.fn<Field>("getNextFieldName")(h, name, sizeof name) != 0)
            fields.emplace_back(name);
        EXPECT_EQ(fields, c.fields);
        EXPECT_NE(api.fn<std::int32_t (*)(std::int32_t)>("endReport")(h), 0);
    }
}

TEST_F(RuntimeApi, TheSqlEditionGivesTheDataSourceAndJoins) {
    const Api& api = sqlApi();
    ASSERT_NE(api.fn<std::int16_t (*)()>("initRuntimeInstance")(), 0) << api.error(0);
    std::string dataSource;
    // The open itself hands back the data source, and getDataSource must agree with it afterwards.
    const std::int32_t h = api.openSql((dir / "orders-sql.kqd").string(), &dataSource);
    ASSERT_NE(h, 0) << api.error(0);
    EXPECT_EQ(dataSource, "orders-ds");
    EXPECT_EQ(api.get("getDataSource", h), "orders-ds");
    EXPECT_EQ(api.get("getMasterTableName", h), "orders");
    using Join = std::int16_t (*)(std::int32_t, char*, std::int32_t, char*, std::int32_t);
    char table[KZRPT_SQL_NAME_SIZE], alias[KZRPT_TAG_SIZE];
    ASSERT_NE(api.fn<Join>("getFirstJoinInfo")(h, table, sizeof table, alias, sizeof alias), 0);
    EXPECT_EQ(std::string(table) + "|" + alias, "customers|cust");
    // There is a single related table, so the second step of the walk already answers zero.
    EXPECT_EQ(api.fn<Join>("getNextJoinInfo")(h, table, sizeof table, alias, sizeof alias), 0);
    // The Xbase edition's calls answer an error here, and the other way round.
    bool ok = true;
    // The handle is valid and only the entry is wrong for this edition, so the error is kept under
    // the report's own handle.
    api.get("getLowScope", h, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(api.error(h).substr(0, 1), "J");
    api.fn<std::int32_t (*)(std::int32_t)>("endReport")(h);
    // An Xbase report is none of the SQL library's.
    EXPECT_EQ(api.openSql((dir / "orders.kzd").string(), nullptr), 0);
    // A refused open gives no handle, which is why its error is looked up under 0.
    EXPECT_EQ(api.error(0).substr(0, 1), "L");
}

TEST_F(RuntimeApi, ErrorsOfTheEntries) {
    const Api& api = xbase();
    ASSERT_NE(api.fn<std::int16_t (*)()>("initRuntimeInstance")(), 0) << api.error(0);
    // Here both names are full paths or empty and are passed on unchanged, unlike in
    // SavedSettingsCase. The "not a report" case hands a library over in the place of a report
    // file.
    struct Case {
        const char* what;
        std::string library, report;
        char errorClass;
    };
    const Case cases[] = {
        {"missing report file", "", (dir / "none.kzd").string(), 'L'},
        {"not a report", "", (dir / "reports.qv5").string(), 'L'},
        {"missing library entry", (dir / "reports.qv5").string(), "Weekly", 'L'},
        {"an SQL report", "", (dir / "orders-sql.kqd").string(), 'L'},
        // Nothing named, and this program shows no windows: no choice.
        {"nothing named", "", "", 'S'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(api.openXbase(c.library, c.report), 0);
        // Only the first character, the error class, is compared, so the wording after it may
        // change freely.
        EXPECT_EQ(api.error(0).substr(0, 1), std::string(1, c.errorClass));
    }
    // A handle no report holds.
    EXPECT_EQ(api.fn<std::int32_t (*)(std::int32_t)>("endReport")(12345), 0);
    // A handle that is not open cannot keep an error, so this one too is filed under 0, where
    // resetErrorInfo then clears it.
    EXPECT_EQ(api.error(0).substr(0, 1), "R");
    api.fn<void (*)(std::int32_t)>("resetErrorInfo")(0);
    EXPECT_EQ(api.error(0), "");

    // A run the viewer would misread never starts it: class J.
    const std::int32_t h = api.openXbase("", (dir / "orders.kzd").string());
    ASSERT_NE(h, 0);
    // setUserParam returns nothing, so the refused name comes to light only at execRuntime, whose
    // message must name RI_OUTFILE.
    api.fn<void (*)(std::int32_t, const char*, const char*)>("setUserParam")(h, "RI_OUTFILE", "/etc/passwd");
    char outcome = 0, message[KZRPT_ERROR_SIZE] = {};
    std::int32_t pages = -1;
    using Exec = std::int32_t (*)(std::int32_t, std::int16_t, std::int16_t, char*, std::int32_t*, char*, std::int32_t);
    EXPECT_EQ(api.fn<Exec>("execRuntime")(h, 1, 0, &outcome, &pages, message, sizeof message), 0);
    EXPECT_EQ(outcome, 'J');
    EXPECT_NE(std::string(message).find("RI_OUTFILE"), std::string::npos) << message;
    // The refused run leaves the handle open, so the report still has to be ended, and that before
    // the instance.
    EXPECT_NE(api.fn<std::int32_t (*)(std::int32_t)>("endReport")(h), 0);
    EXPECT_NE(api.fn<std::int16_t (*)()>("endRuntimeInstance")(), 0);
}

TEST(RuntimeApiConversation, ObjectsAreTheUsersOwnAndNeverMadeTwice) {
    const std::string hs = runtimeapi::ownConversationHs(), hi = runtimeapi::nextConversationHi();
    EXPECT_EQ(hs, "u" + std::to_string(::getuid()));
    std::string error;
    // The peer lives to the end of the test and holds its names while the second create tries to
    // get them.
    auto peer = runtimeapi::ViewerPeer::create(hs, hi, runtimeapi::kConversationVersion, &error);
    ASSERT_TRUE(peer) << error;
    const auto names = runtimeapi::conversationNames(hs, hi);
    struct stat st {};
    // POSIX shared memory appears as a file under /dev/shm on Linux, so its permissions can be
    // read with stat. The page name brings its own leading slash.
    ASSERT_EQ(::stat(("/dev/shm" + names->page).c_str(), &st), 0);
    // Mode 0600 lets the owner alone read and write. The semaphore file must have the same mode,
    // since either object would otherwise be open to other users.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(runtimeapi::semaphoreFilePath(names->start).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // The same names again: refused, never taken over.
    EXPECT_FALSE(runtimeapi::ViewerPeer::create(hs, hi, runtimeapi::kConversationVersion, &error));
    // Invalid name parts never reach the objects' names.
    EXPECT_FALSE(runtimeapi::ViewerPeer::create("u1/../x", hi, runtimeapi::kConversationVersion, &error));
}

TEST(RuntimeApiConversation, NamesKeepTheUserApartAndATakenNameIsPassedOver) {
    // Two users' names never meet, whatever their ids and counters.
    const auto a = runtimeapi::conversationNames("u12", "p31-1"), b = runtimeapi::conversationNames("u123", "p1-1");
    ASSERT_TRUE(a && b);
    // The digits of both pairs run together to the same text: 12 and 31-1 give 1231-1, and so do
    // 123 and 1-1. The names must still differ.
    EXPECT_NE(a->page, b->page);
    EXPECT_EQ(runtimeapi::nextConversationHi().rfind("p" + std::to_string(::getpid()) + "-", 0), 0u);

    // The next names taken by someone first: the library goes on to a free one.
    const std::string hs = runtimeapi::ownConversationHs(), last = runtimeapi::nextConversationHi();
    // The number after the last dash is the counter value just used up, so the next name the
    // library tries carries n + 1.
    const unsigned n = static_cast<unsigned>(std::stoul(last.substr(last.rfind('-') + 1)));
    const auto hiAt = [](unsigned k) { return "p" + std::to_string(::getpid()) + "-" + std::to_string(k); };
    std::vector<std::unique_ptr<runtimeapi::ViewerPeer>> squatters;
    // Holds the names n + 1 to n + 3. createOwn has to step over all three and end at n + 4. The
    // vector keeps these peers alive, and their names taken, until the test ends.
    for (unsigned k = n + 1; k <= n + 3; ++k)
        squatters.push_back(runtimeapi::ViewerPeer::create(hs, hiAt(k), runtimeapi::kConversationVersion));
    std::string error;
    auto peer = runtimeapi::ViewerPeer::createOwn(runtimeapi::kConversationVersion, &error);
    ASSERT_TRUE(peer) << error;
    EXPECT_EQ(peer->hi(), hiAt(n + 4));

    // Every name of the attempts taken: a failure that says why.
    const std::string now = runtimeapi::nextConversationHi();
    // The counter has moved on since n was read, so it is read afresh. Asking for a name uses one
    // up as well, which makes m + 1 the next to be tried.
    const unsigned m = static_cast<unsigned>(std::stoul(now.substr(now.rfind('-') + 1)));
    // Takes exactly as many names as createOwn makes attempts. One fewer would leave it a free
    // name at the last attempt.
    for (unsigned k = m + 1; k <= m + runtimeapi::kConversationNameAttempts; ++k)
        squatters.push_back(runtimeapi::ViewerPeer::create(hs, hiAt(k), runtimeapi::kConversationVersion));
    EXPECT_FALSE(runtimeapi::ViewerPeer::createOwn(runtimeapi::kConversationVersion, &error));
    // This is the system's text for EEXIST, so the caller learns that the names were taken and not
    // merely that creation failed.
    EXPECT_NE(error.find("File exists"), std::string::npos) << error;
}

TEST(RuntimeApiConversation, AViewerThatNeverAnswersTheHandshakeIsAFailure) {
    std::string error;
    // /bin/true exits at once without answering, so the run has to end with an error instead of
    // waiting for a viewer that is gone.
    EXPECT_FALSE(runtimeapi::runViewer("/bin/true", {}, {"RI_REPORT=x"}, &error));
    EXPECT_NE(error.find("refused"), std::string::npos) << error;
    // A bare program name is turned down even though a search of PATH would find it: the viewer
    // must be given by absolute path.
    EXPECT_FALSE(runtimeapi::runViewer("true", {}, {}, &error));
    EXPECT_NE(error.find("absolute"), std::string::npos) << error;
}

// The sample report, made by the report writer from its definition, in a
// folder of its own; the viewer's settings and work files go there too.
struct SampleReport : ::testing::Test {
    TempDir dir;
    void SetUp() override {
        // A fatal failure inside a helper leaves only that helper. The macro makes SetUp stop as
        // well, so nothing goes on without the sample report.
        ASSERT_NO_FATAL_FAILURE(test::copySampleOrdersReport(dir.path()));
        test::useOwnUserFolders(dir.path());
    }
    // Gives the text of a PDF in the folder, laid out as on the page. Error output is joined to
    // it, so when the PDF is missing the failed expectation prints what pdftotext had to say.
    std::string pdfText(const std::string& name) const {
        return commandOutput("pdftotext -layout '" + (dir / name).string() + "' - 2>&1");
    }
};

TEST_F(SampleReport, ACProgramRunsTheSampleThroughTheViewer) {
    // The program's error output goes to messages.txt, so out holds its result lines alone and
    // must begin with "master=". The file is shown only when that check fails.
    const std::string out = commandOutput(
        "cd '" + dir.path().string() + "' && '" + (buildFolder() / "tests" / "tools" / "runapi_c").string() + "' '" +
        (dir / "orders.kzd").string() + "' '" + (dir / "orders.pdf").string() + "' 2> messages.txt");
    // The report writer kept the table's full path.
    EXPECT_EQ(out.find("master="), 0u) << out << readFile(dir / "messages.txt");
    // Only the end of the path is matched, because the temporary folder in front of it differs
    // from run to run.
    EXPECT_NE(out.find("/orders.dbf\n"), std::string::npos) << out;
    EXPECT_NE(out.find("ran=1 letter=N reports=1 pages=1 records=1\n"), std::string::npos) << out;
    const std::string text = pdfText("orders.pdf");
    // The exit line alone would not show what was printed, so the title and a figure are looked
    // for in the PDF itself.
    EXPECT_NE(text.find("Orders by city"), std::string::npos) << text;
    EXPECT_NE(text.find("16641.05"), std::string::npos) << text;
}

TEST_F(SampleReport, TheRunTakesTheFilterAndItsFailureComesBack) {
    const Api& api = xbase();
    ASSERT_NE(api.fn<std::int16_t (*)()>("initRuntimeInstance")(), 0) << api.error(0);
    const std::int32_t h = api.openXbase("", (dir / "orders.kzd").string());
    ASSERT_NE(h, 0) << api.error(0);
    using SetText = void (*)(std::int32_t, const char*);
    using SetNumber = void (*)(std::int32_t, std::int32_t);
    using SetLetter = void (*)(std::int32_t, std::int16_t);
    // These three settings belong together: the destination, the printer name and the file the PDF
    // is written to. They stay with the handle, so the second run below changes only the filter
    // and the file.
    api.fn<SetText>("setOutputDest")(h, "0");
    api.fn<SetText>("setPrinter")(h, "K&Z PDF Export");
    api.fn<SetText>("setOutputFile")(h, (dir / "ashby.pdf").c_str());
    api.fn<SetText>("setWinTitle")(h, "Ashby");
    api.fn<SetLetter>("setDisplayStatus")(h, 0);
    api.fn<SetLetter>("setDisplayErrors")(h, 0);
    api.fn<SetNumber>("setCopies")(h, 1);
    api.fn<SetNumber>("setBeginPage")(h, 1);
    api.fn<SetNumber>("setEndPage")(h, 1);
    api.fn<SetLetter>("setScopeUsage")(h, 'E');
    // Usage 'O' makes the run take the filter set on the next line in place of the report's own
    // query.
    api.fn<SetLetter>("setFilterUsage")(h, 'O');
    api.fn<SetText>("setFilter")(h, "CITY = \"Ashby\"");
    using Exec = std::int32_t (*)(std::int32_t, std::int16_t, std::int16_t, char*, std::int32_t*, char*, std::int32_t);
    char outcome = 0, message[KZRPT_ERROR_SIZE] = {};
    std::int32_t pages = 0;
    ASSERT_NE(api.fn<Exec>("execRuntime")(h, 1, 0, &outcome, &pages, message, sizeof message), 0) << message;
    EXPECT_EQ(outcome, 'N');
    EXPECT_EQ(pages, 1);
    // Finding Ashby proves little, since the unfiltered report could show it too. It is the
    // absence of Kettering that shows the filter at work.
    const std::string text = pdfText("ashby.pdf");
    EXPECT_NE(text.find("Ashby"), std::string::npos) << text;
    EXPECT_EQ(text.find("Kettering"), std::string::npos) << text;

    // A filter the viewer cannot compile: the run fails with its message.
    api.fn<SetText>("setFilter")(h, "NOSUCHFIELD > 1");
    // A new file name, so that the check for a missing PDF is not confused by the file of the
    // first run.
    api.fn<SetText>("setOutputFile")(h, (dir / "none.pdf").c_str());
    // The failure is reported three ways: a zero result, an outcome other than N and a message.
    // The handle remains usable for endReport.
    EXPECT_EQ(api.fn<Exec>("execRuntime")(h, 1, 0, &outcome, &pages, message, sizeof message), 0);
    EXPECT_NE(outcome, 'N');
    EXPECT_NE(std::string(message), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "none.pdf"));
    api.fn<std::int32_t (*)(std::int32_t)>("endReport")(h);
}

TEST_F(SampleReport, TheRunsParameterModeAndQueryReachTheExpressions) {
    // A report whose record line shows RIPARAM, KZUNIN and QUERY, run with
    // a parameter value and a filter of the caller's.
    writeFile(dir / "state.spt",
              "[Report]\nMasterTable=orders.dbf\n\n[Record]\nCharField=CUSTOMER,F,0\n"
              "CalcChar=Param,F,2.5,0,,12,\"RIPARAM('P1')\"\nCalcNum=Mode,F,3.8,0,,3,0,0,\"KZUNIN()\"\n"
              "CalcChar=Query,F,4.3,0,,60,\"QUERY()\"\n");
    // The definition is turned into a report first; a fatal failure there ends the test, as there
    // would be nothing to open.
    ASSERT_NO_FATAL_FAILURE(makeSampleReport(dir / "state.spt", dir / "state.kzd"));
    const Api& api = xbase();
    ASSERT_NE(api.fn<std::int16_t (*)()>("initRuntimeInstance")(), 0) << api.error(0);
    const std::int32_t h = api.openXbase("", (dir / "state.kzd").string());
    ASSERT_NE(h, 0) << api.error(0);
    using SetText = void (*)(std::int32_t, const char*);
    using SetLetter = void (*)(std::int32_t, std::int16_t);
    api.fn<SetText>("setOutputDest")(h, "0");
    api.fn<SetText>("setPrinter")(h, "K&Z PDF Export");
    api.fn<SetText>("setOutputFile")(h, (dir / "state.pdf").c_str());
    api.fn<SetLetter>("setDisplayErrors")(h, 0);
    // P1 is an ordinary parameter name and not a control key, so it is accepted, and RIPARAM('P1')
    // must print its value.
    api.fn<void (*)(std::int32_t, const char*, const char*)>("setUserParam")(h, "P1", "hello");
    api.fn<SetLetter>("setFilterUsage")(h, 'O');
    api.fn<SetText>("setFilter")(h, "QTY > 10");
    using Exec = std::int32_t (*)(std::int32_t, std::int16_t, std::int16_t, char*, std::int32_t*, char*, std::int32_t);
    char outcome = 0, message[KZRPT_ERROR_SIZE] = {};
    std::int32_t pages = 0;
    ASSERT_NE(api.fn<Exec>("execRuntime")(h, 1, 0, &outcome, &pages, message, sizeof message), 0) << message;
    api.fn<std::int32_t (*)(std::int32_t)>("endReport")(h);
    // The viewer conversing with the library runs its control keys (mode 1).
    const std::string text = pdfText("state.pdf");
    EXPECT_NE(text.find("hello"), std::string::npos) << text;
    // QUERY() gives the filter as a sentence, so the caller's text is expected inside the words
    // around it.
    EXPECT_NE(text.find("Include all records where QTY > 10"), std::string::npos) << text;
    // The blanks on both sides keep a 1 inside another number, such as the 10 of the filter, from
    // passing as the mode.
    EXPECT_NE(text.find(" 1 "), std::string::npos) << text;
}

}  // namespace
}  // namespace kz::test
