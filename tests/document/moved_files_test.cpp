// Reports opened where their tables moved or changed case: stored Windows
// names (drive, share, backslashes, any case) find the files of a tree
// made from the shared fixtures, and a file found nowhere goes to the
// user's turn (the designer's locator) or fails with its message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "document/kz_doc.h"
#include "document/model_load.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "model/table_slot.h"
#include "platform/codepage/codepage.h"
#include "platform/files/path_names.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

namespace fs = std::filesystem;
using kz::CKzDoc;
using namespace kz::doc;

namespace {

std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

// Answers the locate step with scripted paths and records what it was asked.
struct ScriptedLocator : FileLocator {
    std::vector<std::optional<std::string>> answers;
    std::vector<kz::LocateRequest> asked;
    std::optional<std::string> locate(const kz::LocateRequest& request) override {
        asked.push_back(request);
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
};

// The tree: <tmp>/data/ndx-char.dbf and .ndx, <tmp>/data/Sub/test.dbf and
// its memo, and a share <tmp>/net/srv/share/ndx-char.dbf.
struct MovedFiles : ::testing::Test {
    kz::test::TempDir dir;
    kz::doctest::MessageRecorder recorder;
    CKzDoc doc;
    ReportContent& c = doc.content;
    ScriptedLocator locator;
    fs::path savedUncRoot = kz::files::uncRoot();
    std::string win;  // the temporary folder spelt as on Windows, upper case

    void SetUp() override {
        KZ_SKIP_WITHOUT_SHARED_FIXTURES();
        const auto from = [](const char* name) {
            return kz::test::sharedFixture(std::string("xbase/dbd-xbase/") + name);
        };
        fs::create_directories(dir / "data" / "Sub");
        fs::create_directories(dir / "net" / "srv" / "share");
        fs::copy_file(from("ndx-char.dbf"), dir / "data" / "ndx-char.dbf");
        fs::copy_file(from("ndx-char.ndx"), dir / "data" / "ndx-char.ndx");
        fs::copy_file(from("test.dbf"), dir / "data" / "Sub" / "test.dbf");
        fs::copy_file(from("test.dbt"), dir / "data" / "Sub" / "test.dbt");
        fs::copy_file(from("ndx-char.dbf"), dir / "net" / "srv" / "share" / "ndx-char.dbf");
        kz::files::setUncRoot(dir / "net");
        win = upper(kz::test::windowsSpelling(dir.path()));
        doc.NewEmptyReport();
        c.masterInReportDir = false;
    }
    void TearDown() override { kz::files::setUncRoot(savedUncRoot); }

    kz::Outcome load(kz::CKzComposite& model) {
        kz::XbaseTables::attach(model);
        return loadContentIntoModel(doc, model).outcome;
    }
};

}  // namespace

TEST_F(MovedFiles, StoredNamesFindTheTree) {
    struct Case {
        const char* what;
        std::string master;
        std::string dataDirectory;
        std::string index;
        bool opens;
    };
    const std::string moved = "C:\\OLD\\PLACE\\NDX-CHAR.DBF";
    const Case cases[] = {
        {"drive, upper case", win + "\\DATA\\NDX-CHAR.DBF", "", "", true},
        {"backslashes, no drive", win.substr(2) + "\\Data\\ndx-CHAR.dbf", "", "", true},
        {"re-cased sub-folder, memo beside", win + "\\DATA\\SUB\\TEST.DBF", "", "", true},
        {"share", "\\\\SRV\\SHARE\\NDX-CHAR.DBF", "", "", true},
        {"moved folder, data directory", moved, (dir / "data").string(), "", true},
        {"index stored upper case beside", win + "\\DATA\\NDX-CHAR.DBF", "", "NDX-CHAR.NDX", true},
        {"index under the default extension", win + "\\DATA\\NDX-CHAR.DBF", "", "C:\\X\\NDX-CHAR.MDX", true},
        {"missing", "C:\\NOWHERE\\GONE.DBF", (dir / "data").string(), "", false},
    };
    for (const auto& k : cases) {
        recorder.texts.clear();
        c.masterPath = k.master;
        c.index = MasterIndex{'C', 10, k.index, std::nullopt};
        doc.dataDirectory = k.dataDirectory;
        kz::CKzComposite model;
        model.settings.indExt = "NDX";
        EXPECT_EQ(load(model), k.opens ? kz::Outcome::Done : kz::Outcome::Failed) << k.what;
        if (!k.opens) {
            ASSERT_EQ(recorder.texts.size(), 1u) << k.what;
            // Nowhere at all: not found, with the path it was looked for at.
            EXPECT_EQ(recorder.texts[0], kz::files::resolvePath(k.master).string() + " not found");
            continue;
        }
        EXPECT_TRUE(recorder.texts.empty()) << k.what << ": " << recorder.texts.front();
        ASSERT_NE(model.Slot(0), nullptr) << k.what;
        EXPECT_FALSE(model.fields.empty()) << k.what;
        if (!k.index.empty()) {
            EXPECT_TRUE(model.source().hasIndex(0)) << k.what;
        }
    }
}

TEST_F(MovedFiles, FoundNowhereTheUserIsAskedOrTheLoadFails) {
    doc.fileLocator = &locator;
    c.masterPath = "C:\\NOWHERE\\NDX-CHAR.DBF";
    c.index = MasterIndex{'C', 10, "GONE.NDX", std::nullopt};
    // The designer: a wrong choice is refused and asked again, then the
    // right file opens; the index is given up with an empty choice.
    locator.answers = {(dir / "nothing.dbf").string(), (dir / "data" / "ndx-char.dbf").string(), std::string()};
    {
        kz::CKzComposite model;
        ASSERT_EQ(load(model), kz::Outcome::Done);
        ASSERT_EQ(locator.asked.size(), 3u);
        EXPECT_EQ(locator.asked[0].kind, kz::LocateRequest::Table);
        EXPECT_TRUE(locator.asked[0].master);
        EXPECT_EQ(locator.asked[2].kind, kz::LocateRequest::Index);
        EXPECT_EQ(recorder.texts.size(), 3u);  // each failure said before the question
        EXPECT_TRUE(doc.modified);
        EXPECT_FALSE(model.source().hasIndex(0));
        EXPECT_TRUE(c.index.path.empty());
    }
    // A cancelled question fails the load; the viewer asks nobody.
    for (FileLocator* l : {static_cast<FileLocator*>(&locator), &noFileLocator()}) {
        recorder.texts.clear();
        locator.asked.clear();
        locator.answers.clear();
        doc.fileLocator = l;
        c.masterPath = "C:\\NOWHERE\\NDX-CHAR.DBF";
        kz::CKzComposite model;
        EXPECT_EQ(load(model), kz::Outcome::Failed);
        EXPECT_EQ(recorder.texts.size(), 1u);
        EXPECT_EQ(locator.asked.size(), l == &locator ? 1u : 0u);
    }
}

TEST_F(MovedFiles, SavedReportOpensAfterTheTreeMovedAndChangedCase) {
    // Saved beside its table, with its index.
    {
        CKzDoc saving;
        auto* model = new kz::CKzComposite;
        kz::XbaseTables::attach(*model);
        saving.SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
        saving.NewEmptyReport();
        saving.paths.set(kz::kPathReportFile, (dir / "data" / "r.kzd").string());
        saving.content.masterPath = (dir / "data" / "ndx-char.dbf").string();
        saving.content.index = MasterIndex{'C', 10, "ndx-char.ndx", std::nullopt};
        ASSERT_EQ(loadContentIntoModel(saving, *model).outcome, kz::Outcome::Done);
        ASSERT_EQ(saving.SaveReportFile(dir / "data" / "r.kzd"), kz::Outcome::Done);
        ASSERT_TRUE(saving.content.masterInReportDir);
    }
    // The whole folder moves and its files change case.
    fs::rename(dir / "data", dir / "MOVED");
    fs::rename(dir / "MOVED" / "ndx-char.dbf", dir / "MOVED" / "NDX-CHAR.DBF");
    fs::rename(dir / "MOVED" / "ndx-char.ndx", dir / "MOVED" / "Ndx-Char.Ndx");
    recorder.texts.clear();
    CKzDoc reopened;
    auto* model = new kz::CKzComposite;
    kz::XbaseTables::attach(*model);
    reopened.SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
    ASSERT_EQ(reopened.OpenReportFile(dir / "MOVED" / "r.kzd"), kz::Outcome::Done)
        << (recorder.texts.empty() ? "" : recorder.texts.back());
    EXPECT_TRUE(recorder.texts.empty());
    EXPECT_TRUE(model->source().hasIndex(0));
    EXPECT_FALSE(model->fields.empty());
}

// A table the user finds elsewhere while the report is read: the report
// names the chosen file from then on, so it counts as changed once opened
// and its save keeps the new path (the next read asks nothing).
TEST_F(MovedFiles, ATableFoundByTheUserLeavesTheReportChanged) {
    const fs::path report = dir / "r.kzd";
    {
        CKzDoc saving;
        auto* model = new kz::CKzComposite;
        kz::XbaseTables::attach(*model);
        saving.SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
        saving.NewEmptyReport();
        saving.paths.set(kz::kPathReportFile, report.string());
        saving.content.masterPath = (dir / "data" / "ndx-char.dbf").string();
        ASSERT_EQ(loadContentIntoModel(saving, *model).outcome, kz::Outcome::Done);
        ASSERT_EQ(saving.SaveReportFile(report), kz::Outcome::Done);
    }
    // Under another name in a folder no search looks in.
    fs::create_directories(dir / "hidden");
    fs::rename(dir / "data" / "ndx-char.dbf", dir / "hidden" / "renamed.dbf");
    const std::string chosen = (dir / "hidden" / "renamed.dbf").string();
    {
        CKzDoc reopened;
        auto* model = new kz::CKzComposite;
        kz::XbaseTables::attach(*model);
        reopened.SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
        reopened.fileLocator = &locator;
        locator.answers = {chosen};
        ASSERT_EQ(reopened.OpenReportFile(report), kz::Outcome::Done);
        EXPECT_EQ(locator.asked.size(), 1u);
        EXPECT_TRUE(reopened.modified);
        ASSERT_EQ(reopened.SaveReportFile(report), kz::Outcome::Done);
        EXPECT_FALSE(reopened.modified);
    }
    locator.asked.clear();
    CKzDoc again;
    auto* model = new kz::CKzComposite;
    kz::XbaseTables::attach(*model);
    again.SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
    again.fileLocator = &locator;
    ASSERT_EQ(again.OpenReportFile(report), kz::Outcome::Done);
    EXPECT_TRUE(locator.asked.empty());
    EXPECT_FALSE(again.modified);
    EXPECT_TRUE(kz::codepage::equalNoCase(kz::files::fileNamePart(model->Slot(0)->path), "renamed.dbf"))
        << model->Slot(0)->path;
}

// A report opened by a name relative to the folder its program was started
// in (kzd data/r.kzd) is saved with its tables' whole paths: read from any
// other folder it finds them without a search.
TEST_F(MovedFiles, AReportOpenedByARelativeNameStoresWholePaths) {
    const fs::path report = dir / "data" / "r.kzd";
    {
        CKzDoc saving;
        auto* model = new kz::CKzComposite;
        kz::XbaseTables::attach(*model);
        saving.SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
        saving.NewEmptyReport();
        saving.paths.set(kz::kPathReportFile, report.string());
        saving.content.masterPath = (dir / "data" / "ndx-char.dbf").string();
        saving.content.index = MasterIndex{'C', 10, "ndx-char.ndx", std::nullopt};
        ASSERT_EQ(loadContentIntoModel(saving, *model).outcome, kz::Outcome::Done);
        ASSERT_EQ(saving.SaveReportFile(report), kz::Outcome::Done);
    }
    const fs::path started = fs::current_path();
    fs::create_directories(dir / "elsewhere");
    struct Back {
        fs::path to;
        ~Back() { fs::current_path(to); }
    } back{started};
    // Opened and saved as "data/r.kzd" from the report's parent folder.
    fs::current_path(dir.path());
    {
        CKzDoc relative;
        auto* model = new kz::CKzComposite;
        kz::XbaseTables::attach(*model);
        relative.SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
        relative.paths.set(kz::kPathReportFile, "data/r.kzd");
        ASSERT_EQ(relative.OpenReportFile("data/r.kzd"), kz::Outcome::Done);
        ASSERT_EQ(relative.SaveReportFile("data/r.kzd"), kz::Outcome::Done);
    }
    for (const fs::path& from : {dir / "elsewhere", dir / "data", fs::path("/")}) {
        fs::current_path(from);
        recorder.texts.clear();
        CKzDoc reopened;
        auto* model = new kz::CKzComposite;
        kz::XbaseTables::attach(*model);
        reopened.SetRecordModel(model, [](kz::CKzComposite* m) { delete m; });
        reopened.fileLocator = &locator;
        ASSERT_EQ(reopened.OpenReportFile(report), kz::Outcome::Done) << from;
        EXPECT_TRUE(locator.asked.empty()) << from;
        EXPECT_TRUE(recorder.texts.empty()) << from;
        EXPECT_EQ(reopened.content.masterPath, (fs::canonical(dir.path()) / "data" / "ndx-char.dbf").string()) << from;
        EXPECT_TRUE(reopened.content.masterInReportDir) << from;
        EXPECT_EQ(reopened.content.index.path, "ndx-char.ndx") << from;
        EXPECT_TRUE(model->source().hasIndex(0)) << from;
    }
}
