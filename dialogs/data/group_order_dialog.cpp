/*
 * Runs the group order dialog on a private copy of the document's levels, rows_, which reaches the
 * document through applyGroupRows when OK is chosen. The controls and rows_ are kept in step by
 * two methods: showRows writes the rows into the controls, and readRows turns typed texts back
 * into field numbers. Insert, Delete, Sort and OK therefore read first, then work on the rows.
 * choices_ holds the texts the lists offer and is built once at the start; current_ is the row
 * that Insert and Delete work on.
 */
#include "dialogs/data/group_order_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dialogs/data/group_order.h"
#include "dialogs/data/sort_order_dialog.h"
#include "dialogs/fields/dialog_items.h"
#include "dialogs/fields/field_list.h"
#include "dialogs/fields/field_strings.h"
#include "dialogs/fields/reset_colours.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/string_table.h"
#include "platform/ui/color_list.h"
#include "platform/ui/text.h"
#include "platform/ui/window_services.h"

namespace kz::data {

namespace {

using fields::item;

// The eight row lists take the ids from kIdFirstList on, 200 to 207, so the row number is added to
// the base.
enum GroupItem : int {
    kIdFirstList = 200,
    kIdReset = 224,
    kIdInsert = 225,
    kIdDelete = 226,
    kIdSort = 228,
};
// The first option box of each column; a row's box is the base plus the row.
constexpr std::array<int, kGroupOptions> kOptionBase = {229, 237, 245, 253, 261};
constexpr int kHelpContext = 1017;

// The colour of a row's boxes: Print Once, Swap Header and Repeat Header
// take the level's second colour, the others its list colour.
std::uint32_t optionColour(int row, int option) {
    const bool second = option == 0 || option == 2 || option == 4;
    return fields::resetLevelColour(row, second);
}

// Keeps references to the document and the model, which must outlive it. Without a template
// dialog_ is null and exec answers 0 before any control is touched.
class GroupOrderDialog : public QObject {
public:
    GroupOrderDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, const fields::EditorSettings& settings,
                     bool fromSortOrder)
        : doc_(doc),
          model_(model),
          dialog_(ui::loadDialogTemplate("DGroup", owner)),
          fields_(model, settings.lists,
                  [&model](const FieldEntry& e) { return doc::isGroupFieldAllowed(model, model.GetFieldIndex(&e)); }),
          rows_(groupRowsOf(doc)),
          status_(settings.status) {
        if (!dialog_) return;
        QDialog* d = dialog_.get();
        fields_.setArrangement(fields::Arrangement::AtoZ);
        fields_.fill(-1);
        // Must come before the loop: lineOf looks the rows' texts up in choices_.
        makeChoices();
        for (int r = 0; r < kGroupRows; ++r) {
            rows_[std::size_t(r)].text = lineOf(rows_[std::size_t(r)].field);
            QComboBox* box = list(r);
            // An editable list has a line edit of its own, so both are watched and focus on either
            // is noticed.
            box->installEventFilter(this);
            if (box->lineEdit()) box->lineEdit()->installEventFilter(this);
            for (int o = 0; o < kGroupOptions; ++o) {
                QCheckBox* option = optionBox(r, o);
                // clicked comes from the user's action and not from setChecked, so showRows can
                // set the boxes without making each row current in turn.
                QObject::connect(option, &QCheckBox::clicked, d, [this, r, o](bool on) {
                    rows_[std::size_t(r)].options[std::size_t(o)] = on;
                    makeCurrent(r, true);
                });
            }
            if (settings.coloredTotals) colourRow(r);
        }
        showRows();
        fields::onClick(d, kIdInsert, d, [this] { insert(); });
        fields::onClick(d, kIdDelete, d, [this] { remove(); });
        fields::onClick(d, kIdReset, d, [this] { reset(); });
        fields::onClick(d, fields::kIdOk, d, [this] { accept(); });
        fields::connectCloseAndHelp(d, kHelpContext);
        fields::onClick(d, kIdSort, d, [this, lists = settings.lists, coloured = settings.coloredTotals] {
            sortOrder(lists, coloured);
        });
        // Opened from the Sort Order dialog, this one must not open a second Sort Order dialog on
        // top of it.
        if (auto* sort = item<QPushButton>(d, kIdSort)) sort->setEnabled(!fromSortOrder);
        makeCurrent(0, true);
    }

    int exec() {
        if (!dialog_) return 0;
        if (QWidget* owner = dialog_->parentWidget()) {
            dialog_->adjustSize();
            ui::centerOnFrame(dialog_.get(), owner);
        }
        const int result = dialog_->exec() == QDialog::Accepted ? 1 : 0;
        // Clears the status text that describes the last current row, after OK and Cancel alike.
        say({});
        return result;
    }

protected:
    // Follows the focus to keep current_ and the status text right. It answers false throughout,
    // so the widget still handles the event itself.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn && event->type() != QEvent::FocusOut) return false;
        for (int r = 0; r < kGroupRows; ++r) {
            if (watched != list(r) && watched != list(r)->lineEdit()) continue;
            if (event->type() == QEvent::FocusIn)
                makeCurrent(r, false);
            else
                say({});
        }
        return false;
    }

private:
    QComboBox* list(int row) const { return item<QComboBox>(dialog_.get(), kIdFirstList + row); }
    QCheckBox* optionBox(int row, int option) const {
        // Option 2 of row 3 is the box 245 + 3 = 248.
        return item<QCheckBox>(dialog_.get(), kOptionBase[std::size_t(option)] + row);
    }

    void colourRow(int row) {
        QComboBox* box = list(row);
        QPalette p = box->palette();
        p.setColor(QPalette::Base, ui::colorFromRgbValue(fields::resetLevelColour(row, false)));
        p.setColor(QPalette::Button, p.color(QPalette::Base));
        box->setPalette(p);
        if (box->lineEdit()) box->lineEdit()->setPalette(p);
        for (int o = 0; o < kGroupOptions; ++o) {
            QCheckBox* option = optionBox(row, o);
            QPalette op = option->palette();
            op.setColor(QPalette::Base, ui::colorFromRgbValue(optionColour(row, o)));
            option->setPalette(op);
        }
    }

    // The rows' fields and options into the controls; every list offers
    // the same fields, its own chosen.
    void showRows() {
        for (int r = 0; r < kGroupRows; ++r) {
            QComboBox* box = list(r);
            // Refilling is not a user's choice, so the list sends no change signals meanwhile.
            box->blockSignals(true);
            box->clear();
            // The empty first entry lets the user take a field out of a row; readRows starts its
            // search at entry 1 because of it.
            box->addItem(QString());
            for (const auto& [text, field] : choices_) box->addItem(ui::toQt(text), field);
            // No entry is selected and the text is set directly, so a typed text that names no
            // field survives Insert and Delete instead of vanishing.
            box->setCurrentIndex(-1);
            box->setEditText(ui::toQt(rows_[std::size_t(r)].text));
            box->blockSignals(false);
            for (int o = 0; o < kGroupOptions; ++o)
                optionBox(r, o)->setChecked(rows_[std::size_t(r)].options[std::size_t(o)]);
        }
    }

    // What the lists offer, A-Z: each field by its name, or by its line
    // with the table's alias when another field has the same name.
    void makeChoices() {
        for (const auto& line : fields_.lines()) {
            // The line's index is worked out from its address, which needs lines() to give the
            // same stored sequence on each call.
            const FieldEntry* f = fields_.fieldAt(int(&line - fields_.lines().data()));
            if (!f) continue;
            // The count includes the field itself, so 1 means a unique name and 2 or more a name
            // shared with another line.
            int same = 0;
            for (const auto& other : fields_.lines())
                if (const FieldEntry* o = other.field >= 0 ? model_.GetFieldEntry(other.field) : nullptr)
                    same += QString::compare(ui::toQt(o->name), ui::toQt(f->name), Qt::CaseInsensitive) == 0;
            // The longer form leaves out the line's first two characters. The field number is kept
            // beside the text as the list entry's data.
            choices_.emplace_back(same > 1 ? line.text.substr(2) : f->name, line.field);
        }
    }

    // The text a field shows in the lists; empty for none.
    std::string lineOf(int field) const {
        for (const auto& [text, f] : choices_)
            if (f == field) return text;
        // A level may hold a field that the lists do not offer; it is shown by its plain name.
        if (const FieldEntry* f = model_.GetFieldEntry(field)) return f->name;
        return {};
    }

    // The controls' texts read back: the field a text names (its line in
    // any case, or the name of the one listed field of that name), none
    // for an empty text.
    void readRows() {
        for (int r = 0; r < kGroupRows; ++r) {
            GroupRow& row = rows_[std::size_t(r)];
            row.text = ui::fromQt(list(r)->currentText().trimmed());
            // A non-empty text counts as naming no field until the search below finds one.
            row.field = row.text.empty() ? kNoGroupField : kNotAField;
            int byName = kNotAField, named = 0;
            // A match with a whole line ends the search at once. Matches by bare name are merely
            // counted, since a later one could make the name ambiguous.
            for (int i = 1; i < list(r)->count() && row.field == kNotAField; ++i) {
                const int field = list(r)->itemData(i).toInt();
                if (QString::compare(list(r)->itemText(i), ui::toQt(row.text), Qt::CaseInsensitive) == 0)
                    row.field = field;
                const FieldEntry* f = model_.GetFieldEntry(field);
                if (f && QString::compare(ui::toQt(f->name), ui::toQt(row.text), Qt::CaseInsensitive) == 0) {
                    byName = field;
                    ++named;
                }
            }
            // With two listed fields called CITY, typing CITY gives named 2: the row stays
            // kNotAField and OK refuses it.
            if (row.field == kNotAField && named == 1) row.field = byName;
            // Replaces the user's spelling with the list's own.
            if (row.field >= 0) row.text = lineOf(row.field);
            for (int o = 0; o < kGroupOptions; ++o) row.options[std::size_t(o)] = optionBox(r, o)->isChecked();
        }
    }

    // The row becomes current; the status bar describes the field it names.
    void makeCurrent(int row, bool focus) {
        current_ = row;
        // Setting the focus can bring the event filter back here, but with focus false, so the
        // calls do not go round in a circle.
        if (focus) list(row)->setFocus();
        say(descriptionOf(row));
    }

    std::string descriptionOf(int row) const {
        // Reads the control and not rows_, which lags behind typing until readRows. A text that
        // matches no line gives an empty description and so clears the status bar.
        const QString text = list(row)->currentText().trimmed();
        for (const auto& [line, field] : choices_)
            if (QString::compare(ui::toQt(line), text, Qt::CaseInsensitive) == 0)
                if (const FieldEntry* f = model_.GetFieldEntry(field)) return f->description.str();
        return {};
    }

    void say(std::string_view text) const {
        if (status_) status_(text);
    }

    void okDefault() {
        if (auto* ok = item<QPushButton>(dialog_.get(), fields::kIdOk)) ok->setDefault(true);
    }

    void insert() {
        // Without this the shift would work on old texts, and showRows would then overwrite what
        // the user has typed since.
        readRows();
        if (!insertGroupRow(rows_, current_)) {
            QApplication::beep();
            return;
        }
        showRows();
        makeCurrent(current_, true);
        okDefault();
        // Opens the emptied row's list so that the user can pick its field straight away.
        list(current_)->showPopup();
    }

    void remove() {
        readRows();
        deleteGroupRow(rows_, current_);
        showRows();
        makeCurrent(current_, true);
        okDefault();
    }

    void reset() {
        // Needs no readRows, as nothing typed is kept. The document keeps its levels until OK.
        resetGroupRows(rows_);
        showRows();
        makeCurrent(0, true);
    }

    // Sort...: the Sort Order dialog over this one, moved to the screen's
    // top left corner meanwhile; the rows come back from the report when
    // the sort changed and no row held a field.
    void sortOrder(const fields::FieldListSettings& lists, bool coloured) {
        readRows();
        bool anyRow = false;
        // Judged by the text, so a row whose text names no field counts as filled and is not
        // replaced below.
        for (const GroupRow& row : rows_) anyRow = anyRow || !row.text.empty();
        QDialog* d = dialog_.get();
        d->move(0, 0);
        SortDialogOptions options;
        options.fromGroupOrder = true;
        options.groupsPresent = anyRow;
        options.coloredGroups = coloured;
        // Its slots are described as this dialog describes its rows.
        const auto describe = [this](int field) {
            const FieldEntry* f = model_.GetFieldEntry(field);
            say(f ? f->description.str() : std::string());
        };
        if (runSortOrderDialog(d, doc_, lists, describe, options) && !anyRow) {
            // The new rows carry field numbers alone; their texts must be filled in before
            // showRows, or the lists would look empty.
            rows_ = groupRowsOf(doc_);
            for (GroupRow& row : rows_) row.text = lineOf(row.field);
            showRows();
        }
        if (QWidget* owner = d->parentWidget()) ui::centerOnFrame(d, owner);
        makeCurrent(current_, true);
        okDefault();
    }

    void accept() {
        readRows();
        const int refused = applyGroupRows(doc_, model_, rows_, [](std::string_view m) { showMessage(kMsgError, m); });
        // The dialog stays open with the refused row current. Messages from the rule check do not
        // lead here, as the levels are written by then.
        if (refused >= 0) {
            showMessage(kMsgError, stringTableString(fields::kStrSelectAField));
            makeCurrent(refused, true);
            return;
        }
        dialog_->accept();
    }

    CKzDoc& doc_;
    CKzComposite& model_;
    std::unique_ptr<QDialog> dialog_;
    fields::FieldList fields_;
    std::vector<std::pair<std::string, int>> choices_;
    GroupRowArray rows_;
    std::function<void(std::string_view)> status_;
    // Remembered apart from the focus, which leaves the list when a button such as Insert is
    // clicked.
    int current_ = 0;
};

}  // namespace

bool runGroupOrderDialog(QWidget* owner, CKzDoc& doc, CKzComposite& model, const fields::EditorSettings& settings,
                         bool fromSortOrder) {
    GroupOrderDialog dialog(owner, doc, model, settings, fromSortOrder);
    return dialog.exec() == 1;
}

}  // namespace kz::data
