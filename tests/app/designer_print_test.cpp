// File > Print of the designers: the print dialog over the report's
// settings (answered by script), the settings kept in the report, and the
// job through the page driver to a PDF when the report prints to a file;
// an existing file is only replaced after Yes. Restart Report in the
// preview previews again.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "app/designer_print.h"
#include "app/preview_window.h"
#include "document/kz_doc.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "model/tandem.h"
#include "platform/drivers/driver_module.h"
#include "platform/gdi/image_store.h"
#include "platform/ui/message_dialog.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/test_hook.h"
#include "services/work_blocks.h"
#include "tests/document/doc_test_support.h"
#include "tests/app/saved_city_report.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/test_support.h"
#include "viewer/document_report_service.h"
#include "viewer/print_dialog.h"
#include "xbase/xbase_tables.h"

namespace kz {
namespace {

using test::commandOutput;

QWidget* item(DialogHost& h, int id) { return ui::dialogItem(dynamic_cast<ui::QtDialogHost&>(h).dialog(), id); }
void click(DialogHost& h, int id) {
    if (auto* b = qobject_cast<QAbstractButton*>(item(h, id))) b->click();
}
void type(DialogHost& h, int id, const std::string& text) {
    if (auto* e = qobject_cast<QLineEdit*>(item(h, id))) e->setText(QString::fromStdString(text));
}

TEST(DesignerPrint, TheDialogsChoicesPrintToAFile) {
    test::TempDir dir;
    ui::addTemplateFolder((std::filesystem::path(kz::test::sourceFolder()) / "resources" / "ui").string());
    const DialogHandler previous = setDialogHandler(nullptr);
    ui::installDialogHandler([] { return nullptr; });
    ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });

    std::vector<std::string> rows;
    for (int i = 0; i < 600; ++i) {
        char row[32];
        std::snprintf(row, sizeof row, "City%-4d%8.2f", i, i * 1.5);
        rows.emplace_back(row);
    }
    SavedCityReport report;
    report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}, {"AMOUNT", 'N', 8, 2}}), rows);
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;

    const std::string pdf = (dir / "out.pdf").string();
    ui::TestHook hook;
    hook.answerDialog([pdf](DialogHost& h) {
        click(h, viewer::kPdPrintToFile);
        type(h, viewer::kPdFileName, pdf);
        click(h, viewer::kPdRangePages);
        type(h, viewer::kPdFromPage, "2");
        type(h, viewer::kPdToPage, "3");
        click(h, kIdDlgOk);
        return kIdDlgOk;
    });
    ASSERT_TRUE(designerPrintReport(doc, true));
    EXPECT_EQ(doc.settings[kRsOutputKind], 2);  // kept in the report's settings
    EXPECT_EQ(doc.content.page.outputFile, pdf);
    EXPECT_EQ(doc.content.page.firstPage, 2u);
    EXPECT_EQ(doc.content.page.lastPage, 3u);
    const std::string pages = commandOutput("pdfinfo '" + pdf + "' | sed -n 's/^Pages: *//p'");
    EXPECT_EQ(pages, "2\n");  // pages 2 and 3 of the report

    // Printed again without the dialog: the file is there, and No keeps it.
    std::filesystem::resize_file(pdf, 10);
    hook.answerMessage(kIdNo);
    EXPECT_FALSE(designerPrintReport(doc, false));
    EXPECT_EQ(std::filesystem::file_size(pdf), 10u);
    ASSERT_FALSE(hook.shown().empty());
    EXPECT_EQ(hook.shown().back().text, "Overwrite file out.pdf?");
    EXPECT_EQ(hook.shown().back().caption, "Print To File");
    hook.answerMessage(kIdYes);
    EXPECT_TRUE(designerPrintReport(doc, false));
    EXPECT_EQ(commandOutput("pdfinfo '" + pdf + "' | sed -n 's/^Pages: *//p'"), pages);

    // "Print what" is kept for the next time the dialog opens.
    hook.answerDialog([](DialogHost& h) {
        h.setCurrentIndex(viewer::kPdRunKind, 2);  // Report Specification
        click(h, kIdDlgOk);
        return kIdDlgOk;
    });
    hook.answerMessage(kIdYes);
    EXPECT_TRUE(designerPrintReport(doc, true));
    int shownKind = -1;
    hook.answerDialog([&shownKind](DialogHost& h) {
        shownKind = h.currentIndex(viewer::kPdRunKind);
        click(h, kIdDlgCancel);
        return kIdDlgCancel;
    });
    EXPECT_FALSE(designerPrintReport(doc, true));
    EXPECT_EQ(shownKind, 2);
    // Back to the report, by "Clos&e", which keeps a change without printing.
    hook.answerDialog([](DialogHost& h) {
        h.setCurrentIndex(viewer::kPdRunKind, 0);
        click(h, viewer::kPdCollate);
        click(h, kIdDlgCancel);
        return kIdDlgCancel;
    });
    EXPECT_FALSE(designerPrintReport(doc, true));
    setDialogHandler(previous);
}

// Restart Report in the preview previews the report anew; Close ends it.
TEST(DesignerPrint, RestartReportPreviewsAgain) {
    test::TempDir dir;
    ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
    SavedCityReport report;
    report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}}), {"Oslo    ", "Rome    "});
    if (HasFatalFailure()) return;
    // Each preview shown is answered once: the first restarts, the next closes.
    int shown = 0;
    QPointer<QWidget> answered;
    std::function<void()> answer = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* preview = dynamic_cast<PreviewWindow*>(w);
            if (!preview || !preview->isVisible() || preview == answered) continue;
            answered = preview;
            preview->action(++shown == 1 ? kCmdRestartReport : kCmdClosePreview)->trigger();
            if (shown > 1) return;
            break;
        }
        QTimer::singleShot(20, answer);
    };
    QTimer::singleShot(20, answer);
    EXPECT_TRUE(designerPreviewReport(report.doc));
    EXPECT_EQ(shown, 2);
}

// On the report's last page Next Page and Last Page are off: nothing
// follows it. A one-page report shows it so at once.
TEST(DesignerPrint, NextAndLastPageAreOffOnTheLastPage) {
    test::TempDir dir;
    ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
    SavedCityReport report;
    report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}}), {"Oslo    ", "Rome    "});
    if (HasFatalFailure()) return;
    int shown = 0;
    bool next = true, last = true;
    std::function<void()> answer = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* preview = dynamic_cast<PreviewWindow*>(w);
            if (!preview || !preview->isVisible()) continue;
            ++shown;
            next = preview->action(kCmdNextPage)->isEnabled();
            last = preview->action(kCmdLastPage)->isEnabled();
            preview->action(kCmdClosePreview)->trigger();
            return;
        }
        QTimer::singleShot(20, answer);
    };
    QTimer::singleShot(20, answer);
    designerPreviewReport(report.doc);
    EXPECT_EQ(shown, 1);
    EXPECT_FALSE(next);
    EXPECT_FALSE(last);
}

// A sorted report's preview hears the run's final counts: what the sort
// read and selected ("Records Read: 5   Selected: 5"); an unsorted one
// hears none.
TEST(DesignerPrint, ASortedPreviewHearsTheRunsCounts) {
    struct Counts : viewer::Previewer {
        std::string text = "none";
        void runCounts(const std::string& t) override { text = t; }
    };
    for (const bool sorted : {true, false}) {
        SCOPED_TRACE(sorted);
        test::TempDir dir;
        std::vector<std::string> rows;
        for (const char* city : {"Rome    ", "Oslo    ", "Lima    ", "Bern    ", "Kiev    "}) rows.emplace_back(city);
        SavedCityReport report;
        report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}}), rows,
                    [sorted](CKzDoc& doc, CKzComposite& model) {
                        for (std::size_t i = 0; sorted && i < model.fields.size(); ++i)
                            if (model.fields[i]->name == "CITY") doc.sortFields[0] = static_cast<int>(i);
                        doc.sortDirections[0] = 1;
                    });
        if (HasFatalFailure()) return;
        report.model.host = &report.doc;  // the model reads the report's sort from it, as in the designer
        viewer::DocumentReportService service(report.doc, ".NDX");
        Counts counts;
        service.setPreviewer(&counts);
        EXPECT_EQ(service.preview(viewer::OutputRequest{}, viewer::noPageEvents()), viewer::OutputEnd::Done);
        EXPECT_EQ(counts.text, sorted ? "Records Read: 5   Selected: 5" : "none");
    }
}

// The report's Tandem indexes are built before the job, as the viewers do
// before every run; a build that fails ends the job before its file.
TEST(DesignerPrint, TandemIndexesAreBuiltBeforePrinting) {
    test::TempDir dir;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntime = runtime ? runtime : "";
    std::filesystem::create_directories(dir / "run");
    ::setenv("XDG_RUNTIME_DIR", (dir / "run").c_str(), 1);
    ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });

    test::writeFile(dir / "REL.DBF", doctest::dbfTable({{"CITY", 'C', 8, 0}}));
    SavedCityReport report;
    report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}}), {"Oslo    ", "Rome    "});
    if (HasFatalFailure()) return;
    CKzComposite& model = report.model;
    CKzDoc& doc = report.doc;
    const std::string pdf = (dir / "out.pdf").string();
    doc.content.page.words[kRsOutputKind] = 2;
    doc.content.page.outputFile = pdf;

    std::string rel = (dir / "REL.DBF").string();
    int slot = -1;
    ASSERT_EQ(model.source().openTable(rel, slot, true, "CITYREL"), EngineError::Ok);
    TableSlot& s = *model.Slot(slot);
    s.tandem = kTandemIndex;
    s.tandemKey = "NOSUCH";
    s.indexPath = TandemIndexPath("CITYREL")->string();

    ui::TestHook hook;
    EXPECT_FALSE(designerPrintReport(doc, false));
    ASSERT_FALSE(hook.shown().empty());
    EXPECT_EQ(hook.shown().back().text, "Report canceled");
    EXPECT_FALSE(std::filesystem::exists(pdf));
    EXPECT_FALSE(std::filesystem::exists(s.indexPath));

    s.tandemKey = "UPPER(CITY)";
    designerPrintReport(doc, false);  // the related table is not linked: only the build is looked at
    EXPECT_TRUE(std::filesystem::exists(s.indexPath));
    if (runtime)
        ::setenv("XDG_RUNTIME_DIR", savedRuntime.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

// Print prints the report's pictures as the viewers do: a picture file in
// the page header on every page, a picture field on every record line.
TEST(DesignerPrint, PicturesPrintOnEveryPage) {
    test::TempDir dir;
    ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
    // The designer hands the page driver the image store's table at start-up.
    void* kzpd = ::dlopen((std::string(kz::test::moduleFolder()) + "/kzpd.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(kzpd, nullptr);
    auto images = reinterpret_cast<KzImageFuncsFn>(::dlsym(kzpd, "pwImgFuncs"));
    ASSERT_TRUE(images && images(&gdi::ImageStore::driverFuncs()));
    for (const auto& [name, width, height] : {std::tuple{"logo.png", 41, 23}, std::tuple{"wide.png", 30, 10}}) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QString::fromStdString((dir / name).string()), "PNG"));
    }
    std::vector<std::string> rows;
    for (int i = 0; i < 120; ++i) rows.emplace_back("wide.png");
    SavedCityReport report;
    report.open(dir.path(), doctest::dbfTable({{"PIC", 'C', 8, 0}}), rows, [&](CKzDoc& d, CKzComposite& model) {
        doc::PictureObject logo;
        logo.line = 4;  // the page header
        logo.left = 600;
        logo.xinch = logo.yinch = 20;
        logo.option = 2;
        logo.path = (dir / "logo.png").string();
        d.pictures.push_back(logo);
        doc::PictureObject field = logo;
        field.line = 5;  // the record line
        int pic = -1;
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (model.fields[i]->name == "PIC") pic = static_cast<int>(i);
        ASSERT_GE(pic, 0);
        field.field = pic;
        d.pictures.push_back(field);
    });
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    const std::string pdf = (dir / "out.pdf").string();
    doc.content.page.words[kRsOutputKind] = 2;
    doc.content.page.outputFile = pdf;
    ASSERT_TRUE(designerPrintReport(doc, false));
    // pdfimages -list: "page num type width height ...", per image drawn.
    std::map<int, std::multiset<std::string>> pages;
    std::istringstream lines(commandOutput("pdfimages -list '" + pdf + "'"));
    static const std::regex row(R"(^\s*(\d+)\s+\d+\s+\w+\s+(\d+)\s+(\d+))");
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_search(line, m, row)) pages[std::stoi(m[1].str())].insert(m[2].str() + "x" + m[3].str());
    }
    ASSERT_GE(pages.size(), 2u);
    for (const auto& [page, sizes] : pages) {
        EXPECT_EQ(sizes.count("41x23"), 1u) << "page " << page;
        EXPECT_GE(sizes.count("30x10"), 20u) << "page " << page;
    }
}

}  // namespace
}  // namespace kz

namespace kz {
namespace {

// The PDF printer writes the file the report keeps also with Print to file
// unticked: an existing one is only replaced after Yes, as when ticked.
TEST(DesignerPrint, ThePdfPrinterAsksBeforeItReplacesTheKeptFile) {
    test::TempDir dir;
    ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
    SavedCityReport report;
    report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}}), {"Oslo    ", "Rome    "});
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    const std::string pdf = (dir / "kept.pdf").string();
    doc.settings[kRsOutputKind] = 0;  // Print to file unticked
    doc.content.page.outputFile = pdf;
    test::writeFile(pdf, "old contents");
    ui::TestHook hook;
    hook.answerMessage(kIdNo);
    EXPECT_FALSE(designerPrintReport(doc, false));
    EXPECT_EQ(test::readFile(pdf), "old contents");
    ASSERT_EQ(hook.shown().size(), 1u);
    EXPECT_EQ(hook.shown().back().text, "Overwrite file kept.pdf?");
    EXPECT_EQ(hook.shown().back().caption, "Print To File");
    hook.answerMessage(kIdYes);
    EXPECT_TRUE(designerPrintReport(doc, false));
    EXPECT_EQ(commandOutput("pdfinfo '" + pdf + "' | sed -n 's/^Pages: *//p'"), "1\n");
}

// The preview's Print Report on a report saved without a printer, on a
// machine without a default print queue, prints where the print dialog
// would: on the PDF printer, whose file the dialog asks for.
TEST(DesignerPrint, PrintReportFindsThePrinterThePrintDialogOffers) {
    test::TempDir dir;
    const char* server = std::getenv("CUPS_SERVER");
    const std::string savedServer = server ? server : "";
    ::setenv("CUPS_SERVER", (dir / "no-server").c_str(), 1);  // no print queue at all
    ui::addTemplateFolder((std::filesystem::path(kz::test::sourceFolder()) / "resources" / "ui").string());
    const DialogHandler previous = setDialogHandler(nullptr);
    ui::installDialogHandler([] { return nullptr; });
    ui::installMessageHandler([] { return nullptr; }, [] { return std::string("T"); });
    SavedCityReport report;
    report.open(dir.path(), doctest::dbfTable({{"CITY", 'C', 8, 0}}), {"Oslo    ", "Rome    "});
    if (HasFatalFailure()) return;
    CKzDoc& doc = report.doc;
    doc.content.printer.reset();  // saved without a printer
    doc.content.page.outputFile.clear();
    doc.settings[kRsOutputKind] = 0;

    const std::string pdf = (dir / "printed.pdf").string();
    ui::TestHook hook;
    std::string offered;
    bool ticked = false;
    hook.answerDialog([&](DialogHost& h) {
        offered = h.itemText(viewer::kPdPrinterList);
        ticked = h.isChecked(viewer::kPdPrintToFile);
        type(h, viewer::kPdFileName, pdf);
        click(h, kIdDlgOk);
        return kIdDlgOk;
    });
    QPointer<QWidget> answered;
    std::function<void()> answer = [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* preview = dynamic_cast<PreviewWindow*>(w);
            if (!preview || !preview->isVisible()) continue;
            preview->action(kCmdPrintReport)->trigger();
            return;
        }
        QTimer::singleShot(20, answer);
    };
    QTimer::singleShot(20, answer);
    EXPECT_TRUE(designerPreviewReport(doc));
    EXPECT_EQ(offered, "K&Z PDF Export");
    EXPECT_TRUE(ticked);
    EXPECT_EQ(commandOutput("pdfinfo '" + pdf + "' | sed -n 's/^Pages: *//p'"), "1\n");
    for (const ui::ShownWindow& w : hook.shown()) EXPECT_NE(w.kind, ui::ShownWindow::Message) << w.text;
    if (savedServer.empty())
        ::unsetenv("CUPS_SERVER");
    else
        ::setenv("CUPS_SERVER", savedServer.c_str(), 1);
    setDialogHandler(previous);
}

}  // namespace
}  // namespace kz
