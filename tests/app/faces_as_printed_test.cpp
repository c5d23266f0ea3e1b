// What the designer shows is what prints, with real widgets over the
// designer's frame: the family the design view draws an object in is the
// one the format bar names, the Font dialog opens on and the PDF embeds; a
// face chosen for one object of a report without a face list reaches that
// object alone; the blanks of a text typed on the layout print as blanks.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFontDialog>
#include <QRawFont>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "app/designer_print.h"
#include "app/format_bar.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "design/view/design_view.h"
#include "design/view/layout_painter.h"
#include "design/view/text_typing.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/fonts/face_family.h"
#include "platform/gdi/qt_font_provider.h"
#include "platform/ui/test_hook.h"
#include "tests/app/app_fixture.h"
#include "tests/app/dialog_driving.h"
#include "tests/document/saved_instant_report.h"
#include "tests/support/pdf_words.h"

namespace kz {
namespace {

using design::DesignObject;
using test::commandOutput;

constexpr int kCmdFormatFont = 30502;

// The installed family a face name of the format bar draws with.
std::string drawnFamily(const QString& face) {
    return fonts::faceFamily(gdi::installedFamilies(), face.toStdString()).drawFamily;
}

// Acts on the Font dialog once it is up.
void whenFontDialog(std::function<void(QFontDialog*)> act) {
    test::whenUp([act = std::move(act)](QDialog* d) {
        auto* fonts = qobject_cast<QFontDialog*>(d);
        ASSERT_NE(fonts, nullptr);
        act(fonts);
    });
}

class FacesAsPrinted : public ::testing::Test {
protected:
    void TearDown() override { stop(); }

    // The designer started on a report, its frame shown.
    void start(const std::filesystem::path& report) {
        stop();
        app = std::make_unique<CKzApp>(ProgramKind{}, folder.binFolder());
        ASSERT_TRUE(app->InitInstance({report.string()}));
        frame = app->mainFrame();
        frame->ShowDesignView();
        frame->resize(1000, 700);
        frame->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(frame));
        view = frame->DesignView();
        ASSERT_NE(view, nullptr);
        doc = app->document();
        ASSERT_TRUE(view->session().isOpen());
    }
    void stop() {
        if (doc) doc->modified = false;
        app.reset();
        doc = nullptr;
    }
    // The sample orders report made by kzsample, and an instant report of
    // the same table; both have no face list.
    std::filesystem::path sampleReport() {
        std::filesystem::path report;
        test::makeSampleOrdersReport(folder.root.path(), report);
        return report;
    }
    std::filesystem::path instantReport() {
        const auto table = folder.root / "ORDERS.DBF";
        if (!std::filesystem::exists(table))
            std::filesystem::copy_file(test::sourceDir() / "samples" / "orders.dbf", table);
        const auto report = folder.root / "instant.kzd";
        doctest::saveInstantReport(table, report);
        return report;
    }

    design::DesignSession& session() { return view->session(); }
    const DesignObject& object(int i) { return session().layout().object(i); }
    design::LayoutPainter painter() { return design::LayoutPainter(session(), *doc, options); }
    // The first object on the layout of a field of that name.
    int fieldObject(const char* name) {
        for (int i = 0; i < session().layout().count(); ++i)
            if (object(i).run.kind == run::ObjectKind::Field &&
                doc->RecordModel()->GetFieldEntry(object(i).run.field)->name == name)
                return i;
        return -1;
    }
    void selectOnly(int i) {
        session().deselectAll();
        session().select(i, true);
        frame->SelectionChanged();
    }
    void trigger(int id) {
        QAction* a = frame->commandAction(id);
        ASSERT_TRUE(a && a->isEnabled()) << "command " << id;
        a->trigger();
    }
    // The open report printed to a PDF of that name.
    std::string print(const char* name) {
        const std::string pdf = (folder.root / name).string();
        doc->content.page.words[kRsOutputKind] = 2;
        doc->content.page.outputFile = pdf;
        doc->content.printer = doc::Printer{"K&Z PDF Export", "", "FILE:"};
        std::filesystem::remove(pdf);  // the PDF printer asks before it replaces its file
        hook.clear();
        EXPECT_TRUE(designerPrintReport(*doc, false));
        for (const auto& w : hook.shown()) ADD_FAILURE() << w.name << ": " << w.text;
        return pdf;
    }

    test::ProgramFolder folder;
    ui::TestHook hook;
    design::ViewOptions options;
    std::unique_ptr<CKzApp> app;
    CMainFrame* frame = nullptr;
    CKzDoc* doc = nullptr;
    design::DesignView* view = nullptr;
};

// For every face and style of the sample report and of an instant report:
// the family the design view draws it in (its weight and slant too) is the
// one the format bar names and the Font dialog opens on, and the PDF
// embeds exactly the families the view draws.
TEST_F(FacesAsPrinted, TheFaceOnTheScreenIsTheFacePrinted) {
    const std::vector<std::pair<const char*, std::filesystem::path>> reports = {{"sample report", sampleReport()},
                                                                                {"instant report", instantReport()}};
    for (const auto& [what, report] : reports) {
        SCOPED_TRACE(what);
        ASSERT_NO_FATAL_FAILURE(start(report));
        // One object of each face and style.
        std::map<std::tuple<int, std::uint32_t>, int> kinds;
        for (int i = 0; i < session().layout().count(); ++i) {
            const DesignObject& o = object(i);
            if (o.graphic()) continue;
            kinds.emplace(std::make_tuple(o.run.font, o.run.style & 3u), i);
        }
        std::set<std::string> drawn;
        for (const auto& [kind, i] : kinds) {
            const std::uint32_t style = std::get<1>(kind);
            SCOPED_TRACE("style " + std::to_string(style));
            const design::LayoutFonts::Face& face = painter().faceOf(object(i));
            const std::string family = face.family.drawFamily;
            drawn.insert(test::pdfFamilyName(family));
            // What the view draws with: the family, bold and italic.
            EXPECT_EQ(face.raw.familyName().toStdString(), family);
            EXPECT_EQ(face.raw.style() != QFont::StyleNormal, (style & 2u) != 0);
            EXPECT_EQ(face.raw.weight() >= 600, (style & 1u) != 0);

            selectOnly(i);
            EXPECT_EQ(drawnFamily(frame->formatBar()->typefaceBox()->currentText()), family)
                << frame->formatBar()->typefaceBox()->currentText().toStdString();
            QFont opened;
            whenFontDialog([&](QFontDialog* d) {
                opened = d->currentFont();
                d->reject();
            });
            trigger(kCmdFormatFont);
            EXPECT_EQ(opened.family().toStdString(), family);
            EXPECT_EQ(opened.bold(), (style & 1u) != 0);
            EXPECT_EQ(opened.italic(), (style & 2u) != 0);
        }
        EXPECT_FALSE(doc->modified);
        EXPECT_EQ(test::pdfFamilies(print("faces.pdf")), drawn);
    }
}

// On an instant report (no face list: every object is in "the default"
// face) one field is given another face, through the Font dialog and
// through the format bar's face box: the other fields keep theirs, on the
// screen, in the saved report and in print.
TEST_F(FacesAsPrinted, AFaceChosenForOneFieldReachesThatFieldAlone) {
    const std::filesystem::path report = instantReport();
    for (const bool dialog : {true, false}) {
        SCOPED_TRACE(dialog ? "Font dialog" : "format bar");
        ASSERT_NO_FATAL_FAILURE(start(report));
        ASSERT_TRUE(doc->content.fontFaces.empty());
        const std::string before = painter().faceOf(object(fieldObject("QTY"))).family.drawFamily;
        selectOnly(fieldObject("CUSTOMER"));
        if (dialog) {
            whenFontDialog([](QFontDialog* d) {
                d->setCurrentFont(QFont("DejaVu Serif", 10));
                d->accept();
            });
            trigger(kCmdFormatFont);
        } else {
            QComboBox* box = frame->formatBar()->typefaceBox();
            const int serif = box->findText("DejaVu Serif");
            ASSERT_GE(serif, 0);
            box->setCurrentIndex(serif);
            Q_EMIT box->activated(serif);
        }
        EXPECT_EQ(painter().faceOf(object(fieldObject("CUSTOMER"))).family.drawFamily, "DejaVu Serif");
        EXPECT_EQ(painter().faceOf(object(fieldObject("QTY"))).family.drawFamily, before);

        const auto saved = folder.root / (dialog ? "dialog.kzd" : "bar.kzd");
        ASSERT_EQ(doc->SaveReportFile(saved), Outcome::Done);
        ASSERT_NO_FATAL_FAILURE(start(saved));
        const auto& faces = doc->content.fontFaces;
        EXPECT_EQ(fonts::reportFace(faces, object(fieldObject("CUSTOMER")).run.font), "DejaVu Serif");
        EXPECT_EQ(fonts::reportFace(faces, object(fieldObject("QTY")).run.font), fonts::kEmptyListFace);
        EXPECT_EQ(test::pdfFamilies(print("one.pdf")),
                  (std::set<std::string>{"DejaVuSerif", test::pdfFamilyName(before)}));
    }
}

// kzdrun runs a saved report to a destination (RI_PRINTER) and file;
// the file's text.
std::string runToFile(const std::filesystem::path& dir, const std::filesystem::path& report,
                      const std::string& destination, const std::string& file) {
    const auto target = dir / file;
    test::writeFile(dir / "jobs.txt", "RI_REPORT=" + report.string() + "\nRI_PRINTER=" + destination +
                                          "\nRI_OUTFILE=" + target.string() + "\nRI_DISPERR=N\n");
    const std::string command = "cd '" + dir.string() + "' && QT_QPA_PLATFORM=offscreen '" +
                                (test::buildDir() / "bin" / "kzdrun").string() + "' /Tjobs.txt > /dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << destination;
    return std::filesystem::exists(target) ? test::readFile(target) : std::string();
}

// The text with every occurrence of a mark put back as a blank.
std::string blanksFor(std::string text, const std::string& mark) {
    for (std::size_t at = 0; (at = text.find(mark, at)) != std::string::npos; ++at) text.replace(at, mark.size(), " ");
    return text;
}

// A text typed on the layout keeps its blanks as the kept-blank character
// (stored so, they do not collapse); the design view draws them as blanks,
// and the PDF printed from the designer and kzdrun's PDF, HTML and RTF
// print them as blanks.
TEST_F(FacesAsPrinted, BlanksTypedInATextPrintAsBlanks) {
    ASSERT_NO_FATAL_FAILURE(start(sampleReport()));
    // On the title line, right of the title.
    session().setCursor(0, 3 * session().layout().metrics().pixelsPerInchX);
    view->setFocus();
    QTest::keyClicks(view, "A");
    ASSERT_TRUE(view->typing().isOpen());
    QTest::keyClicks(view->typing().editor(), "udit note 7");
    QTest::keyClick(view->typing().editor(), Qt::Key_Return);
    ASSERT_FALSE(view->typing().isOpen());
    ASSERT_FALSE(doc->textObjects.empty());
    EXPECT_EQ(doc->textObjects.back().text,
              "Audit\xB7note\xB7"
              "7");
    const int typed = session().layout().find({design::Source::Text, static_cast<int>(doc->textObjects.size()) - 1});
    ASSERT_GE(typed, 0);
    EXPECT_EQ(painter().textOf(object(typed)), "Audit note 7");

    EXPECT_NE(commandOutput("pdftotext -layout '" + print("typed.pdf") + "' -").find("Audit note 7"),
              std::string::npos);
    const auto report = folder.root / "typed.kzd";
    ASSERT_EQ(doc->SaveReportFile(report), Outcome::Done);
    const std::string pdf = (folder.root / "kzdrun.pdf").string();
    runToFile(folder.root.path(), report, "0\nRI_WPTR=K&Z PDF Export", "kzdrun.pdf");
    EXPECT_NE(commandOutput("pdftotext -layout '" + pdf + "' -").find("Audit note 7"), std::string::npos);
    const std::string html = runToFile(folder.root.path(), report, "H", "typed.htm");
    EXPECT_NE(blanksFor(html, "&nbsp;").find("Audit note 7"), std::string::npos) << html;
    const std::string rtf = runToFile(folder.root.path(), report, "R", "typed.rtf");
    EXPECT_NE(blanksFor(rtf, "\\~").find("Audit note 7"), std::string::npos) << rtf;
}

// A date field shows the picture of its layout, as long as the date it
// prints: the layout has room for what the page shows.
TEST_F(FacesAsPrinted, ADateShowsItsPictureAsLongAsItPrints) {
    ASSERT_NO_FATAL_FAILURE(start(sampleReport()));
    const int ordered = fieldObject("ORDERED");
    ASSERT_GE(ordered, 0);
    options.fieldNames = false;
    EXPECT_EQ(painter().textOf(object(ordered)), "dd-mmm-yy");
    const std::string text = commandOutput("pdftotext -layout '" + print("dates.pdf") + "' -");
    std::smatch date;
    ASSERT_TRUE(std::regex_search(text, date, std::regex(R"(\b\d\d-[A-Z][a-z][a-z]-\d\d\b)"))) << text;
    EXPECT_EQ(date.str().size(), painter().textOf(object(ordered)).size());
}

// A colour chosen in the Font dialog for a text and for a field prints in
// that colour; the objects left alone print black.
TEST_F(FacesAsPrinted, AColourChosenInTheFontDialogPrints) {
    ASSERT_NO_FATAL_FAILURE(start(sampleReport()));
    int grandTotal = -1;
    for (int i = 0; i < session().layout().count(); ++i)
        if (object(i).run.kind == run::ObjectKind::Text && object(i).run.text.rfind("Grand", 0) == 0) grandTotal = i;
    ASSERT_GE(grandTotal, 0);
    for (const auto& [i, colour] : {std::pair{grandTotal, "Red"}, std::pair{fieldObject("CUSTOMER"), "Blue"}}) {
        selectOnly(i);
        whenFontDialog([colour = QString(colour)](QFontDialog* d) {
            auto* box = d->findChild<QComboBox*>("id1139");
            ASSERT_NE(box, nullptr);
            box->setCurrentIndex(box->findText(colour));
            d->accept();
        });
        trigger(kCmdFormatFont);
    }
    const auto report = folder.root / "colours.kzd";
    ASSERT_EQ(doc->SaveReportFile(report), Outcome::Done);
    runToFile(folder.root.path(), report, "0\nRI_WPTR=K&Z PDF Export", "colours.pdf");
    const std::string svg = (folder.root / "colours.svg").string();
    commandOutput("pdftocairo -svg '" + (folder.root / "colours.pdf").string() + "' '" + svg + "'");
    // Each glyph is a filled group: red ones (the total's text), blue ones
    // (the twelve customers), the rest black.
    std::map<std::string, int> fills;
    const std::string drawn = test::readFile(svg);
    const std::regex fill(R"re(<g style="fill:(rgb\([0-9.%,]+\)))re");
    for (auto it = std::sregex_iterator(drawn.begin(), drawn.end(), fill); it != std::sregex_iterator(); ++it)
        ++fills[(*it)[1].str()];
    EXPECT_GE(fills["rgb(100%,0%,0%)"], 1);
    EXPECT_GE(fills["rgb(0%,0%,100%)"], 12);
    EXPECT_GE(fills["rgb(0%,0%,0%)"], 12);
}

}  // namespace
}  // namespace kz
