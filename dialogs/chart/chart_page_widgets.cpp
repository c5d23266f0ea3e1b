// The chart sheet's pages: templates filled from the model, changes handed back.
#include "dialogs/chart/chart_page_widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPixmap>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <memory>

#include "dialogs/chart/chart_data_page.h"
#include "dialogs/chart/chart_page_models.h"
#include "dialogs/formats/format_pages.h"
#include "platform/gdi/chart_painter.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::chartsheet {

using chart::CChartData;

namespace {

// Builds the pages of the chart sheet and wires them to the sheet's model. makeChartPage loads a
// template, lets one build function fill the controls and connect their handlers, then wraps the
// activate and leave callbacks the sheet runs on tab changes and on OK. Handlers write to the
// model's settings, and where the preview should follow at once they call the changed hook. The
// Options page works on a shared copy that its leave callback stores. The handlers hold the hooks
// and the settings by reference, so both must outlive the page widgets. The lookup helper here
// yields null for a missing control or one of another class, which its users test for.
template <typename T>
T* item(QWidget* page, int id) {
    return qobject_cast<T*>(ui::dialogItem(page, id));
}

// A missing button is skipped. Blocking the signals keeps a fill from the model from being
// reported as a toggle.
void setChecked(QAbstractButton* b, bool on) {
    if (!b) return;
    const QSignalBlocker block(b);
    b->setChecked(on);
}

// Checks the radio button at index among ids (none for -1).
void checkRadio(QWidget* page, std::initializer_list<int> ids, int index) {
    int i = 0;
    for (int id : ids) {
        if (auto* b = item<QRadioButton>(page, id)) {
            const QSignalBlocker block(b);
            // Qt refuses to uncheck the checked button of an auto-exclusive group, so an index of
            // -1 could not clear the group without switching this off for the moment.
            b->setAutoExclusive(false);
            b->setChecked(i == index);
            b->setAutoExclusive(true);
        }
        // Counted even when the control is missing, so that later ids keep their index: without
        // 1091 in {1090, 1091, 1107}, button 1107 is still 2.
        ++i;
    }
}

// Calls react(index) when the radio button at index among ids is clicked.
template <typename F>
void onRadios(QWidget* page, std::initializer_list<int> ids, F react) {
    int i = 0;
    for (int id : ids) {
        // The page is the connection's context object, so the handler goes when the page is
        // deleted. The index is captured by value, since i moves on with the loop.
        if (auto* b = item<QAbstractButton>(page, id))
            QObject::connect(b, &QAbstractButton::clicked, page, [react, i] { react(i); });
        ++i;
    }
}

// Qt emits clicked for the user's clicks but not for setChecked, so filling a page never runs
// these handlers. The signal's checked argument is dropped; handlers read the boxes themselves.
template <typename F>
void onClick(QWidget* page, int id, F react) {
    if (auto* b = item<QAbstractButton>(page, id)) QObject::connect(b, &QAbstractButton::clicked, page, react);
}

// A missing control reads as unchecked, so a handler that stores its boxes through this writes 0
// for it.
bool isChecked(QWidget* page, int id) {
    auto* b = item<QAbstractButton>(page, id);
    return b && b->isChecked();
}

// Needs no activate or leave step of its own: the page is filled once here and every click goes
// straight into the settings.
void buildType(ChartPageWidget& p, ChartSheetHooks& h) {
    QWidget* w = p.widget.get();
    CChartData& s = h.model->settings;
    auto show = [w, &s] {
        checkRadio(w, {1024, 1025, 1026, 1027, 1028, 1029, 1030}, s.typeIndex);
        setChecked(item<QAbstractButton>(w, 1014), s.threeD != 0);
        setChecked(item<QAbstractButton>(w, 1059), s.verticalGrid != 0);
        setChecked(item<QAbstractButton>(w, 1058), s.horizontalGrid != 0);
        // The grid lines do not apply to pies; the boxes keep their states.
        if (auto* g = w->findChild<QGroupBox*>("gridLines")) g->setEnabled(gridLinesApply(s));
    };
    show();
    // The choice is stored first, because show reads typeIndex back to set the buttons and to
    // enable or grey the grid-line group. The preview is asked for last, when the type code is
    // settled.
    onRadios(w, {1024, 1025, 1026, 1027, 1028, 1029, 1030}, [&h, &s, show](int i) {
        chooseTypeButton(s, i);
        s.modified = 1;
        show();
        h.changed();
    });
    // One handler serves the three boxes and reads them all, whichever was clicked. followThreeD
    // must come after threeD is stored, since it derives the type code from that field.
    auto boxes = [w, &h, &s] {
        s.threeD = isChecked(w, 1014) ? 1 : 0;
        s.verticalGrid = isChecked(w, 1059) ? 1 : 0;
        s.horizontalGrid = isChecked(w, 1058) ? 1 : 0;
        followThreeD(s);
        s.modified = 1;
        h.changed();
    };
    for (int id : {1014, 1059, 1058}) onClick(w, id, boxes);
}

// Nothing is filled at build time. Each activation writes the style of the remembered button
// position over chartStyle, so a default style set by the Type page gives way once this page is
// shown. Only a click marks the settings modified.
void buildBarStyle(ChartPageWidget& p, ChartSheetHooks& h) {
    QWidget* w = p.widget.get();
    ChartSheetModel& m = *h.model;
    auto show = [w, &m] {
        // The page's exchange sets the style from its button either way.
        m.settings.chartStyle = barStyleOfPosition(m.barStylePosition);
        // An out-of-range position falls back to the first button, in step with
        // barStyleOfPosition: position 7 gives style 1 and checks 1001, while position 2 gives
        // style 3 and checks 1007.
        checkRadio(w, {1001, 1000, 1007, 1008},
                   m.barStylePosition >= 0 && m.barStylePosition <= 3 ? m.barStylePosition : 0);
        checkRadio(w, {1006, 1005}, m.settings.barOrientation > 0 ? 1 : 0);
    };
    p.activate = show;
    onRadios(w, {1001, 1000, 1007, 1008}, [&h, &m](int i) {
        m.barStylePosition = i;
        m.settings.chartStyle = barStyleOfPosition(i);
        m.settings.modified = 1;
        h.changed();
    });
    // The order of the ids gives the stored value: 1006 stores 0 and 1005 stores 1.
    onRadios(w, {1006, 1005}, [&h, &m](int i) {
        m.settings.barOrientation = i;
        m.settings.modified = 1;
        h.changed();
    });
}

// The four settings are the source and styleFlags is derived from them in show, on activation and
// after each click. A handler that changes one of them must therefore store it before calling
// show.
void buildPieStyle(ChartPageWidget& p, ChartSheetHooks& h) {
    QWidget* w = p.widget.get();
    CChartData& s = h.model->settings;
    auto show = [w, &s] {
        setChecked(item<QAbstractButton>(w, 1108), s.pieLabelsOff != 0);
        setChecked(item<QAbstractButton>(w, 1109), s.pieConnectingLines != 0);
        setChecked(item<QAbstractButton>(w, 1111), s.pieColoredAsSlices != 0);
        setChecked(item<QAbstractButton>(w, 1112), s.piePercentValues != 0);
        // With the labels off the other three boxes are greyed but keep their checks, and
        // pieStyleFlags still takes their bits.
        for (int id : {1109, 1111, 1112})
            if (auto* b = item<QWidget>(w, id)) b->setEnabled(!s.pieLabelsOff);
        s.styleFlags = pieStyleFlags(s);
    };
    p.activate = show;
    auto boxes = [w, &h, &s, show] {
        s.pieLabelsOff = isChecked(w, 1108) ? 1 : 0;
        s.pieConnectingLines = isChecked(w, 1109) ? 1 : 0;
        s.pieColoredAsSlices = isChecked(w, 1111) ? 1 : 0;
        s.piePercentValues = isChecked(w, 1112) ? 1 : 0;
        s.modified = 1;
        show();
        h.changed();
    };
    for (int id : {1108, 1109, 1111, 1112}) onClick(w, id, boxes);
}

void buildAreaStyle(ChartPageWidget& p, ChartSheetHooks& h) {
    QWidget* w = p.widget.get();
    ChartSheetModel& m = *h.model;
    p.activate = [w, &m] {
        const int style = areaStyleOfPosition(m.areaStylePosition);
        // A position without a button yields -1. The style then stays as it is, and checkRadio
        // finds no match and leaves all three buttons clear.
        if (style >= 0) m.settings.chartStyle = style;
        checkRadio(w, {1060, 1061, 1062}, m.areaStylePosition);
    };
    onRadios(w, {1060, 1061, 1062}, [&h, &m](int i) {
        m.areaStylePosition = i;
        m.settings.chartStyle = areaStyleOfPosition(i);
        m.settings.modified = 1;
        h.changed();
    });
}

// The titles are filled once, at build time, and stored at every keystroke. The buttons and boxes
// are filled again on each activation, together with the controls that depend on the 3-D setting.
void buildText(ChartPageWidget& p, ChartSheetHooks& h) {
    QWidget* w = p.widget.get();
    CChartData& s = h.model->settings;
    struct Edit {
        int id, limit;
        // A pointer to member lets one loop bind each edit to its own string in the settings.
        std::string CChartData::*text;
    };
    static constexpr Edit kEdits[] = {{1042, kChartTitleLimit, &CChartData::chartTitle},
                                      {1045, kAxisTitleLimit, &CChartData::categoryTitle},
                                      {1046, kAxisTitleLimit, &CChartData::valueTitle},
                                      {1049, kAxisTitleLimit, &CChartData::depthTitle}};
    for (const Edit& e : kEdits)
        if (auto* edit = item<QLineEdit>(w, e.id)) {
            edit->setMaxLength(e.limit);
            edit->setText(ui::toQt(s.*e.text));
            // textEdited is emitted for the user's typing and not for setText, so the fill above
            // does not mark the settings modified. The member pointer is copied into the handler.
            QObject::connect(edit, &QLineEdit::textEdited, w, [&s, text = e.text](const QString& t) {
                s.*text = ui::fromQt(t);
                s.modified = 1;
            });
            // The preview is drawn again when the edit loses focus or Enter is pressed, not at
            // each keystroke.
            QObject::connect(edit, &QLineEdit::editingFinished, w, [&h] { h.changed(); });
        }
    auto show = [w, &s] {
        checkRadio(w, {1090, 1091, 1107}, directionButton(s.valueTitleDirection));
        setChecked(item<QAbstractButton>(w, 1087), s.legend != 0);
        setChecked(item<QAbstractButton>(w, 1089), s.labelPoints != 0);
    };
    show();
    p.activate = [w, &s, show] {
        show();
        // The 3-D setting belongs to the Type page, so it is looked up on each activation. Greying
        // the depth title's edit, 1049, does not clear its text.
        for (int id : {1048, 1049})
            if (auto* c = item<QWidget>(w, id)) c->setEnabled(s.threeD != 0);
    };
    onRadios(w, {1090, 1091, 1107}, [&h, &s](int i) {
        s.valueTitleDirection = directionOfButton(i);
        s.modified = 1;
        h.changed();
    });
    auto boxes = [w, &h, &s] {
        s.legend = isChecked(w, 1087) ? 1 : 0;
        s.labelPoints = isChecked(w, 1089) ? 1 : 0;
        s.modified = 1;
        h.changed();
    };
    for (int id : {1087, 1089}) onClick(w, id, boxes);
}

// Edits and buttons change a working copy of the options, and only leave writes it into the
// settings. The preview is therefore not asked to redraw from here. The handlers share ownership
// of the copy, which lives as long as one of them does.
void buildOptions(ChartPageWidget& p, ChartSheetHooks& h) {
    QWidget* w = p.widget.get();
    CChartData& s = h.model->settings;
    const char decimal = h.model->setup().decimal;
    auto page = std::make_shared<OptionsPage>(OptionsPage::of(s, decimal));
    auto* width = item<QLineEdit>(w, 206);
    auto* height = item<QLineEdit>(w, 208);
    auto* minimum = item<QLineEdit>(w, 1096);
    auto* maximum = item<QLineEdit>(w, 1099);
    struct NumberEdit {
        QLineEdit* edit;
        std::string* text;
        int limit;
        int spin;  // its up-down control, 0 none
    };
    const NumberEdit edits[] = {{width, &page->widthText, kSizeTextLimit, 207},
                                {height, &page->heightText, kSizeTextLimit, 209},
                                {minimum, &page->minText, kRangeTextLimit, 0},
                                {maximum, &page->maxText, kRangeTextLimit, 0}};
    for (const NumberEdit& n : edits) {
        QLineEdit* edit = n.edit;
        // Points into the shared copy. The handlers below capture page beside it, even where they
        // do not name it otherwise, so that the string stays alive.
        std::string* text = n.text;
        if (!edit) continue;
        edit->setMaxLength(n.limit);
        edit->setText(ui::toQt(*text));
        formats::filterNumberEdit(edit, decimal);
        QObject::connect(edit, &QLineEdit::textEdited, w, [&s, page, text](const QString& t) {
            *text = ui::fromQt(t);
            s.modified = 1;
        });
        if (n.spin)
            formats::connectStepSpin(ui::dialogItem(w, n.spin), [&s, page, edit, text, decimal](int step) {
                *text = stepSizeText(*text, step, decimal);
                // setText raises no textEdited, so the step handler updates the copy and the
                // modified mark itself. Focus and selection let the next keystroke replace the
                // whole number.
                edit->setText(ui::toQt(*text));
                edit->setFocus();
                edit->selectAll();
                s.modified = 1;
            });
    }
    // The range edits also take a sign.
    for (QLineEdit* e : {minimum, maximum})
        if (e)
            e->setValidator(new QRegularExpressionValidator(
                QRegularExpression("-?[0-9]*(" + QRegularExpression::escape(QString(QChar::fromLatin1(decimal))) +
                                   "[0-9]*)?"),
                e));
    // The range controls answer only in mode 1, the second button (1095). Their texts stay in the
    // copy while they are greyed, so switching back brings them up unchanged.
    auto enableRange = [w, page] {
        for (int id : {1096, 1097, 1098, 1099})
            if (auto* c = item<QWidget>(w, id)) c->setEnabled(page->rangeMode == 1);
    };
    // Ids are looked up within one page: 1049 is a radio button here and a line edit on the Text
    // page.
    checkRadio(w, {1049, 1050}, page->anchor);
    checkRadio(w, {1093, 1095}, page->rangeMode);
    p.activate = enableRange;
    onRadios(w, {1049, 1050}, [&s, page](int i) {
        page->anchor = i;
        s.modified = 1;
    });
    onRadios(w, {1093, 1095}, [&s, page, enableRange](int i) {
        page->rangeMode = i;
        enableRange();
        s.modified = 1;
    });
    // The one place where the copy reaches the settings; without it the typed sizes and range
    // would be lost.
    p.leave = [&s, page] { page->storeInto(s); };
}

// FontPage keeps the chosen element and turns choices into settings; the combos exchange bare
// indexes with it. They must therefore be filled in the order of faces(), fontSizeNames() and
// paletteNames(). The flag decides only what leave does with the base face.
void buildFont(ChartPageWidget& p, ChartSheetHooks& h, bool defaultsSheet) {
    QWidget* w = p.widget.get();
    CChartData& s = h.model->settings;
    auto font = std::make_shared<FontPage>(s, h.model->setup().faces);
    auto* names = item<QComboBox>(w, 1100);
    auto* sizes = item<QComboBox>(w, 1125);
    auto* palettes = item<QComboBox>(w, 1102);
    if (names)
        for (const std::string& f : font->faces()) names->addItem(ui::toQt(f));
    // The names and kChartFontSizes run in parallel: entry i of one labels entry i of the other,
    // so the size table must have at least as many entries as there are names.
    if (sizes)
        for (std::size_t i = 0; i < fontSizeNames().size(); ++i)
            sizes->addItem(ui::toQt(fontSizeNames()[i]), chart::kChartFontSizes[i]);
    if (palettes)
        for (const std::string& n : paletteNames()) palettes->addItem(ui::toQt(n));
    auto show = [w, font, names, sizes, palettes, &s] {
        checkRadio(w, {1113, 1114, 1115, 1116}, font->element());
        if (auto* g = item<QGroupBox>(w, 1124)) g->setTitle(elementCaption(font->element()));
        for (auto [combo, at] : {std::pair{names, font->nameChoice()}, std::pair{sizes, font->sizeChoice()},
                                 std::pair{palettes, s.palette}})
            if (combo) {
                // The handlers below listen to activated, which Qt emits for the user's choice
                // alone; the blocker holds back the index-change signals as well.
                const QSignalBlocker block(combo);
                combo->setCurrentIndex(at);
            }
    };
    show();
    // Another element has its own face and size, so show must run after chooseElement to move the
    // combos and the group's caption to it.
    onRadios(w, {1113, 1114, 1115, 1116}, [&h, font, show](int i) {
        font->chooseElement(i);
        show();
        h.changed();
    });
    if (names)
        QObject::connect(names, &QComboBox::activated, w, [&h, font](int i) {
            font->chooseName(i);
            h.changed();
        });
    if (sizes)
        QObject::connect(sizes, &QComboBox::activated, w, [&h, font](int i) {
            font->chooseSize(i);
            h.changed();
        });
    if (palettes)
        QObject::connect(palettes, &QComboBox::activated, w, [&h, font](int i) {
            font->choosePalette(i);
            h.changed();
        });
    // The chart sheet's element faces stand on their own (an empty base
    // face); the defaults sheet keeps the face chosen as the base face.
    p.leave = [&s, font, defaultsSheet] {
        if (!defaultsSheet) {
            s.baseFont.clear();
        } else if (!font->shownFace().empty()) {
            // Reached only when a face is shown; otherwise the base face stays as it was.
            s.baseFont = font->shownFace();
        }
    };
}

}  // namespace

// The dialog is loaded without a parent and belongs to the returned struct until the caller hands
// it on. If the template fails to load, the callbacks stay the empty defaults and the caller must
// test widget.
ChartPageWidget makeChartPage(ChartPage kind, ChartSheetHooks& h) {
    ChartPageWidget p;
    p.kind = kind;
    p.widget = ui::loadDialogTemplate(pageTemplate(kind), nullptr);
    if (!p.widget) return p;
    ui::makeSheetPage(p.widget.get());
    switch (kind) {
    case ChartPage::Type: buildType(p, h); break;
    case ChartPage::BarStyle: buildBarStyle(p, h); break;
    case ChartPage::PieStyle: buildPieStyle(p, h); break;
    case ChartPage::AreaStyle: buildAreaStyle(p, h); break;
    case ChartPage::Data: buildDataPage(p, h); break;
    case ChartPage::ScatterData:
    case ChartPage::OhlcData:
    case ChartPage::BubbleData: buildSingleFieldDataPage(p, h); break;
    case ChartPage::Text: buildText(p, h); break;
    case ChartPage::Options: buildOptions(p, h); break;
    case ChartPage::Font: buildFont(p, h, false); break;
    default: break;  // the line, scatter, high-low and bubble styles choose nothing
    }
    // Plain pointers for the callbacks: the struct is moved about by its owner while the dialog
    // stays at its address, so capturing a reference to p would dangle.
    QWidget* w = p.widget.get();
    ChartSheetModel* m = h.model;
    // A page the user never opened stores nothing: what it would read back
    // from its controls (a range cut to two decimals, an emptied base face)
    // is not what the user chose.
    auto shown = std::make_shared<bool>(false);
    // The builder's callback is captured before this one replaces it, and is an empty default
    // where the builder set none. It runs before the preview because it may still change the
    // settings drawn, such as the bar style or the pie flags.
    p.activate = [w, m, shown, inner = p.activate] {
        *shown = true;
        inner();
        drawPreview(w, *m);
    };
    // The mark is never reset, so a page opened once stores its controls at each later leave,
    // including the round over all pages on OK.
    p.leave = [shown, inner = p.leave] {
        if (*shown) inner();
    };
    return p;
}

// Here leave is used as buildFont set it, without the test for a page shown, so the caller is
// expected to activate the page before leaving it.
ChartPageWidget makeDefaultsFontPage(ChartSheetHooks& h) {
    ChartPageWidget p;
    p.kind = ChartPage::Font;
    p.widget = ui::loadDialogTemplate(pageTemplate(ChartPage::Font), nullptr);
    if (!p.widget) return p;
    ui::makeSheetPage(p.widget.get());
    buildFont(p, h, true);
    QWidget* w = p.widget.get();
    ChartSheetModel* m = h.model;
    p.activate = [w, m] { drawPreview(w, *m); };
    return p;
}

void drawPreview(QWidget* page, const ChartSheetModel& model) {
    auto* label = item<QLabel>(page, 1047);
    if (!label) return;
    // Before its page is shown the label has no size of its own yet: the
    // picture is made for the least room it gets, so that the label does
    // not centre a wider picture and cut off its axis and legend.
    const int frame = 2 * label->frameWidth();
    const QSize room = label->isVisible() ? label->contentsRect().size() : label->minimumSize() - QSize(frame, frame);
    // The floor holds for a visible label too. With a frame width of 1, frame is 2: a hidden label
    // of minimum size 200 by 150 has room for 198 by 148 and gets a picture of 238 by 198.
    const int w = std::max(room.width(), 240 - frame), h = std::max(room.height(), 200 - frame);
    QPixmap pixmap(w, h);
    pixmap.fill(Qt::white);
    {
        // The inner block ends the painter before the pixmap is handed to the label, as a pixmap
        // should not be copied while it is being painted on.
        QPainter painter(&pixmap);
        painter.drawPicture(0, 0, gdi::chartPicture(model.preview(), w, h));
    }
    label->setPixmap(pixmap);
}

}  // namespace kz::chartsheet
