// Embedded documents in page-style exports: the item's cached picture
// written as the format writes pictures - an image file in the HTML image
// folder named after the item, a picture frame holding its PNG in rich
// text, an image file beside a viewer file named by its picture record and
// listed with its pictures. From a report file through the export run too.
#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <cstdlib>

#include "document/kz_doc.h"
#include "drivers/writers/viewer_file.h"
#include "export/image_list.h"
#include "export/kz_export.h"
#include "export/library_export_host.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/gdi/embedded_item.h"
#include "tests/document/doc_test_support.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/embedded_storage.h"
#include "tests/support/module_page_export.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

// Red on the left half, blue on the right (the cached picture's halves).
void expectRedThenBlue(const QImage& image, const std::string& what) {
    ASSERT_FALSE(image.isNull()) << what;
    const int y = image.height() / 2;
    const QColor left = image.pixelColor(image.width() / 4, y), right = image.pixelColor(image.width() * 3 / 4, y);
    EXPECT_TRUE(left.red() > 200 && left.blue() < 60) << what << " left " << left.name().toStdString();
    EXPECT_TRUE(right.blue() > 200 && right.red() < 60) << what << " right " << right.name().toStdString();
}

// The item stretched over a frame of 80 x 40 pixels, twice on the page.
template <class Check>
void exportItem(const char* module, const std::filesystem::path& file, const KzHtmlOptions* options, Check check) {
    const KzEmbeddedItem item = gdi::embeddedItemOf(test::embeddedObjectStorage());
    ASSERT_FALSE(item.presentation.isNull());
    const std::string text = test::exportModulePage(module, file, options, [&](run::DriverPageOutput& out) {
        for (int copy = 0; copy < 2; ++copy) {
            KzEmbeddedRecord r{};
            r.item = &item;
            r.x = 20 + copy * 100;
            r.y = 1440;
            r.width = 80;
            r.height = 300;  // 40 pixels
            r.displayMode = 2;
            EXPECT_TRUE(out.embedded(r));
        }
    });
    check(text);
}

TEST(EmbeddedExports, TheItemsPictureAsEachFormatWritesPictures) {
    test::TempDir dir;
    KzHtmlOptions options{};
    std::snprintf(options.imageFolder, sizeof options.imageFolder, "%s", "images");
    std::snprintf(options.imageFormat, sizeof options.imageFormat, "%s", "BMP");
    exportItem("kzhtml.so", dir / "page.htm", &options, [&](const std::string& html) {
        // One file for both copies, linked twice.
        const std::string link = "src=\"images/Embedding%201.BMP\"";
        ASSERT_NE(html.find(link), std::string::npos) << html;
        EXPECT_NE(html.find(link, html.find(link) + 1), std::string::npos) << html;
        const QImage image(QString::fromStdString((dir / "images" / "Embedding 1.BMP").string()));
        EXPECT_EQ(image.size(), QSize(80, 40));
        expectRedThenBlue(image, "html");
    });

    exportItem("kzrtfx.so", dir / "page.rtf", nullptr, [&](const std::string& rtf) {
        const std::size_t frame = rtf.find("\\pngblip\\picw80\\pich40");
        ASSERT_NE(frame, std::string::npos) << rtf.substr(0, 2000);
        EXPECT_NE(rtf.find("\\pngblip", frame + 1), std::string::npos) << "a frame for each copy";
        std::string png;
        int high = -1;
        for (std::size_t at = rtf.find('\n', frame); at < rtf.size() && rtf[at] != '}'; ++at) {
            const char c = rtf[at];
            const int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (v < 0) continue;
            if (high < 0) {
                high = v;
            } else {
                png += static_cast<char>(high * 16 + v);
                high = -1;
            }
        }
        QImage image;
        image.loadFromData(reinterpret_cast<const uchar*>(png.data()), static_cast<int>(png.size()), "PNG");
        EXPECT_EQ(image.size(), QSize(80, 40));
        expectRedThenBlue(image, "rtf");
    });

    exportItem("kzviewx.so", dir / "sales.pdi", nullptr, [&](const std::string&) {
        const exportw::ViewerFileReader reader(dir / "sales.pdi");
        ASSERT_EQ(reader.error(), exportw::ViewerFileError::None);
        struct Pictures : run::PageOutput {
            std::vector<std::string> names;
            run::OrdinalSet ordinals() const override { return {run::Ordinal::Picture, run::Ordinal::StartPage}; }
            bool startPage(int, bool) override { return true; }
            int endPage(bool) override { return 1; }
            bool picture(const KzPictureRecord& r) override {
                names.emplace_back(r.fileName);
                return true;
            }
        } pictures;
        EXPECT_EQ(reader.replay(pictures), exportw::ViewerFileError::None);
        EXPECT_EQ(pictures.names, (std::vector<std::string>{"sales Embedding 1.png", "sales Embedding 1.png"}));
        const QImage image(QString::fromStdString((dir / "sales Embedding 1.png").string()));
        EXPECT_EQ(image.size(), QSize(80, 40));
        expectRedThenBlue(image, "pdi");
    });
}

// CITY C8: two records.
std::string cityTable() {
    std::string b = doctest::dbfTable({{"CITY", 'C', 8, 0}});
    b.pop_back();
    b[4] = 2;
    b += " Oslo    ";
    b += " Rome    ";
    return b + "\x1A";
}

// A report with an embedded document on its record line, saved and opened
// again, exported through the export run with the viewers' items.
TEST(EmbeddedExports, FromTheReportFileThroughTheExportRun) {
    test::TempDir dir;
    MessageHandler old = setMessageHandler([](int, std::string_view) { return kIdOk; });
    test::writeFile(dir / "CITY.DBF", cityTable());
    ASSERT_NO_FATAL_FAILURE(
        doctest::saveInstantReport(dir / "CITY.DBF", dir / "city.kzd", [](CKzDoc& doc, CKzComposite&) {
            doc::EmbeddedItemRecord record;
            record.line = 5;  // the record line
            record.left = 400;
            record.right = 400 + 95, record.bottom = record.top + 47, record.height = 48;
            record.widthHundredths = 100, record.heightHundredths = 50;
            record.displayMode = 2;
            doc.embedded.push_back({test::embeddedObjectStorage("Embedding 7"), record});
        }));
    CKzComposite model;
    XbaseTables::attach(model);
    CKzDoc doc;
    model.host = &doc;
    doc.SetRecordModel(&model, nullptr);
    CKzExport x{&doc};
    doc.SetExportSettingsStore(x);
    ASSERT_EQ(doc.OpenReportFile(dir / "city.kzd"), Outcome::Done);
    expr::exprState(model);
    const char* modules = std::getenv("KZ_MODULE_DIR");
    const CExplicitLibraryManager libraries({}, test::sourceFile("").string() + "/", {},
                                            std::string(modules ? modules : "") + "/");
    gdi::EmbeddedItemCache items;
    LibraryExportHost host(doc, libraries, true);
    host.embedded = &items;

    x.htmlOptions.openInBrowser = 0;
    x.exportType = 8;
    x.SetOutputFileName((dir / "city.htm").string());
    ASSERT_EQ(DoExport(x, host, 0, 0), 1);
    const std::string html = test::readFile(dir / "city.htm");
    EXPECT_NE(html.find("Embedding%207."), std::string::npos) << html;

    // A viewer file writes them only when its option asks for them.
    for (const int flags : {1, 0}) {
        x.viewerExportFlags = flags;
        x.exportType = 9;
        x.SetOutputFileName((dir / "city.pdi").string());
        std::filesystem::remove(dir / "city Embedding 7.png");
        ASSERT_EQ(DoExport(x, host, 0, 0), 1);
        EXPECT_EQ(std::filesystem::exists(dir / "city Embedding 7.png"), flags == 1);
        EXPECT_EQ(test::readFile(dir / "city.pdi").find("Embedding 7") != std::string::npos, flags == 1);
    }
    setMessageHandler(old);
}

}  // namespace
}  // namespace kz
