// kzdrun's work files: the Tandem index each run builds for its related
// table goes when the run ends, and the work folder lies under TMPDIR when
// that is set, nothing of the run's made outside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "model/composite.h"
#include "model/relation_change.h"
#include "model/tandem.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"
#include "xbase/tandem_keys.h"

namespace kz::test {
namespace {

std::string program(const char* name) { return (std::filesystem::path(buildFolder()) / "bin" / name).string(); }

// A table of the rows (each a record's bytes after its deletion mark).
std::string tableOf(std::string table, const std::vector<std::string>& rows) {
    table.pop_back();  // the end mark goes after the rows
    table[4] = static_cast<char>(rows.size());
    for (const std::string& row : rows) table += " " + row;
    return table + "\x1A";
}

// Every entry below a folder (none when it is not there).
std::set<std::string> entries(const std::filesystem::path& folder) {
    std::set<std::string> names;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        names.insert(std::filesystem::relative(it->path(), folder).string());
    return names;
}

// CITY.DBF with the instant report over it (city.kzd), related to REL.DBF
// by a Tandem relation on CITY (alias CITYREL).
class TandemReport : public ::testing::Test {
protected:
    void SetUp() override {
        writeFile(dir / "CITY.DBF", tableOf(doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}}),
                                            {"Oslo       12.50", "Rome        5.25", "Lima       99.00"}));
        writeFile(dir / "REL.DBF", tableOf(doctest::dbfTable({{"CITY", 'C', 8, 0}, {"NOTE", 'C', 10, 0}}),
                                           {"Rome    south     ", "Oslo    north     "}));
        std::filesystem::create_directories(dir / "designer");
        ASSERT_NO_FATAL_FAILURE(
            doctest::saveInstantReport(dir / "CITY.DBF", dir / "city.kzd", [this](CKzDoc&, CKzComposite& m) {
                // The index the designer makes when the key is entered.
                TandemKeySet keys;
                ASSERT_EQ(CollectTandemKeys((dir / "REL.DBF").string(), "CITY", noTandemProgress(), keys),
                          TandemKeyError::Ok);
                keys.keys.sort(keys.layout.numeric);
                const auto index = TandemIndexPath(dir / "designer", "CITYREL");
                ASSERT_TRUE(index);
                ASSERT_EQ(WriteNdxFile(*index, keys.layout, keys.keys), NdxWriteResult::Ok);
                RelationRequest r;
                r.tablePath = (dir / "REL.DBF").string();
                r.alias = "CITYREL";
                r.indexPath = index->string();
                r.tandem = kTandemIndex;
                r.tandemKey = "CITY";
                for (auto& f : m.fields)
                    if (f->name == "CITY" && f->tableSlot == 0) r.linkField = f.get();
                ASSERT_NE(r.linkField, nullptr);
                ASSERT_EQ(m.AddRelation(r), EngineError::Ok);
            }));
        writeFile(dir / "keys.txt", "RI_REPORT=" + (dir / "city.kzd").string() + "\nRI_PRINTER=CSV\nRI_OUTFILE=" +
                                        (dir / "out.csv").string() + "\nRI_DISPERR=N\n");
    }

    // kzdrun over the keys with TMPDIR (unset when empty) and
    // XDG_RUNTIME_DIR as given; its exit status.
    int runViewer(const std::string& tmpdir, const std::filesystem::path& runtime) {
        // env's options before its settings.
        std::string env = tmpdir.empty() ? "-u TMPDIR " : "";
        env += "QT_QPA_PLATFORM=offscreen XDG_CONFIG_HOME='" + (dir / "config").string() + "' ";
        if (!tmpdir.empty()) env += "TMPDIR='" + tmpdir + "' ";
        env += "XDG_RUNTIME_DIR='" + runtime.string() + "' ";
        std::filesystem::remove(dir / "out.csv");
        const int status = std::system(
            ("cd '" + dir.path().string() + "' && env " + env + program("kzdrun") + " keys.txt > log.txt 2>&1")
                .c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempDir dir;
};

TEST_F(TandemReport, TenRunsLeaveTheWorkFolderAsItWas) {
    const std::filesystem::path runtime = dir / "run";
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    const std::set<std::string> before = entries(runtime);
    for (int i = 0; i < 10; ++i) {
        ASSERT_EQ(runViewer("", runtime), 0) << readFile(dir / "log.txt");
        EXPECT_FALSE(readFile(dir / "out.csv").empty());
        std::set<std::string> now = entries(runtime);
        now.erase("kzreport");  // the work folder itself, made by the first run
        EXPECT_EQ(now, before) << "run " << i + 1;
    }
}

TEST_F(TandemReport, WithTmpdirTheRunWritesBelowItAlone) {
    const std::filesystem::path tmp = dir / "tmp";
    const std::filesystem::path runtime = dir / "run";
    std::filesystem::create_directories(tmp);
    std::filesystem::create_directories(runtime);
    ::chmod(runtime.c_str(), 0700);
    ASSERT_EQ(runViewer(tmp.string(), runtime), 0) << readFile(dir / "log.txt");
    EXPECT_FALSE(readFile(dir / "out.csv").empty());
    // The work folder is TMPDIR's, private and left empty; the runtime
    // folder, used without TMPDIR, got nothing.
    const std::filesystem::path work = tmp / ("kzreport-" + std::to_string(::geteuid()));
    struct stat st {};
    ASSERT_EQ(::lstat(work.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(entries(tmp), std::set<std::string>{work.filename().string()});
    EXPECT_TRUE(entries(runtime).empty());

    // A work folder there that others may enter is refused, not traded for
    // another outside TMPDIR: the run fails and the runtime folder stays
    // empty.
    ::chmod(work.c_str(), 0755);
    EXPECT_NE(runViewer(tmp.string(), runtime), 0);
    EXPECT_TRUE(entries(runtime).empty());
    ::chmod(work.c_str(), 0700);
}

}  // namespace
}  // namespace kz::test
