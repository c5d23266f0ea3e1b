// Export libraries loaded by file name from the program's library folders
// only: a library's interactive entry keeps its specification in the
// report through the callback table, its run-time entry exports; a library
// without the entry points, or one named by a path, is refused with its
// message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "document/export_entries.h"
#include "export/export_library.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/dynlib/dynlib.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

// Runs export entries against a model of one table, CUST, with one field, NAME. An entry ties a
// name to a library text; the text is reduced to a file name, looked up in the configured folders,
// and the library's interactive or run-time entry point is called. Results show in the entry's
// specification, the runner's count of marks, the output file and the messages gathered in said.
// The folders and the message handler are set outside the fixture, so SetUp installs them and
// TearDown puts them back.
struct MarkingRunner : doc::ExportRunner {
    int marks = 0;
    void markModified() override { ++marks; }
};

struct ExportLibraries : ::testing::Test {
    CKzComposite model;
    MarkingRunner runner;
    // Built from model and runner, so it must stay declared after both: members are initialised in
    // declaration order.
    doc::ExportEntries entries{model, runner};
    std::vector<std::string> said;
    MessageHandler previous;

    void SetUp() override {
        model.Slot(model.AddTableSlot())->alias = "CUST";
        FieldEntry* e = model.AddFieldEntry();
        e->name = "NAME";
        e->width = 20;
        // KZ_BUILD_DIR must be set, since a path cannot be built from a null pointer.
        dynlib::setConfiguredFolders({std::filesystem::path(std::getenv("KZ_BUILD_DIR")) / "tests" / "modules"});
        previous = setMessageHandler([this](int, std::string_view text) {
            said.emplace_back(text);
            return kIdOk;
        });
    }
    void TearDown() override {
        // The installed handler captures this fixture, so it must be gone before the fixture is
        // destroyed.
        setMessageHandler(previous);
        dynlib::setConfiguredFolders({});
    }
};

TEST_F(ExportLibraries, TheLibraryTextNamesTheFile) {
    // The file is what follows the last tab, without blanks or folders; .dll in either case
    // becomes .so while the stem keeps its case, as in KZXTAB.so. The program case keeps its .exe.
    struct Case {
        const char* text;
        const char* file;
        bool program;
    } cases[] = {
        {"kzexptest.so", "kzexptest.so", false},
        {"Pivot tables\t   kzexptest.dll", "kzexptest.so", false},
        {"a\tb\t kzexptest.DLL", "kzexptest.so", false},
        {"C:\\KZ\\KZXTAB.DLL", "KZXTAB.so", false},
        {"../../lib/evil.so", "evil.so", false},
        {"Program\tpivot.exe", "pivot.exe", true},
        {"\t  ", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exportLibraryFileName(c.text), c.file) << c.text;
        EXPECT_EQ(splitExportLibraryText(c.text).program, c.program) << c.text;
    }
}

TEST_F(ExportLibraries, InteractiveEntryKeepsItsSpecification) {
    const int i = entries.AddExportEntry("Pivot", "Pivot tables\t kzexptest.dll");
    ASSERT_EQ(i, 0);
    ASSERT_TRUE(RunInteractiveExport(entries, i, entries.GetExportEntry(i)->library, "Pivot"));
    const doc::LiveExportEntry& e = *entries.GetExportEntry(i);
    EXPECT_EQ(std::string(e.spec.begin(), e.spec.end()), "spec of Pivot");
    EXPECT_EQ(e.used, 1);
    // Storing the specification marks the report as modified once.
    EXPECT_EQ(runner.marks, 1);
    EXPECT_TRUE(said.empty());
}

TEST_F(ExportLibraries, RuntimeEntryExportsTheNamedEntryWithoutRegardToCase) {
    test::TempDir dir;
    const int i = entries.AddExportEntry("Pivot", "kzexptest.so");
    const std::uint8_t spec[] = {'s', 'p'};
    // Two bytes with no terminator; they come back as the output's second line, "sp".
    entries.GetExportEntry(i)->spec.assign(spec, spec + 2);
    const std::string out = (dir / "out.txt").string();
    test::writeFile(out, "old");
    ASSERT_TRUE(RunExportDll(entries, "PIVOT", 2, out));
    // The entry is found as Pivot, but the library is handed the caller's spelling, PIVOT, and the
    // old content is replaced.
    EXPECT_EQ(test::readFile(out), "PIVOT mode 2\nsp\nCUST.NAME\n");
    // No entry is called Chart, so the run is refused with one message.
    EXPECT_FALSE(RunExportDll(entries, "Chart", 1, out));
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], "Incomplete parameter list or invalid export type for Chart");
}

TEST_F(ExportLibraries, RefusedLibrariesSayWhy) {
    const int none = entries.AddExportEntry("None", "kzexpnone.so");
    EXPECT_FALSE(RunInteractiveExport(entries, none, "kzexpnone.so", "None"));
    EXPECT_EQ(said, (std::vector<std::string>{"Could not locate Designer entry point in export DLL"}));
    said.clear();
    // The same library fails here too, with the run-time message, which quotes the name as the
    // caller wrote it.
    EXPECT_FALSE(RunExportDll(entries, "none", 1, "x"));
    EXPECT_EQ(said, (std::vector<std::string>{"Could not locate Viewer entry point in DLL: none"}));

    // A library outside the program's folders is never loaded, whatever
    // path the text names: only its file name is looked up.
    said.clear();
    test::TempDir dir;
    const std::string elsewhere = (dir / "kzelsewhere.so").string();
    // A copy of the library that works in the other tests, so the refusal comes from where it lies
    // and not from what it holds.
    std::filesystem::copy_file(std::filesystem::path(std::getenv("KZ_BUILD_DIR")) / "tests/modules/kzexptest.so",
                               elsewhere);
    EXPECT_FALSE(RunInteractiveExport(entries, none, elsewhere, "None"));
    ASSERT_EQ(said.size(), 2u);
    // The first message quotes the text as given, path included, though the lookup uses the file
    // name alone.
    EXPECT_EQ(said[0], "Error Loading DLL: " + elsewhere);
    EXPECT_EQ(said[1], "Error Loading Export DLL");
    EXPECT_TRUE(entries.GetExportEntry(none)->spec.empty());
}

}  // namespace
}  // namespace kz
