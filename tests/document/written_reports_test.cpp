// Report files written by this version, kept under tests/document/data: the
// reader must go on giving them the meaning they had when they were written,
// and the writer must go on writing their records byte for byte, so that a
// change of either cannot silently change what older files mean.
//
// KZ_WRITE_REPORT_FIXTURES=1 writes them again (into the source tree); do
// that only when a change of meaning is intended, and say why in the commit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>
#include <filesystem>

#include "document/kz_doc.h"
#include "document/report_codec.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "platform/storage/compound_file.h"
#include "services/units.h"
#include "tests/document/doc_test_support.h"
#include "tests/support/test_support.h"
#include "xbase/xbase_tables.h"

using kz::CKzDoc;
using namespace kz::doc;

namespace {

namespace fs = std::filesystem;

const char* const kFiles[] = {"ORDERS.DBF", "orders.kzd", "orders.qv5"};

fs::path dataFolder() { return kz::test::sourceFile("tests/document/data/written"); }

int indexOf(const kz::CKzComposite& model, const char* name) {
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (model.fields[i]->name == name && !model.fields[i]->isDuplicate()) return static_cast<int>(i);
    return -1;
}

// The report the files hold: an instant report over ORDERS.DBF with a
// calculation, a total with a condition, a sort and a group.
void buildReport(CKzDoc& doc, kz::CKzComposite& model, const fs::path& table) {
    doc.SetRecordModel(&model, nullptr);
    doc.newReportDefaults.leftMargin = doc.newReportDefaults.rightMargin = 25;
    doc.modified = false;
    ASSERT_EQ(doc.NewReport(NewReportMode::Instant, table.string()), kz::Outcome::Done);
    const int taxed = doc.AddSystemField("TAXED", "AMOUNT*1.16", -1, 5, 60, 0, 0);
    ASSERT_GE(taxed, 0);
    doc.sortFields[0] = indexOf(model, "NAME");
    doc.groups[0].field = indexOf(model, "DUE");
}

}  // namespace

TEST(WrittenReports, WriteFixtures) {
    if (!std::getenv("KZ_WRITE_REPORT_FIXTURES")) GTEST_SKIP() << "KZ_WRITE_REPORT_FIXTURES is not set";
    kz::doctest::MessageRecorder recorder;
    const fs::path out = dataFolder();
    fs::create_directories(out);
    kz::test::writeFile(out / "ORDERS.DBF",
                        kz::doctest::dbfTable({{"NAME", 'C', 20, 0}, {"AMOUNT", 'N', 10, 2}, {"DUE", 'D', 8, 0}}));
    kz::CKzComposite model;
    kz::XbaseTables::attach(model);
    CKzDoc doc;
    buildReport(doc, model, out / "ORDERS.DBF");
    fs::remove(out / "orders.qv5");
    ASSERT_EQ(doc.SaveReportFile(out / "orders.kzd"), kz::Outcome::Done);
    ASSERT_EQ(doc.SaveLibraryReport(out / "orders.qv5", "Orders"), kz::Outcome::Done);
}

// Opened as a report of the designer: the tables, fields, layout and
// settings the files were written with.
TEST(WrittenReports, ReadAsTheyWereWritten) {
    kz::doctest::MessageRecorder recorder;
    kz::test::TempDir dir;
    for (const char* f : kFiles) fs::copy_file(dataFolder() / f, dir / f);

    for (int fromLibrary = 0; fromLibrary < 2; ++fromLibrary) {
        SCOPED_TRACE(fromLibrary ? "library entry" : "report file");
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        ASSERT_EQ(
            fromLibrary ? doc.OpenLibraryReport(dir / "orders.qv5", "Orders") : doc.OpenReportFile(dir / "orders.kzd"),
            kz::Outcome::Done)
            << (recorder.texts.empty() ? "" : recorder.texts.back());
        // The master table was found beside the report, where it moved.
        ASSERT_NE(model.Slot(0), nullptr);
        EXPECT_EQ(fs::path(model.Slot(0)->path).filename(), "ORDERS.DBF");

        const int name = indexOf(model, "NAME"), amount = indexOf(model, "AMOUNT"), due = indexOf(model, "DUE");
        const int total = indexOf(model, "GrSum1"), taxed = indexOf(model, "TAXED");
        ASSERT_TRUE(name >= 0 && amount >= 0 && due >= 0 && total >= 0 && taxed >= 0);
        EXPECT_EQ(model.fields[total]->sourceIndex, amount);
        EXPECT_EQ(model.fields[total]->totalKind, 1);
        EXPECT_EQ(model.fields[total]->totalLevel, 255);
        EXPECT_EQ(model.fields[taxed]->exprText.substr(0, model.fields[taxed]->exprText.find_last_not_of(' ') + 1),
                  "AMOUNT*1.16");
        EXPECT_FALSE(model.fields[taxed]->code.empty());
        for (const char* system : {"DBF_kz", "Date_kz", "Time_kz", "Page_kz", "Recno_kz", "Query_kz", "Repname_kz"}) {
            const int i = indexOf(model, system);
            ASSERT_GE(i, 0) << system;
            EXPECT_FALSE(model.fields[i]->code.empty()) << system;
        }
        EXPECT_EQ(doc.sortFields[0], name);
        EXPECT_EQ(doc.sortFields[1], -1);
        EXPECT_EQ(doc.groups[0].field, due);
        EXPECT_EQ(doc.lastBandLine, 11);
        EXPECT_EQ(doc.bandLines[4].band, kBandPageHeader);
        EXPECT_EQ(doc.bandLines[5].band, kBandRecord);
        EXPECT_EQ(doc.bandLines[9].band, kBandSummary);
        EXPECT_EQ(doc.bandLines[11].band, kBandPageFooter);
        EXPECT_EQ(doc.settings[kz::kRsLeftMargin], 25);
        EXPECT_EQ(doc.settings[kz::kRsPageWidth], 2159);
        EXPECT_EQ(doc.settings[kz::kRsLinesPerInch], 6);
        EXPECT_EQ(doc.CharsPerInch(), 10);

        // The placed fields on the record line, AMOUNT right-aligned at the
        // end of its column, and the headings above them.
        if (!fromLibrary) {
            kz::UnitMetrics m;
            m.pixelsPerInchX = doc.screenDpiX;
            auto layoutOf = [&](int index) -> const LayoutBlock* {
                for (const auto& [entry, layout] : doc.entryLayouts)
                    if (entry == model.fields[index].get()) return &layout.layout;
                return nullptr;
            };
            const LayoutBlock* nameAt = layoutOf(name);
            const LayoutBlock* amountAt = layoutOf(amount);
            const LayoutBlock* totalAt = layoutOf(total);
            ASSERT_TRUE(nameAt && amountAt && totalAt);
            EXPECT_EQ(nameAt->line, 5);
            EXPECT_EQ(nameAt->left, 0);
            EXPECT_EQ(nameAt->width, kz::columnsToPixels(m, 20));
            EXPECT_EQ(amountAt->line, 5);
            EXPECT_GE(amountAt->left, kz::columnsToPixels(m, 22));
            EXPECT_EQ(totalAt->line, 7);
            EXPECT_EQ(totalAt->left + totalAt->width, amountAt->left + amountAt->width);
            const TextObject* heading = nullptr;
            for (const auto& t : doc.textObjects)
                if (t.layout.line == 4 && t.text == "AMOUNT") heading = &t;
            ASSERT_NE(heading, nullptr);
            EXPECT_EQ(heading->layout.left + heading->layout.width, amountAt->left + amountAt->width);
        }
        int headings = 0;
        for (const auto& t : doc.textObjects)
            if (t.layout.line == 4) ++headings;
        EXPECT_EQ(headings, 3);
    }
}

// The records of the file, read and written again, are the same bytes.
TEST(WrittenReports, WriterKeepsTheirBytes) {
    std::string error;
    const auto root = kz::storage::readCompoundFile(dataFolder() / "orders.kzd", &error);
    ASSERT_TRUE(root) << error;
    const auto* contents = root->find("Contents");
    ASSERT_NE(contents, nullptr);
    MemoryRecordSource src(contents->data.data(), contents->data.size());
    ReportContent content;
    ASSERT_EQ(decodeReport(src, Encoding::Storage, &content).status, DecodeStatus::Ok);
    EncodeResult er;
    const Bytes again = encodeReport(content, Encoding::Storage, &er);
    ASSERT_TRUE(er.ok) << er.error;
    const Bytes stored(contents->data.begin(), contents->data.begin() + static_cast<long>(src.offset()));
    EXPECT_TRUE(again == stored) << "differ from " << kz::doctest::firstRecordDifference(again, stored);
}

// A library named as another machine spelt it, or found where it moved: the
// stored name goes through the same search as a report's tables.
TEST(WrittenReports, LibraryFoundWhereItMoved) {
    kz::doctest::MessageRecorder recorder;
    kz::test::TempDir dir;
    fs::create_directories(dir / "Libs");
    fs::copy_file(dataFolder() / "ORDERS.DBF", dir / "Libs" / "ORDERS.DBF");
    fs::copy_file(dataFolder() / "orders.qv5", dir / "Libs" / "Orders.QV5");
    struct Locator : FileLocator {
        std::optional<std::string> answer;
        std::vector<kz::LocateRequest> asked;
        std::optional<std::string> locate(const kz::LocateRequest& r) override {
            asked.push_back(r);
            return answer;
        }
    };
    const std::string win = kz::test::windowsSpelling(dir.path());
    const std::string chosen = (dir / "Libs" / "Orders.QV5").string();
    struct Case {
        const char* what;
        std::string stored;
        std::string libraryFolder;
        std::optional<std::string> answer;
        bool opens, asked;
    } const cases[] = {
        {"drive, backslashes, other case", win + "\\LIBS\\ORDERS.QV5", "", std::nullopt, true, false},
        {"no extension", (dir / "libs" / "orders").string(), "", std::nullopt, true, false},
        {"moved to the library folder", "E:\\OLD\\ORDERS.QV5", (dir / "Libs").string(), std::nullopt, true, false},
        {"nowhere: the user finds it", "E:\\OLD\\GONE.QV5", "", chosen, true, true},
        {"nowhere: nobody to ask", "E:\\OLD\\GONE.QV5", "", std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        recorder.texts.clear();
        kz::CKzComposite model;
        kz::XbaseTables::attach(model);
        CKzDoc doc;
        doc.SetRecordModel(&model, nullptr);
        Locator locator;
        locator.answer = c.answer;
        doc.fileLocator = &locator;
        doc.libraryDirectory = c.libraryFolder;
        EXPECT_EQ(doc.OpenLibraryReport(c.stored, "Orders"), c.opens ? kz::Outcome::Done : kz::Outcome::Failed)
            << (recorder.texts.empty() ? "" : recorder.texts.back());
        ASSERT_EQ(locator.asked.size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(locator.asked[0].kind, kz::LocateRequest::Library);
        }
        // A library that cannot be found says so; one found opens quietly.
        EXPECT_EQ(recorder.texts.empty(), c.opens);
        if (c.opens) {
            EXPECT_EQ(fs::path(std::string(doc.paths.get(kz::kPathReportFile))), fs::path(chosen));
        }
    }
}
