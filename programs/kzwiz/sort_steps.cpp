// The sort steps of the three kinds: field names dragged (or double
// clicked) into the sort list, the Delete key and Clear, and the preview
// of the first sort field's sample values in order.
#include <QKeyEvent>
#include <functional>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "programs/kzwiz/wizard_forms.h"
#include "programs/kzwiz/wizard_windows.h"
#include "wizard/samples.h"
#include "wizard/wizard_numbers.h"

namespace kz::kzwiz {

namespace {

// The index is the kind: 0 columnar, 1 grouped, 2 label. The instructions and the back and next
// tables in loadSortStep use the same order and must change together with this one.
constexpr const char* kSortForms[] = {"frmBCSort", "frmGCSort", "frmS3"};

// Deletes the selected row when Delete is pressed in the sort list.
class DeleteKey : public QObject {
public:
    // The parent owns the filter, so the callback may be called for as long as the list lives.
    DeleteKey(QObject* parent, std::function<void()> onDelete) : QObject(parent), onDelete_(std::move(onDelete)) {}
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Delete) {
            onDelete_();
            return true;
        }
        return QObject::eventFilter(o, e);
    }

private:
    std::function<void()> onDelete_;
};

}  // namespace

// Kinds other than 0 and 1 give the label list, whereas sortForm indexes its table directly and
// needs 0 to 2.
wiz::SortList& WizardWindows::sortList(int kind) {
    return kind == 0 ? columnarSort_ : kind == 1 ? groupedSort_ : labelSort_;
}

QDialog* WizardWindows::sortForm(int kind) const { return form(kSortForms[kind]); }

// Sets up the step for one kind and empties its sort list. The handlers keep the kind by value and
// pass it on, so the three forms share one set of methods.
void WizardWindows::loadSortStep(const std::string& name, int kind) {
    QDialog* f = form(name);
    static const char* const kInstructions[] = {
        "In what order should the records of your report print?  Drag Field Names to the 'Sort in order by' list to "
        "determine this ordering.\n\nTIP: If you make a mistake, press 'Clear'.\n\nSee the effect of your sort order "
        "in the 'Order of 1st Sort Field' Window.",
        "Your report will be ordered by your Group Field (see the 'Order of 1st...' window).\n\nIn what order should "
        "the records within each group print?  Drag Field Names to the 'Sort in order by' list to determine this "
        "additional ordering.\n\nTIP: If you make a mistake, press 'Clear'.",
        "In what order should your labels print?  Drag Field Names to the 'Sort in Order By' list to determine this "
        "ordering.\n\nTIP: You can use more than one field where each subsequent field breaks ties.\n\nIf you make a "
        "mistake, press 'Clear'.  See the effect in the 'Order of 1st...' Window."};
    if (auto* l = child<QLabel>(f, "lblInst")) l->setText(QString::fromLatin1(kInstructions[kind]));
    sortList(kind).clear();
    auto* fields = child<QListWidget>(f, "lstFields");
    auto* sort = child<QListWidget>(f, "lstSort");
    auto* preview = child<QListWidget>(f, "lstPreview");
    // Plays a double click as a drag from the field list: it sets the source and row that
    // dropOnSort checks, then clears the source so that no later drop takes it for a drag still
    // going on.
    connect(fields, &QListWidget::itemActivated, this, [this, fields, kind] {
        if (showingFieldData_) return;
        dragSource_ = fields;
        dragIndex_ = fields->currentRow();
        dropOnSort(kind);
        dragSource_ = nullptr;
    });
    connect(fields, &QListWidget::itemClicked, this, [this, f] { describeField(f); });
    connect(child<QPushButton>(f, "cmdBrowse"), &QPushButton::clicked, this, [this, f] { toggleFieldData(f); });
    connect(child<QPushButton>(f, "cmdClear"), &QPushButton::clicked, this, [this, kind] { clearSort(kind); });
    sort->installEventFilter(new DeleteKey(sort, [this, kind] { deleteSortRow(kind); }));
    // The preview only shows: a click on it goes back to the field list.
    connect(preview, &QListWidget::itemClicked, this, [preview, fields] {
        preview->clearSelection();
        fields->setFocus();
    });
    static const char* const kBack[] = {"frmS3IR", "frmGCTotals", "frmS2"};
    static const char* const kNext[] = {"frmS4IR", "frmGCLayout", "frmS4"};
    connect(child<QPushButton>(f, "cmdBack"), &QPushButton::clicked, this,
            [this, name, kind] { goTo(name, kBack[kind]); });
    connect(child<QPushButton>(f, "cmdNext"), &QPushButton::clicked, this,
            [this, name, kind] { goTo(name, kNext[kind]); });
    connect(child<QPushButton>(f, "cmdFinish"), &QPushButton::clicked, this, [this, kind] {
        // A label report may have lost its data since the label step was left, so its items are
        // rebuilt before the script is written.
        if (kind == 2) {
            if (!buildLabelItems()) {
                information("Label contains no data");
                return;
            }
            finishLabelReport();
        } else {
            finishColumnReport(kind == 1);
        }
    });
    refreshSort(kind, true);
}

void WizardWindows::activateSortStep(int kind) {
    QDialog* f = sortForm(kind);
    resetFieldList(f);
    // The group field is put in only while the list is empty, so sort fields chosen on an earlier
    // visit are kept.
    if (kind == 1 && groupedSort_.empty()) groupedSort_.setGroupField(groupField());
    // The label step's preview keeps what the last change left in it.
    refreshSort(kind, kind != 2);
}

// Rebuilds the sort list on the form from the stored rows, which are the ones that count. With
// refillPreview false the sample values stay as they are.
void WizardWindows::refreshSort(int kind, bool refillPreview) {
    QDialog* f = sortForm(kind);
    if (!f) return;
    auto* sort = child<QListWidget>(f, "lstSort");
    auto* preview = child<QListWidget>(f, "lstPreview");
    sort->clear();
    for (const std::string& r : sortList(kind).rows()) sort->addItem(qt(r));
    // For a grouped report Clear stays enabled even on an empty list, since clearSort then hands
    // the group field to the list again.
    if (auto* clear = child<QPushButton>(f, "cmdClear")) clear->setEnabled(kind == 1 || !sortList(kind).empty());
    if (!refillPreview) return;
    preview->clear();
    if (sortList(kind).empty()) return;
    // Asks for no more values than fit in the preview. A count that falls halfway goes to the even
    // number: 6.5 becomes 6 and 7.5 becomes 8.
    const int rows = static_cast<int>(wiz::roundHalfEven(wiz::ListVisibleRows(preview->height() * 15)));
    for (const std::string& v : wiz::SortPreviewValues(state_, sortList(kind).previewField(), rows))
        preview->addItem(qt(v));
}

// Adds the dragged field to the sort list. Sample values shown in place of field names, a row out
// of range or a name that add refuses leave everything unchanged.
void WizardWindows::dropOnSort(int kind) {
    QDialog* f = sortForm(kind);
    auto* fields = child<QListWidget>(f, "lstFields");
    if (dragSource_ != fields || showingFieldData_ || dragIndex_ < 0 || dragIndex_ >= fields->count()) return;
    if (!sortList(kind).add(state_, ansi(fields->item(dragIndex_)->text()))) return;
    // The preview follows a single field, so it is refilled when the first row arrives; a second
    // or third row leaves it alone.
    refreshSort(kind, sortList(kind).rows().size() == 1);
}

// When removeAt refuses the current row, the form is left untouched. After a removal the preview
// is refilled, as the row removed may have been the first.
void WizardWindows::deleteSortRow(int kind) {
    auto* sort = child<QListWidget>(sortForm(kind), "lstSort");
    if (!sortList(kind).removeAt(sort->currentRow())) return;
    refreshSort(kind, true);
}

void WizardWindows::clearSort(int kind) {
    // A grouped list is given its group field when cleared; the other kinds pass an empty name.
    sortList(kind).clear(kind == 1 ? groupField() : std::string());
    refreshSort(kind, true);
}

}  // namespace kz::kzwiz
