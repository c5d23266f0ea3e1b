// The Query Settings dialog's widgets: the rows are made and placed here,
// what they mean is query_model.h's and filter_text.h's.
#include "dialogs/launcher/query_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <algorithm>
#include <memory>

#include "dialogs/launcher/destination.h"
#include "dialogs/launcher/launcher_form.h"
#include "dialogs/launcher/store_on_ok.h"
#include "dialogs/launcher/query_model.h"

namespace kz::launcher {
namespace {

// The Not box: a double click or the space bar switches it between its
// blank entry and "Not" (a box with no entry stays so); no other key
// changes it.
class NotBoxKeys : public QObject {
public:
    using QObject::QObject;
    // Returning true keeps the event from the combo box, and false lets it through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QComboBox*>(watched);
        if (box == nullptr) return false;
        const auto toggle = [box] {
            // With the two entries at 0 and 1, 1 - index swaps them. An index of -1 is left alone,
            // since 1 - (-1) would ask for entry 2.
            if (box->currentIndex() >= 0) box->setCurrentIndex(1 - box->currentIndex());
        };
        if (event->type() == QEvent::MouseButtonDblClick) {
            toggle();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // These keys go through so that the user can still leave the box and close the dialog
            // from the keyboard.
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Escape || key == Qt::Key_Return ||
                key == Qt::Key_Enter)
                return false;
            if (key == Qt::Key_Space) toggle();
            // Swallowing the other keys stops the combo box from changing its entry on arrows or
            // typed letters.
            return true;
        }
        return false;
    }
};

// The widgets of one row. The four boxes are children of line, so deleting line deletes them too
// and the pointers here own nothing.
struct QueryRow {
    QWidget* line = nullptr;
    QComboBox* field = nullptr;
    QComboBox* negation = nullptr;
    QComboBox* op = nullptr;
    QLineEdit* value = nullptr;
};

// Keeps the rows in display order and places them by hand inside the area, with no layout. The
// scroll bar's value is the 1-based number of the row at the top, while the selection is 0-based
// with -1 for none. The dialog is the parent and so owns this object.
class QueryRows : public QObject {
public:
    QueryRows(QDialog* d, std::vector<std::string> fields, std::vector<std::string> ops)
        : QObject(d), fields_(std::move(fields)), ops_(std::move(ops)) {
        area_ = control<QWidget>(d, "picUserQuery");
        scroll_ = control<QScrollBar>(d, "vscQueryLines");
        marker_ = control<QLabel>(d, "lblSelectedRow");
        remove_ = control<QPushButton>(d, "cmdRemoveQuery");
        notKeys_ = new NotBoxKeys(this);
        // An unshown combo box gives the height the current style wants; two pixels more leave a
        // gap between rows.
        QComboBox probe;
        rowHeight_ = probe.sizeHint().height() + 2;
        // Room for three and a half rows: 84 pixels at a row height of 24.
        area_->setMinimumHeight(rowHeight_ * 7 / 2);
        area_->setMinimumWidth(520);
        area_->installEventFilter(this);
        scroll_->setMinimum(1);
        scroll_->setMaximum(1);
        scroll_->setEnabled(false);
        marker_->setText(QString(QChar(0x25B6)));
        marker_->setStyleSheet(QStringLiteral("color: blue"));
        marker_->setFixedWidth(rowHeight_ / 2 + 4);
        connect(scroll_, &QScrollBar::valueChanged, this, [this] { position(); });
        // Focus entering a box selects its row. Focus going elsewhere changes nothing, so pressing
        // Remove still finds the row the user was in.
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            for (std::size_t i = 0; i < rows_.size(); ++i)
                if (now != nullptr && rows_[i].line->isAncestorOf(now)) select(static_cast<int>(i));
        });
        select(-1);
    }

    int count() const { return static_cast<int>(rows_.size()); }
    const QueryRow& row(int i) const { return rows_[static_cast<std::size_t>(i)]; }

    // AddQueryLine.
    QueryRow& add() {
        QueryRow r;
        // Object names count from 1. Removal deletes the last row's widgets, so count + 1 is not a
        // name still in use.
        const int n = count() + 1;
        r.line = new QWidget(area_);
        r.line->setObjectName(QStringLiteral("queryRow%1").arg(n));
        auto* layout = new QHBoxLayout(r.line);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(2);
        r.field = new QComboBox(r.line);
        r.field->setObjectName(QStringLiteral("cboFieldList%1").arg(n));
        for (const std::string& f : fields_) r.field->addItem(qt(f));
        // Adding the first item to an empty combo box selects it. Going back to -1 makes a new row
        // start with no field chosen; the same holds for the Not and operator boxes below.
        r.field->setCurrentIndex(-1);
        r.negation = new QComboBox(r.line);
        r.negation->setObjectName(QStringLiteral("cboNot%1").arg(n));
        // The order matters: NotBoxKeys switches between entries 0 and 1, and loading a negated
        // row picks entry 1.
        r.negation->addItems({QString(), QStringLiteral("Not")});
        r.negation->setCurrentIndex(-1);
        r.negation->installEventFilter(notKeys_);
        r.op = new QComboBox(r.line);
        r.op->setObjectName(QStringLiteral("cboOperators%1").arg(n));
        for (const std::string& o : ops_) r.op->addItem(qt(o));
        r.op->setCurrentIndex(-1);
        r.value = new QLineEdit(r.line);
        r.value->setObjectName(QStringLiteral("txtQueryValue%1").arg(n));
        layout->addWidget(r.field, 40);
        layout->addWidget(r.negation, 10);
        layout->addWidget(r.op, 13);
        layout->addWidget(r.value, 37);
        // An IsNull row hides its value box but keeps its room, so that the
        // row's lists stand in line with those of the other rows.
        QSizePolicy valuePolicy = r.value->sizePolicy();
        valuePolicy.setRetainSizeWhenHidden(true);
        r.value->setSizePolicy(valuePolicy);
        QComboBox* op = r.op;
        QLineEdit* value = r.value;
        // The handler follows the operator however it changes, whether by the user, by loading, or
        // when a removal moves rows up.
        connect(op, &QComboBox::currentIndexChanged, this,
                [op, value] { value->setVisible(op->currentText() != QStringLiteral("IsNull")); });
        // This must come before the push, while back() is still the row above.
        if (!rows_.empty()) QWidget::setTabOrder(rows_.back().value, r.field);
        rows_.push_back(r);
        // The new row is counted already. With an area of 84 and rows of 24, three rows give
        // maximum 1 and no scrolling; a fourth gives 4 + 1 - 3 = 2, and value 2 puts it at y = 48,
        // wholly in view.
        const QueryScroll s = scrollAfterAdd(count(), std::max(area_->height(), area_->minimumHeight()), rowHeight_);
        // The maximum goes first because a scroll bar cuts its value to the range it has at that
        // moment.
        scroll_->setMaximum(s.maximum);
        scroll_->setEnabled(s.enabled);
        scroll_->setValue(s.value);
        r.line->show();
        // Needed even after setValue, which sends no signal when the value stays the same.
        position();
        // The reference holds only until the next add or removal, since the vector may move its
        // rows.
        return rows_.back();
    }

    // RemoveQueryLine: the rows below move up one place.
    void removeSelected() {
        if (selected_ < 0) return;
        // Contents move, not widgets. Removing B from A, B, C writes C's entries into the second
        // row and deletes the third, so names and tab order stay without gaps.
        for (std::size_t i = static_cast<std::size_t>(selected_); i + 1 < rows_.size(); ++i) {
            rows_[i].field->setCurrentIndex(rows_[i + 1].field->currentIndex());
            rows_[i].op->setCurrentIndex(rows_[i + 1].op->currentIndex());
            rows_[i].negation->setCurrentIndex(rows_[i + 1].negation->currentIndex());
            rows_[i].value->setText(rows_[i + 1].value->text());
        }
        delete rows_.back().line;
        rows_.pop_back();
        // Clears the marker and disables Remove until a row is picked again.
        select(-1);
    }

    // ClearFilterSelection: every row stays, emptied.
    void clearSelection() {
        for (QueryRow& r : rows_) {
            r.field->setCurrentIndex(-1);
            r.negation->setCurrentIndex(-1);
            // An empty operator is not IsNull, so this also brings back a value box that was
            // hidden.
            r.op->setCurrentIndex(-1);
            r.value->clear();
        }
    }

    // Gives the rows in display order, blank ones included. A Not box without an entry and one on
    // its blank entry both count as not negated.
    std::vector<FilterRow> filterRows() const {
        std::vector<FilterRow> out;
        for (const QueryRow& r : rows_)
            out.push_back({std8(r.field->currentText()), r.negation->currentText() == QStringLiteral("Not"),
                           std8(r.op->currentText()), std8(r.value->text())});
        return out;
    }

    // Takes a 0-based row, or -1 for none. The marker and the Remove button change only here, so
    // they agree with the selection.
    void select(int i) {
        selected_ = i;
        // The marker's column stays while the rows are shown; only its arrow
        // comes and goes, so the form keeps its width as rows are picked.
        marker_->setText(i >= 0 ? QString(QChar(0x25B6)) : QString());
        remove_->setEnabled(i >= 0);
        position();
    }
    int selected() const { return selected_; }

    // PositionQueryLines.
    void position() {
        // Row i stands at (i + 1 - scroll value) row heights. With value 2 and height 24 the first
        // row lies at -24, clipped by the area, and the second at 0.
        for (std::size_t i = 0; i < rows_.size(); ++i)
            rows_[i].line->setGeometry(0, (static_cast<int>(i) + 1 - scroll_->value()) * rowHeight_, area_->width(),
                                       rowHeight_ - 2);
        if (selected_ >= 0) {
            const int top = area_->y() + (selected_ + 1 - scroll_->value()) * rowHeight_;
            marker_->setContentsMargins(0, 0, 0, 0);
            marker_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
            marker_->setIndent(0);
            marker_->setMargin(0);
            marker_->setFixedHeight(area_->height());
            // The label is as tall as the area, and its top margin pushes the arrow down to the
            // row. For the third row at scroll value 1, row height 24 and font height 16, that is
            // 48 + 4 = 52.
            marker_->setContentsMargins(0, top - area_->y() + (rowHeight_ - marker_->fontMetrics().height()) / 2, 0, 0);
        }
    }

    int rowHeight() const { return rowHeight_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // No layout manages the rows, so they take the area's new width only by being placed
        // again.
        if (watched == area_ && event->type() == QEvent::Resize) position();
        if (watched == area_ && event->type() == QEvent::MouseButtonPress) {
            const int y = static_cast<QMouseEvent*>(event)->position().toPoint().y();
            // A press that no box takes, such as one between two boxes, still picks the row at
            // that height.
            for (std::size_t i = 0; i < rows_.size(); ++i) {
                const QRect g = rows_[i].line->geometry();
                if (y >= g.top() && y <= g.top() + g.height()) {
                    select(static_cast<int>(i));
                    break;
                }
            }
        }
        // The area is only watched; its events go on as usual.
        return false;
    }

private:
    QWidget* area_ = nullptr;
    QScrollBar* scroll_ = nullptr;
    QLabel* marker_ = nullptr;
    QPushButton* remove_ = nullptr;
    NotBoxKeys* notKeys_ = nullptr;
    std::vector<std::string> fields_, ops_;
    // In display order; index 0 is the top row when nothing is scrolled.
    std::vector<QueryRow> rows_;
    int rowHeight_ = 24;
    int selected_ = -1;
};

// When the text is not in the list, the box keeps its choice and false lets the caller report it.
bool selectText(QComboBox* box, const std::string& text) {
    const int i = box->findText(qt(text), Qt::MatchExactly);
    if (i < 0) return false;
    box->setCurrentIndex(i);
    return true;
}

}  // namespace

// The order of the steps matters: the usage list is filled and set before its signal is connected,
// the item's query is loaded next, and only then does the loaded flag let showControls clear
// anything.
bool runQueryDialog(QWidget* owner, ReportSet& set, const SavedReportSettings& saved, ItemReportAccess& access) {
    ReportItem* item = set.current();
    if (item == nullptr) return false;
    std::unique_ptr<QDialog> form = loadLauncherForm("frmQuery", owner);
    if (!form) return false;
    QDialog* d = form.get();
    const std::string w = queryWords(item->ReportType).word;
    d->setWindowTitle(qt(w + " Settings"));
    control<QWidget>(d, "fraSavedQuery")->setProperty("title", qt("Saved " + w));
    control<QWidget>(d, "fraRuntime")->setProperty("title", qt("Runtime " + w));
    control<QLabel>(d, "lblUsage")->setText(qt(w + " Usage"));
    control<QLabel>(d, "lblNote")->setText(qt(queryNote(item->ReportType)));
    auto* usage = control<QComboBox>(d, "cboFilterUsage");
    // The list is measured by its entries whenever they change: measured
    // empty when the form was first laid out, a form opened narrow (the
    // advanced text) would squeeze "Override Saved Query" to "Override".
    usage->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* advanced = control<QCheckBox>(d, "chkAdvanced");
    auto* advancedText = control<QPlainTextEdit>(d, "txtAdvancedFilter");
    auto* add = control<QPushButton>(d, "cmdAddQuery");
    auto* remove = control<QPushButton>(d, "cmdRemoveQuery");
    auto* rowsBox = control<QWidget>(d, "rowsBox");
    auto* area = control<QWidget>(d, "picUserQuery");
    auto* scroll = control<QScrollBar>(d, "vscQueryLines");
    auto* marker = control<QLabel>(d, "lblSelectedRow");
    auto* note = control<QLabel>(d, "lblNote");

    // The report's fields, asked once for all rows.
    std::string fieldError;
    const std::vector<std::string> fields = access.fieldNames(*item, &fieldError);
    // The error is only told; the dialog still opens with whatever field names came back.
    if (!fieldError.empty()) launcherBox(kMsgWarning, fieldError, kLauncherCaption);
    auto* rows = new QueryRows(d, fields, FillOperatorList(item->ReportType));

    // Read anew at each call, so showControls and OK see the present choice. With no entry chosen
    // this gives 0, which queryMode treats as Hidden.
    const auto letter = [=] { return static_cast<char>(usage->currentData().toInt()); };
    // The rows read from the item are not cleared by the load's own
    // showing of them.
    auto loaded = std::make_shared<bool>(false);
    // ShowControls.
    const auto showControls = [=] {
        const QueryMode mode = queryMode(letter(), advanced->isChecked());
        const bool rowsShown = mode == QueryMode::Rows;
        // Rows shown anew start empty: what they held before is not what
        // the user now sees, and OK stores what is seen.
        if (rowsShown && *loaded) {
            // This also runs when the usage changes between two entries that both show rows. Going
            // to the advanced text or to a usage without a query clears nothing.
            advancedText->clear();
            rows->clearSelection();
        }
        rowsBox->setVisible(mode != QueryMode::Hidden);
        area->setVisible(rowsShown);
        scroll->setVisible(rowsShown);
        marker->setVisible(rowsShown);
        add->setVisible(rowsShown);
        remove->setVisible(rowsShown);
        advanced->setVisible(mode != QueryMode::Hidden);
        note->setVisible(mode != QueryMode::Hidden);
        advancedText->setVisible(mode == QueryMode::Advanced);
        // The form fits what it shows: no empty band where hidden rows were.
        // The boxes holding what was shown or hidden give their new sizes
        // first, so that the form's size is not worked out from the old.
        rowsBox->updateGeometry();
        control<QWidget>(d, "fraRuntime")->updateGeometry();
        d->adjustSize();
        // A form that grew or shrank stays in the middle of the screen.
        if (*loaded) centerForm(d);
    };
    // The cast through unsigned char keeps the code from being negative, the same form
    // queryUsageIndex compares and storeQuery writes.
    for (const auto& [caption, letter] : FillUsageList(item->ReportType))
        usage->addItem(qt(caption), QVariant(static_cast<int>(static_cast<unsigned char>(letter))));
    // A code that is not in the list selects the first entry.
    usage->setCurrentIndex(queryUsageIndex(item->RI_QUERY, item->ReportType));
    QObject::connect(usage, &QComboBox::currentIndexChanged, d, showControls);
    QObject::connect(advanced, &QCheckBox::toggled, d, showControls);
    control<QPlainTextEdit>(d, "txtSavedFilter")->setPlainText(qt(savedFilterDisplay(saved.Filter, saved.FilterError)));

    if (item->AdvancedFilter != 0) {
        // This already calls showControls through the signal, but the loaded flag is still false,
        // so nothing is cleared.
        advanced->setChecked(true);
        advancedText->setPlainText(qt(trimmedText(item->RI_FILTER)));
    } else {
        const ParsedFilter parsed = ParseFilterText(item->RI_FILTER);
        // Holds one message for the whole load: the parser's own, unless a row below replaces it.
        std::string failure = parsed.error;
        for (const FilterRow& r : parsed.rows) {
            QueryRow& row = rows->add();
            if (r.negated) row.negation->setCurrentIndex(1);
            // Loading stops at the first field or operator missing from the lists. The rows made
            // so far stay, including the one that failed, and the user is told once.
            if (!r.field.empty() && !selectText(row.field, r.field)) {
                failure = "The report has no field " + r.field;
                break;
            }
            if (!r.op.empty() && !selectText(row.op, r.op)) {
                failure = "No operator " + r.op + " for this report";
                break;
            }
            row.value->setText(qt(r.value));
        }
        // Each add scrolled to its new row, so the view goes back to the first.
        scroll->setValue(1);
        if (!failure.empty()) launcherBox(kMsgWarning, failure + " in Query/Load.", kLauncherCaption);
    }
    // Called directly because loading rows sends none of the signals connected to it. It runs
    // before the flag is set, or the rows just loaded would be emptied.
    showControls();
    centerForm(d);
    *loaded = true;

    // Setting the focus also selects the new row, through the focus handler in QueryRows.
    QObject::connect(add, &QPushButton::clicked, d, [=] { rows->add().field->setFocus(); });
    QObject::connect(remove, &QPushButton::clicked, d, [=] { rows->removeSelected(); });
    QObject::connect(control<QPushButton>(d, "cmdOK"), &QPushButton::clicked, d, [=, &set] {
        storeOnOk(d, set, *item, kMsgError, [&](ReportItem& work) {
            // Both the text and the rows are passed, and storeQuery uses the one the check box
            // names. It makes its checks before it writes, so a refused query leaves work
            // unchanged.
            return storeQuery(work, letter(), advanced->isChecked(), std8(advancedText->toPlainText()),
                              rows->filterRows());
        });
    });
    QObject::connect(control<QPushButton>(d, "cmdCancel"), &QPushButton::clicked, d, &QDialog::reject);
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::launcher
