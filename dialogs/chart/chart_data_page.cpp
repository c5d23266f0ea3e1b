// The chart sheet's data pages.
#include "dialogs/chart/chart_data_page.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QIcon>
#include <QListWidget>
#include <QMouseEvent>
#include <memory>

#include "dialogs/chart/series_picker.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::chartsheet {

using chart::CChartData;

namespace {

// Connects the controls of an already built page to the chart settings. On the series page a
// SeriesPicker shared by the handlers is the working state: a handler passes the user's action to
// it, then show() redraws lists, combos and buttons from it, and changed() also tells the sheet.
// The single-field pages have no picker; they keep one FieldCombo per control and copy the chosen
// fields into the settings when the page is left. Handlers hold the settings and hooks by
// reference, so both must outlive the page's widgets. A control the page lacks comes back as null
// and is skipped.
template <typename T>
T* item(QWidget* page, int id) {
    return qobject_cast<T*>(ui::dialogItem(page, id));
}

// Makes the box show the lines and current choice of c. The box is refilled only when a line
// differs in field or text, so an ordinary choice just moves the index; a current of -1 leaves
// nothing chosen.
void fillCombo(QComboBox* combo, const FieldCombo& c) {
    if (!combo) return;
    const QSignalBlocker block(combo);
    bool same = combo->count() == static_cast<int>(c.lines.size());
    // The equal counts tested first keep i inside c.lines; with unequal counts the loop does not
    // run at all.
    for (int i = 0; same && i < combo->count(); ++i)
        same = combo->itemData(i).toInt() == c.lines[static_cast<std::size_t>(i)].field &&
               combo->itemText(i) == ui::toQt(c.lines[static_cast<std::size_t>(i)].text);
    if (!same) {
        combo->clear();
        for (const ChartFieldLine& l : c.lines) combo->addItem(ui::toQt(l.text), l.field);
    }
    combo->setCurrentIndex(c.current);
}

// The candidate list's lines, the current one kept.
void fillFields(QListWidget* list, const SeriesPicker& picker, int current) {
    if (!list) return;
    // Without the block, clear() and setCurrentRow() would emit currentRowChanged, whose handler
    // calls chooseFieldLine() and could come straight back here.
    const QSignalBlocker block(list);
    list->clear();
    for (const ChartFieldLine& l : picker.fields()) list->addItem(ui::toQt(l.text));
    list->setCurrentRow(current);
}

// The drag of a field line from the Fields list onto either list: pressed,
// moved past the slack, let go over a list of the page.
class FieldDrag : public QObject {
public:
    // The Fields list is the parent and so deletes this object. The filter sits on the viewport
    // because that is the widget of an item view that receives the mouse events.
    FieldDrag(QListWidget* fields, QListWidget* selected, SeriesPicker& picker, std::function<void()> dropped)
        : QObject(fields), fields_(fields), selected_(selected), picker_(picker), dropped_(std::move(dropped)) {
        fields->viewport()->installEventFilter(this);
    }

protected:
    // A press is noted but passed on, so the list still selects the line. The move that starts a
    // drag and the release that ends it are kept from the list, so a drag does not end as a click
    // on a line.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() != Qt::LeftButton) return false;
            press_ = e->position().toPoint();
            // The row is -1 when the press hits no line, and the move case then starts nothing.
            pressed_ = fields_->indexAt(press_).row();
            dragging_ = false;
            return false;
        }
        case QEvent::MouseMove: {
            auto* e = static_cast<QMouseEvent*>(event);
            if (pressed_ < 0 || dragging_ || !(e->buttons() & Qt::LeftButton)) return false;
            const QPoint d = e->position().toPoint() - press_;
            // With a slack of 3, a move by (3, 3) still counts as a click, while (4, 0) goes on to
            // start the drag.
            if (std::abs(d.x()) <= kDragSlack && std::abs(d.y()) <= kDragSlack) return false;
            // No drag starts from a table heading.
            dragging_ = picker_.beginDrag(pressed_);
            // This cursor goes on a stack, so each one set needs one restoreOverrideCursor(). The
            // dragging_ flag keeps the two paired: it stops a second start and gates the release.
            if (dragging_) QApplication::setOverrideCursor(Qt::DragCopyCursor);
            return dragging_;
        }
        case QEvent::MouseButtonRelease: {
            auto* e = static_cast<QMouseEvent*>(event);
            // Remembered because the flag is cleared before the drop runs; a release without a
            // drag goes on to the list as a normal click.
            const bool was = dragging_;
            pressed_ = -1;
            if (!was) return false;
            dragging_ = false;
            QApplication::restoreOverrideCursor();
            if (overList(e->globalPosition().toPoint())) {
                picker_.drop();
                dropped_();
            }
            return true;
        }
        default: return false;
        }
    }

private:
    // True when the point lies on a visible list of the page. The selected list may be null, hence
    // the test of each pointer.
    bool overList(const QPoint& global) const {
        for (QListWidget* l : {fields_, selected_})
            if (l && l->isVisible() && l->rect().contains(l->mapFromGlobal(global))) return true;
        return false;
    }
    QListWidget* fields_;
    QListWidget* selected_;
    // Only a reference, but dropped_ holds a copy of the shared pointer to the same picker and so
    // keeps it alive.
    SeriesPicker& picker_;
    std::function<void()> dropped_;
    QPoint press_;
    int pressed_ = -1;
    bool dragging_ = false;
};

}  // namespace

// Fills the series page once and connects its controls; from then on all redrawing goes through
// show(). The connections use the page widget as context, so they end with it.
void buildDataPage(ChartPageWidget& p, ChartSheetHooks& h) {
    QWidget* w = p.widget.get();
    CChartData& s = h.model->settings;
    const ChartSheetSetup& setup = h.model->setup();
    // Shared because the handlers outlive this function; each lambda that needs the picker holds
    // its own copy of the pointer.
    auto picker = std::make_shared<SeriesPicker>(s, setup.seriesLines, setup.labelLines, setup.numberLines);
    auto* fields = item<QListWidget>(w, 1052);
    auto* selected = item<QListWidget>(w, 1051);
    auto* label = item<QComboBox>(w, 1065);
    auto* sort = item<QComboBox>(w, 1069);
    auto* subValue = item<QComboBox>(w, 1073);
    auto* subLabel = item<QComboBox>(w, 1075);
    auto* subSort = item<QComboBox>(w, 1077);
    fillFields(fields, *picker, -1);
    // Ties a check box to the int flag in the settings that it shows and sets.
    struct Box {
        int id;
        int CChartData::*flag;
    };
    // Static, so the lambdas below can use the table without capturing it.
    static constexpr Box kBoxes[] = {{1071, &CChartData::sortAscending},
                                     {1085, &CChartData::combineDuplicates},
                                     {1078, &CChartData::subSortAscending},
                                     {1084, &CChartData::subCombineDuplicates}};
    // Redraws everything but the Fields list from the picker, and the check boxes straight from
    // the settings. It only reads, so it can be called at any time.
    auto show = [=, &h, &s] {
        if (selected) {
            // The row handler of this list calls show() itself. Unblocked, the clear() here would
            // report row -1, the picker would lose its selected line and show() would be entered
            // again.
            const QSignalBlocker block(selected);
            selected->clear();
            for (const ChartFieldLine& l : picker->selected()) selected->addItem(ui::toQt(l.text));
            selected->setCurrentRow(picker->selectedLine());
        }
        fillCombo(label, picker->label);
        fillCombo(sort, picker->sort);
        fillCombo(subValue, picker->subValue);
        fillCombo(subLabel, picker->subLabel);
        fillCombo(subSort, picker->subSort);
        for (const Box& b : kBoxes)
            if (auto* c = item<QAbstractButton>(w, b.id)) {
                const QSignalBlocker block(c);
                c->setChecked(s.*b.flag != 0);
            }
        if (auto* b = item<QWidget>(w, 1080)) b->setEnabled(picker->canRemove());
        if (auto* b = item<QWidget>(w, 1066)) b->setEnabled(picker->canMoveUp());
        if (auto* b = item<QWidget>(w, 1081)) b->setEnabled(picker->canMoveDown());
        h.canConfirm(picker->canConfirm());
    };
    // The first fill calls show() and not changed(), since opening the page is no change to
    // report.
    show();
    auto changed = [show, &h] {
        show();
        h.changed();
    };
    // Shared by double-click and the Add button. A line the picker refuses gives a beep and leaves
    // the page as it was.
    auto add = [picker, changed](int row) {
        if (!picker->add(row)) {
            QApplication::beep();
            return;
        }
        changed();
    };
    if (fields) {
        QObject::connect(fields, &QListWidget::itemDoubleClicked, w,
                         [fields, add](QListWidgetItem* i) { add(fields->row(i)); });
        // A table heading chosen folds its table's fields away under it,
        // or brings them back: by the keys when it becomes the current line,
        // by the mouse when it is clicked (also when it already is).
        QObject::connect(fields, &QListWidget::currentRowChanged, w, [fields, picker](int row) {
            // A mouse press makes the line current while the button is still down. Folding here as
            // well would toggle the table now and again at itemClicked, leaving it as it was.
            if (QApplication::mouseButtons() & Qt::LeftButton) return;
            if (picker->chooseFieldLine(row)) fillFields(fields, *picker, row);
        });
        QObject::connect(fields, &QListWidget::itemClicked, w, [fields, picker](QListWidgetItem* i) {
            const int row = fields->row(i);
            if (picker->chooseFieldLine(row)) fillFields(fields, *picker, row);
        });
        new FieldDrag(fields, selected, *picker, changed);
    }
    if (auto* b = item<QAbstractButton>(w, 1079))
        QObject::connect(b, &QAbstractButton::clicked, w, [fields, add] {
            if (fields && fields->currentRow() >= 0) add(fields->currentRow());
        });
    if (selected) {
        // The redraw after the selection brings the Remove, Up and Down buttons in line with the
        // new row.
        QObject::connect(selected, &QListWidget::currentRowChanged, w, [picker, show](int row) {
            picker->selectLine(row);
            show();
        });
        QObject::connect(selected, &QListWidget::itemDoubleClicked, w, [picker, changed] {
            picker->removeSelected();
            changed();
        });
    }
    // Connects a button's click to a reaction, or does nothing when the page has no such button.
    auto button = [w](int id, auto react) {
        if (auto* b = item<QAbstractButton>(w, id)) QObject::connect(b, &QAbstractButton::clicked, w, react);
    };
    button(1080, [picker, changed, fields] {
        if (picker->selectedLine() < 0) return;
        picker->removeSelected();
        changed();
        // When the removal leaves too little to confirm, the focus goes to the list from which a
        // field can be added.
        if (!picker->canConfirm() && fields) fields->setFocus();
    });
    // Up and Down show their arrows; without the pictures they keep their texts.
    for (auto [id, name] : {std::pair{1066, "up"}, std::pair{1081, "down"}}) {
        const QString path = QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name));
        auto* b = item<QAbstractButton>(w, id);
        if (!b || !QFile::exists(path)) continue;
        // The text is saved as tool tip and accessible name before it is cleared below; the other
        // way round both would be empty.
        b->setToolTip(b->text());
        b->setAccessibleName(b->text());
        b->setIcon(QIcon(path));
        b->setIconSize(QSize(16, 16));
        b->setText(QString());
    }
    button(1066, [picker, changed] {
        picker->moveUp();
        changed();
    });
    button(1081, [picker, changed] {
        picker->moveDown();
        changed();
    });
    button(1088, [picker, changed] {
        picker->clearSubCategory();
        changed();
    });
    for (const Box& b : kBoxes)
        button(b.id, [w, &s, b] {
            // The click has already switched the box, so isChecked() is the new state. It goes
            // directly into the settings, not through the picker, and b is captured by value
            // because the loop's reference ends with the loop.
            auto* c = item<QAbstractButton>(w, b.id);
            s.*b.flag = c && c->isChecked() ? 1 : 0;
            s.modified = 1;
        });
    // Uses activated, which comes only from the user's choice, so the setCurrentIndex() calls in
    // fillCombo() do not lead back here.
    auto combo = [w, changed](QComboBox* c, void (SeriesPicker::*choose)(int), std::shared_ptr<SeriesPicker> sp) {
        if (!c) return;
        QObject::connect(c, &QComboBox::activated, w, [sp, choose, changed](int row) {
            ((*sp).*choose)(row);
            changed();
        });
    };
    combo(label, &SeriesPicker::chooseLabel, picker);
    combo(sort, &SeriesPicker::chooseSort, picker);
    combo(subValue, &SeriesPicker::chooseSubValue, picker);
    combo(subLabel, &SeriesPicker::chooseSubLabel, picker);
    combo(subSort, &SeriesPicker::chooseSubSort, picker);
    p.activate = [show] { show(); };
    p.leave = [picker] { picker->leave(); };
}

// Fills one combo per field the chart type needs. Choices stay in the shared combos vector until
// p.leave copies them out, so the settings hold the earlier fields while the page is open.
void buildSingleFieldDataPage(ChartPageWidget& p, ChartSheetHooks& h) {
    QWidget* w = p.widget.get();
    CChartData& s = h.model->settings;
    const ChartSheetSetup& setup = h.model->setup();
    // One control: its item id, the settings member it fills, and whether it offers the number
    // lines or the label lines.
    struct Choice {
        int id;
        int CChartData::*field;
        bool numeric;
    };
    std::vector<Choice> choices;
    switch (p.kind) {
    case ChartPage::ScatterData: choices = {{1105, &CChartData::scatterXField, true}}; break;
    case ChartPage::OhlcData:
        choices = {{1104, &CChartData::openField, true},
                   {1074, &CChartData::highField, true},
                   {1075, &CChartData::lowField, true},
                   {1076, &CChartData::closeField, true},
                   {1077, &CChartData::ohlcLabelField, false}};
        break;
    default:
        choices = {{1104, &CChartData::bubbleXField, true},
                   {1074, &CChartData::bubbleYField, true},
                   {1075, &CChartData::bubbleSizeField, true}};
        break;
    }
    auto combos = std::make_shared<std::vector<std::pair<Choice, FieldCombo>>>();
    for (const Choice& c : choices) {
        FieldCombo f{c.numeric ? setup.numberLines : setup.labelLines, -1, {}};
        // The stored fields are preselected only when a series has been defined; otherwise each
        // combo starts at -1, with nothing chosen.
        if (s.seriesDefined) f.chooseField(s.*c.field);
        combos->emplace_back(c, std::move(f));
        auto& [choice, combo] = combos->back();
        auto* box = item<QComboBox>(w, choice.id);
        fillCombo(box, combo);
        if (!box) continue;
        // The handler keeps an index, not the reference above: a later emplace_back() may move the
        // vector's elements and leave a reference dangling.
        const std::size_t at = combos->size() - 1;
        QObject::connect(box, &QComboBox::activated, w, [combos, at, box, &h, &s](int row) {
            FieldCombo& fc = (*combos)[at].second;
            // Worked out before choose() runs, from the lines the user picked from. A refused row
            // beeps unless it is a heading.
            const bool heading = row >= 0 && row < static_cast<int>(fc.lines.size()) &&
                                 fc.lines[static_cast<std::size_t>(row)].field < 0;
            if (!fc.choose(row) && !heading) QApplication::beep();
            // The box has already moved to the clicked row; this puts it back on fc.current when
            // the choice was not taken.
            fillCombo(box, fc);
            s.modified = 1;
            h.changed();
        });
    }
    p.leave = [combos, &s] {
        // Runs over every entry, also those whose control was not found.
        for (const auto& [choice, combo] : *combos) s.*choice.field = combo.field();
    };
}

}  // namespace kz::chartsheet
