// The chart sheet and the chart defaults sheet.
#include "dialogs/chart/chart_sheet_dialog.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "chart/chart_check.h"
#include "dialogs/chart/chart_page_widgets.h"
#include "dialogs/chart/chart_record_edit.h"
#include "platform/dialogs/message_sink.h"
#include "platform/fonts/font_provider.h"
#include "platform/gdi/qt_font_provider.h"
#include "platform/ui/color_list.h"
#include "platform/ui/text.h"

namespace kz::chartsheet {

namespace {

// Runs two modal sheets over a ChartSheetModel: one edits a chart, the other the default face and
// palette. makeFrame supplies the tabs and buttons, and the page widgets supply activate and leave
// callbacks. On a tab change the old page is left before the new one is activated, and leaving the
// Type page rebuilds the tabs after it. On OK the pages are left first, so that the settings are
// complete before they are checked or read. The handlers capture locals by reference, which holds
// because exec returns before those locals go.
constexpr int kChartSheetHelp = 937;
constexpr int kChartDefaultsHelp = 953;

// The sheet's frame: the tabs over OK, Cancel and Help.
struct SheetFrame {
    // The sheet owns these through Qt's parent chain, so the pointers are good only while it
    // lives.
    QTabWidget* tabs = nullptr;
    QPushButton* ok = nullptr;
    QDialogButtonBox* buttons = nullptr;
};

// Only Cancel is connected here. OK and Help are left to the callers, which must store their pages
// before accepting and have different help topics.
SheetFrame makeFrame(QDialog& sheet, const char* name, const char* caption) {
    SheetFrame f;
    sheet.setObjectName(name);
    sheet.setWindowTitle(caption);
    auto* layout = new QVBoxLayout(&sheet);
    f.tabs = new QTabWidget(&sheet);
    f.tabs->setUsesScrollButtons(true);  // one scrolling row of tabs
    layout->addWidget(f.tabs);
    f.buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, &sheet);
    layout->addWidget(f.buttons);
    f.ok = f.buttons->button(QDialogButtonBox::Ok);
    f.ok->setDefault(true);
    QObject::connect(f.buttons, &QDialogButtonBox::rejected, &sheet, &QDialog::reject);
    return f;
}

}  // namespace

std::vector<std::string> chartFaceNames() {
    // The report's font table, not the bare families: a face a report names
    // that this machine draws with a metric-compatible stand-in ("Arial")
    // is listed under its own name, so a chart stored with it shows it.
    std::vector<std::string> faces;
    for (const fonts::FontFamily& f : gdi::installedFamilies()) {
        // The line-draw face holds code page 437 bytes, not chart text.
        if (!f.trueType || f.charset == fonts::kOemCharset) continue;
        // Symbol fonts draw signs in place of letters. The test uses drawFamily, the family that
        // really draws, because the face may be a name Qt does not have.
        if (QFontDatabase::writingSystems(QString::fromStdString(f.drawFamily)).contains(QFontDatabase::Symbol))
            continue;
        faces.push_back(f.face);
    }
    // std::unique drops only neighbouring duplicates, so the sort must come first.
    std::sort(faces.begin(), faces.end());
    faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
    return faces;
}

bool runChartSheet(QWidget* owner, ChartSheetModel& model, chart::ChartReportServices& report) {
    QDialog sheet(owner);
    SheetFrame f = makeFrame(sheet, "ChartSheet", "Chart");
    std::vector<ChartPageWidget> pages;
    ChartSheetHooks hooks;
    hooks.model = &model;
    hooks.canConfirm = [ok = f.ok](bool can) { ok->setEnabled(can); };
    // The page whose leave is still due. currentChanged reports only the new index, so the old one
    // has to be remembered here.
    int current = 0;
    hooks.changed = [&] {
        if (current >= 0 && current < static_cast<int>(pages.size()))
            drawPreview(pages[static_cast<std::size_t>(current)].widget.get(), model);
    };
    auto addPages = [&](std::size_t from) {
        // Adding and removing tabs makes the tab widget emit currentChanged, which would run the
        // handler below in the middle of a rebuild.
        const QSignalBlocker block(f.tabs);
        while (f.tabs->count() > static_cast<int>(from)) f.tabs->removeTab(f.tabs->count() - 1);
        pages.resize(std::min(pages.size(), from));
        // A page without a widget gets neither a tab nor an entry, so tabs and pages share one
        // index, which may differ from the index in model.pages().
        for (std::size_t i = from; i < model.pages().size(); ++i) {
            ChartPageWidget p = makeChartPage(model.pages()[i], hooks);
            if (!p.widget) continue;
            const QString caption = p.widget->windowTitle();
            f.tabs->addTab(p.widget.get(), caption);
            pages.push_back(std::move(p));
        }
    };
    addPages(0);
    if (pages.empty()) return false;
    f.ok->setEnabled(model.canConfirm());
    // The tab handler is not connected yet, so the first page has to be activated by hand.
    pages.front().activate();
    QObject::connect(f.tabs, &QTabWidget::currentChanged, &sheet, [&](int index) {
        if (index == current || current < 0 || current >= static_cast<int>(pages.size())) return;
        pages[static_cast<std::size_t>(current)].leave();
        // Leaving the Type page makes the style and data pages follow it;
        // the widgets removed are deleted once the tab change is over.
        if (pages[static_cast<std::size_t>(current)].kind == ChartPage::Type) {
            // Must come before addPages, which builds its tabs from the model's page list.
            model.leaveTypePage();
            std::vector<ChartPageWidget> old;
            // Moved out before addPages shrinks the vector, which would otherwise destroy the
            // widgets at once, inside the tab widget's own signal.
            for (std::size_t i = 1; i < pages.size(); ++i) old.push_back(std::move(pages[i]));
            addPages(1);
            for (ChartPageWidget& p : old) p.widget.release()->deleteLater();
            // The new list may be shorter: with five tabs, a wanted index of 5 becomes 4.
            index = std::min(index, f.tabs->count() - 1);
            const QSignalBlocker block(f.tabs);
            f.tabs->setCurrentIndex(index);
        }
        // Set before activate, so that a redraw asked for through hooks.changed goes to the new
        // page.
        current = index;
        if (current >= 0 && current < static_cast<int>(pages.size()))
            pages[static_cast<std::size_t>(current)].activate();
    });
    QObject::connect(f.buttons, &QDialogButtonBox::accepted, &sheet, [&] {
        // Every page's controls into the settings, the page on top last.
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (static_cast<int>(i) != current) pages[i].leave();
        pages[static_cast<std::size_t>(current)].leave();
        // The check needs the settings stored by the leave calls above. A result that does not end
        // the sheet shows its message and leaves the sheet open for correction.
        const chart::ChartCheck code = model.check(report);
        if (ChartSheetModel::ends(code)) {
            sheet.accept();
            return;
        }
        showMessage(kMsgError, chart::chartRefusalMessage(code, model.settings.chartTitle));
    });
    QObject::connect(f.buttons, &QDialogButtonBox::helpRequested, &sheet,
                     [&] { ui::showDialogHelp(&sheet, kChartSheetHelp); });
    const bool ok = sheet.exec() == QDialog::Accepted;
    // The tabs own the widgets from here.
    for (ChartPageWidget& p : pages) (void)p.widget.release();
    return ok;
}

// The model works on a throwaway chart entry; only the base face and palette are read back from
// it. Cancel, or a template that does not load, returns false with defaults untouched.
bool runChartDefaultsSheet(QWidget* owner, ChartDefaults& defaults) {
    chart::ChartEntry sample;
    ChartSheetSetup setup;
    setup.defaultFace = defaults.face.empty() ? "Arial" : defaults.face;
    setup.defaultPalette = defaults.palette;
    setup.faces = chartFaceNames();
    ChartSheetModel model(sample, true, setup);
    // Every element starts in the default face, which the page shows.
    model.settings.titleFont = model.settings.axisFont = model.settings.labelFont = model.settings.legendFont =
        setup.defaultFace;
    QDialog sheet(owner);
    SheetFrame f = makeFrame(sheet, "ChartDefaultsSheet", "Chart Defaults");
    ChartSheetHooks hooks;
    hooks.model = &model;
    ChartPageWidget page = makeDefaultsFontPage(hooks);
    if (!page.widget) return false;
    // Taken while page still owns the dialog; release() below empties page.widget and leaves the
    // dialog to the tabs.
    QWidget* w = page.widget.get();
    // Can be set after the page is built, because the page's handlers hold hooks by reference and
    // call whatever changed is by then.
    hooks.changed = [w, &model] { drawPreview(w, model); };
    f.tabs->addTab(page.widget.release(), w->windowTitle());
    page.activate();
    QObject::connect(f.buttons, &QDialogButtonBox::accepted, &sheet, [&] {
        page.leave();
        sheet.accept();
    });
    QObject::connect(f.buttons, &QDialogButtonBox::helpRequested, &sheet,
                     [&] { ui::showDialogHelp(&sheet, kChartDefaultsHelp); });
    if (sheet.exec() != QDialog::Accepted) return false;
    // Keeps at most the first 31 bytes of the face name; a shorter or empty name passes unchanged.
    defaults.face = model.settings.baseFont.substr(0, 31);
    defaults.palette = model.settings.palette;
    return true;
}

}  // namespace kz::chartsheet
