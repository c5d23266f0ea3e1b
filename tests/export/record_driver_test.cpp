// Record-style exports through the real driver modules: the host's block,
// objects and callbacks, the output file made beside the target and
// committed only after a successful end, and the files as their consumers
// read them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>

#include "export/export_output.h"
#include "export/export_strings.h"
#include "export/record_driver_host.h"
#include "platform/dynlib/dynlib.h"
#include "tests/support/test_support.h"

namespace kz {
namespace {

// One report object as the fake reports it. The type letter also selects the format code in
// describe().
struct Field {
    const char* name;
    char type;
    int width, decimals;
    bool accepted;
};

// Four report objects; the third is not a field of the chosen band.
class FakeFields : public RecordExportFields {
public:
    // The position in this list is the object number that accept(), describe() and host.write()
    // use, so exportRows depends on this order.
    std::vector<Field> fields = {{"NAME", 'C', 10, 0, true},
                                 {"AMOUNT", 'N', 8, 2, true},
                                 {"SKIPPED", 'C', 5, 0, false},
                                 {"WHEN", 'D', 8, 0, true}};
    bool accept(int i) override { return fields[static_cast<std::size_t>(i)].accepted; }
    void describe(int i, KzColumnInfo& info) override {
        const Field& f = fields[static_cast<std::size_t>(i)];
        info.name = f.name;
        info.type = f.type;
        info.width = f.width;
        info.decimals = f.decimals;
        info.formatCode = f.type == 'N' ? 4 : f.type == 'D' ? 11 : 0;
    }
};

// The module is built from a table that the library exports, so the two are kept together. Members
// are destroyed in reverse order, so the module goes before its library.
struct LoadedDriver {
    dynlib::Library library;
    drivers::DriverModule module;
};

// Loads a driver by its name without ".so". A failure is recorded here as a test failure, so
// callers only need to stop on an empty result.
std::optional<LoadedDriver> loadDriver(const char* name) {
    std::string error;
    auto lib = dynlib::Library::openByName(std::string(name) + ".so", &error);
    if (!lib) {
        ADD_FAILURE() << name << ": " << error;
        return std::nullopt;
    }
    auto module = drivers::DriverModule::fromExport(lib->function<KzDriverTableFn>("kzDriverTable"), kKzRecordDriver);
    if (!module) {
        ADD_FAILURE() << name << ": not a record driver";
        return std::nullopt;
    }
    return LoadedDriver{std::move(*lib), *module};
}

// The value points into the caller's string and does not own the bytes, so that string must live
// until the value has been written.
KzFieldValue textValue(const std::string& text) {
    KzFieldValue v{};
    v.kind = kKzValueText;
    v.text = text.data();
    v.length = static_cast<int32_t>(text.size());
    return v;
}

// Runs a Python script on the file and returns what it prints. Errors are merged into the output,
// so a script that breaks shows its message in the failed comparison. The path is quoted here, but
// args goes to the shell as it is: the caller passes "','" to hand over a single comma.
std::string runConsumer(const std::string& script, const std::string& path, const std::string& args = "") {
    const std::string cmd = "LC_ALL=C.UTF-8 /usr/bin/python3 '" + test::sourceFile("tests/drivers/" + script).string() +
                            "' '" + path + "' " + args + " 2>&1";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        std::size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

// Writes `rows` lines through the driver into the target; answers whether
// the export ended well (and so replaced the target).
bool exportRows(const char* driver, int type, const std::filesystem::path& target, int rows, bool typed,
                unsigned* message = nullptr) {
    auto loaded = loadDriver(driver);
    if (!loaded) return false;
    FakeFields fields;
    auto out = ExportOutputFile::create(target);
    if (!out) return false;
    // The 4 is the number of report objects, refused ones included, and must match the list in
    // FakeFields.
    RecordDriverHost host(loaded->module, fields, 4);
    EXPECT_TRUE(host.ready());
    RecordDriverSettings s;
    s.exportType = type;
    s.outputName = out->tempPath().string();
    s.workFolder = target.parent_path().string();
    s.separator = ",";
    s.xlsx = target.extension() == ".xlsx";
    const unsigned opened = host.open(s);
    // Stored before the early return, so that the caller also learns why an open failed.
    if (message) *message = opened;
    if (opened != 0) return false;
    bool ok = true;
    for (int r = 0; r < rows && ok; ++r) {
        host.beginLine();
        // Row 0 carries the hard cases: a single-byte é that the consumers must read back as é,
        // and a comma and quotes that the delimited file has to escape.
        const std::string name = r == 0 ? "Caf\xE9, \"x\"" : "row" + std::to_string(r);
        host.write(0, textValue(name));
        // Named strings rather than temporaries, since the values made from them keep pointers
        // into them.
        static const std::string kAmount = "1.50", kNever = "never", kWhen = "02/29/2024";
        KzFieldValue amount = typed ? KzFieldValue{} : textValue(kAmount);
        if (typed) {
            amount.kind = kKzValueNumber;
            amount.number = 1.5 + r;
        }
        host.write(1, amount);
        // Object 2 is refused by accept(), so "never" must not reach the file; the expected
        // outputs below have no such column.
        host.write(2, textValue(kNever));
        KzFieldValue when = typed ? KzFieldValue{} : textValue(kWhen);
        if (typed) {
            when.kind = kKzValueDate;
            when.year = 2024, when.month = 2, when.day = 29;
            // Only the second row of a typed export has a null date. It reads back as None from
            // the dbf file and is missing from the row in the xlsx file.
            when.nullFlag = r == 1 ? 1 : 0;
        }
        ok = host.write(3, when) != kKzRecWriteError;
    }
    // close() stands first so that it also runs after a failed write; with ok on the left it would
    // be skipped. The target is replaced only if the writes and the close both went well.
    ok = host.close() && ok;
    return ok && out->commit();
}

TEST(RecordExport, EachDriverWritesWhatItsConsumerReadsBack) {
    test::TempDir dir;
    ASSERT_TRUE(exportRows("kzcsvx", 6, dir / "out.csv", 2, false));
    EXPECT_EQ(runConsumer("read_csv.py", (dir / "out.csv").string(), "','"),
              "['NAME', 'AMOUNT', 'WHEN']\n['Café, \"x\"', '1.50', '02/29/2024']\n['row1', '1.50', '02/29/2024']\n");

    ASSERT_TRUE(exportRows("kzdbfx", 1, dir / "out.dbf", 2, true));
    EXPECT_EQ(runConsumer("read_dbf.py", (dir / "out.dbf").string()),
              "NAME C 10 0\nAMOUNT N 8 2\nWHEN D 8 0\n"
              "['Café, \"x\"', 1.5, datetime.date(2024, 2, 29)]\n['row1', 2.5, None]\n");

    ASSERT_TRUE(exportRows("kzwksx", 2, dir / "out.xlsx", 2, true));
    EXPECT_EQ(runConsumer("read_xlsx.py", (dir / "out.xlsx").string()),
              "Sheet1\n[('s', 'NAME', 'General'), ('s', 'AMOUNT', 'General'), ('s', 'WHEN', 'General')]\n"
              "[('s', 'Café, \"x\"', 'General'), ('n', 1.5, '0.00'), ('d', datetime.datetime(2024, 2, 29, 0, 0), "
              "'mm/dd/yyyy')]\n[('s', 'row1', 'General'), ('n', 2.5, '0.00')]\n");

    // Same driver and type as above: only the target's extension makes exportRows ask for the
    // other workbook format.
    ASSERT_TRUE(exportRows("kzwksx", 2, dir / "out.xls", 2, true));
    const std::string xls = runConsumer("read_xls.py", (dir / "out.xls").string());
    EXPECT_NE(xls.find("[(1, 'Café, \"x\"', 'General'), (2, 1.5, '0.00'), (3, '2024-02-29T00:00:00', 'mm/dd/yyyy')]"),
              std::string::npos)
        << xls;

    // Relies on temporary names starting with a dot, which none of the four targets does.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_NE(e.path().filename().string()[0], '.') << "a temporary file was left: " << e.path();
}

TEST(RecordExport, NoAcceptedFieldGivesTheNoFieldsMessage) {
    auto loaded = loadDriver("kzcsvx");
    ASSERT_TRUE(loaded);
    FakeFields fields;
    // With every object refused the driver has no column to write, so open() must answer the
    // message and leave the host closed.
    for (auto& f : fields.fields) f.accepted = false;
    test::TempDir dir;
    auto out = ExportOutputFile::create(dir / "x.csv");
    ASSERT_TRUE(out);
    RecordDriverHost host(loaded->module, fields, 4);
    RecordDriverSettings s;
    s.outputName = out->tempPath().string();
    EXPECT_EQ(host.open(s), kStrNoFieldsToExport);
    EXPECT_FALSE(host.isOpen());
}

TEST(RecordExport, StatusMessages) {
    EXPECT_EQ(recordOpenStatusMessage(1), kStrNoFieldsToExport);
    EXPECT_EQ(recordOpenStatusMessage(2), kStrErrorWritingExport);
    EXPECT_EQ(recordOpenStatusMessage(4), kStrErrorWritingExport);
    EXPECT_EQ(recordOpenStatusMessage(3), kStrNoMemoryForOutput);
    // 0 is not one of the failure codes above and falls to the general message.
    EXPECT_EQ(recordOpenStatusMessage(0), kStrCannotStartJob);
}

TEST(RecordExport, AWriteFailureMidRunLeavesTheOldFileWhole) {
    test::TempDir dir;
    const auto target = dir / "old.csv";
    test::writeFile(target, "the old export\r\n");
    // The file size limit makes the driver's writes fail part way.
    struct rlimit old {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    // 200 KiB is 204,800 bytes. A row such as row1,1.50,02/29/2024 takes at least 20, so 20,000
    // rows need over 400,000 and the limit is hit mid-run. Only the soft limit is lowered, which
    // lets the process raise it again afterwards.
    small.rlim_cur = 200 * 1024;
    // By default this signal ends the process. Ignored, it lets the write fail with an error that
    // the driver can report, so it must be set before the limit.
    const auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = exportRows("kzcsvx", 6, target, 20000, false);
    // Limit and handler belong to the whole process, so both are put back before the checks and
    // the tests that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    EXPECT_EQ(test::readFile(target), "the old export\r\n");
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++files;
    // The one file is the old export; the unfinished temporary file must be gone by the time
    // exportRows returns.
    EXPECT_EQ(files, 1u);
}

TEST(ExportOutput, RefusesWhatIsNotARegularFileAndKeepsTheTargetsMode) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "folder.csv");
    EXPECT_FALSE(ExportOutputFile::create(dir / "folder.csv"));
    EXPECT_FALSE(ExportOutputFile::create("/dev/null"));
    // The link leads to a folder, so a check that stopped at the link itself would miss it.
    std::filesystem::create_symlink(dir / "folder.csv", dir / "link.csv");
    EXPECT_FALSE(ExportOutputFile::create(dir / "link.csv"));

    test::writeFile(dir / "shared.csv", "old");
    std::filesystem::permissions(dir / "shared.csv", std::filesystem::perms(0640));
    auto out = ExportOutputFile::create(dir / "shared.csv");
    ASSERT_TRUE(out);
    EXPECT_EQ(out->tempPath().extension(), ".csv");
    // From here the test owns the descriptor and closes it itself, before the commit.
    const int fd = out->releaseDescriptor();
    ASSERT_EQ(write(fd, "new", 3), 3);
    close(fd);
    // The new text is already written, yet the target must keep its old content until commit().
    EXPECT_EQ(test::readFile(dir / "shared.csv"), "old");
    ASSERT_TRUE(out->commit());
    EXPECT_EQ(test::readFile(dir / "shared.csv"), "new");
    // The committed file takes the place of the old one, so it has to carry over the 0640 mode set
    // above.
    EXPECT_EQ(std::filesystem::status(dir / "shared.csv").permissions(), std::filesystem::perms(0640));
}

}  // namespace
}  // namespace kz
