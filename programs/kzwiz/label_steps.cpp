// The label layout step (the grid of 13 boxes, its preview of the sample
// records, the trash can) and the label stock step (the stocks of the
// label file, or a size typed or stepped within its limits).
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "programs/kzwiz/wizard_forms.h"
#include "programs/kzwiz/wizard_windows.h"
#include "wizard/label_stock_step.h"
#include "wizard/samples.h"
#include "wizard/script_writer.h"

namespace kz::kzwiz {

namespace {

// A typed blank becomes the middle dot that stands for a blank in texts.
class BlankToDot : public QObject {
public:
    using QObject::QObject;
    // Swallows the key press of a single blank by returning true, so that the box does not add its
    // own blank after the dot. The insert changes the box's text, so textChanged still runs and
    // the preview follows.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(o, e);
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->text() != QStringLiteral(" ")) return QObject::eventFilter(o, e);
        if (auto* box = qobject_cast<QLineEdit*>(o)) box->insert(QString(QChar(0x00B7)));
        return true;
    }
};

}  // namespace

// Wires the label form: text changes lead to labelBoxChanged, and the buttons that leave the step
// or finish first rebuild the label items from the boxes.
void WizardWindows::loadLabelStep() {
    QDialog* f = form("frmS2");
    if (auto* l = child<QLabel>(f, "lblInst"))
        l->setText(
            QStringLiteral("Which fields do you need for your labels?  Just drag them to the Label Format.\n\n"
                           "TIP: You can move them within the Label Format.  \nIf you make a mistake, drag "
                           "fields to the trash can.\n\nTIP: For text on your labels, just type it."));
    for (int i = 0; i < wiz::kLabelBoxes; ++i) {
        auto* box = child<QLineEdit>(f, "txtF" + std::to_string(i));
        if (!box) continue;
        // The box is the filter's parent and deletes it, so nothing else has to keep it.
        box->installEventFilter(new BlankToDot(box));
        connect(box, &QLineEdit::textChanged, this, [this, i] { labelBoxChanged(i); });
        // Moves the cursor back to the front so that a long text shows its beginning once the box
        // is left.
        connect(box, &QLineEdit::editingFinished, box, [box] { box->setCursorPosition(0); });
    }
    connect(child<QListWidget>(f, "lstFields"), &QListWidget::itemClicked, this, [this, f] { describeField(f); });
    connect(child<QPushButton>(f, "cmdBrowse"), &QPushButton::clicked, this, [this, f] {
        toggleFieldData(f);
        if (showingFieldData_) refreshLabelPreview();
    });
    connect(child<QPushButton>(f, "cmdPreview"), &QPushButton::clicked, this, [this] { labelPreview(); });
    connect(child<QPushButton>(f, "cmdBack"), &QPushButton::clicked, this, [this] {
        // The question comes up only when the label holds something; an empty label goes back
        // without it.
        if (buildLabelItems() && !confirmBack()) return;
        goTo("frmS2", "frmStart");
    });
    connect(child<QPushButton>(f, "cmdNext"), &QPushButton::clicked, this, [this] {
        if (!buildLabelItems()) {
            information("Label contains no data");
            return;
        }
        goTo("frmS2", "frmS3");
    });
    connect(child<QPushButton>(f, "cmdFinish"), &QPushButton::clicked, this, [this] {
        if (!buildLabelItems()) {
            information("Label contains no data");
            return;
        }
        finishLabelReport();
    });
    // The stock step starts on "User-defined".
    chooseStock(0);
}

void WizardWindows::activateLabelStep() {
    QDialog* f = form("frmS2");
    resetFieldList(f);
    auto* preview = child<QPushButton>(f, "cmdPreview");
    // FirstSample sets the sample cursor back to the start, and its result tells whether there is
    // a record to preview. The button follows that result.
    preview->setEnabled(wiz::FirstSample(state_));
    if (preview->isEnabled()) labelPreview();
    // The flag is set by chooseKind on the start page and taken back here, so the boxes are
    // emptied once for a new choice. Coming back from a later step leaves them as the user filled
    // them.
    if (state_.newReportKind) {
        // Without the flag, clearing each box would run labelBoxChanged and refresh the preview
        // while the boxes are half emptied.
        refreshing_ = true;
        for (int i = 0; i < wiz::kLabelBoxes; ++i)
            if (auto* box = child<QLineEdit>(f, "txtF" + std::to_string(i))) box->clear();
        refreshing_ = false;
        // The preview above was drawn from the boxes before they were cleared, so its lines and
        // its title must be reset too.
        for (int i = 0; i < wiz::kLabelLines; ++i)
            if (auto* l = child<QLabel>(f, "lblSample" + std::to_string(i))) l->clear();
        if (auto* g = child<QGroupBox>(f, "fSample")) g->setTitle(QStringLiteral("Preview"));
        labelSort_.clear();
        refreshSort(2, true);
        state_.newReportKind = false;
    }
}

// Reads the boxes into a grid, pairing each text with the tag that LabelBoxTag finds for it. A box
// missing from the form leaves its grid entry at the default.
wiz::LabelGrid WizardWindows::labelGrid() const {
    wiz::LabelGrid g;
    QDialog* f = form("frmS2");
    for (int i = 0; i < wiz::kLabelBoxes; ++i)
        if (auto* box = child<QLineEdit>(f, "txtF" + std::to_string(i))) {
            const std::string text = ansi(box->text());
            g[static_cast<std::size_t>(i)] = {text, wiz::LabelBoxTag(state_, text)};
        }
    return g;
}

// Rebuilds state_.label from what the boxes hold now. Callers take false to mean that the label
// has no data, and call this before a preview, a step forward or the script, so that none of them
// works on old items.
bool WizardWindows::buildLabelItems() { return wiz::BuildLabelItems(labelGrid(), state_.label); }

// Shows the sample at the cursor and then moves the cursor on, so that repeated presses of Preview
// walk through the records. Use refreshLabelPreview to start again from the first.
void WizardWindows::labelPreview() {
    QDialog* f = form("frmS2");
    // Nothing is drawn without samples or once the cursor has passed the last one. With
    // lastSampleRow 2, rows 0 to 2 are shown and row 3 returns here, leaving the last preview in
    // place.
    if (state_.lastSampleRow < 0 || state_.sampleRow > state_.lastSampleRow) return;
    auto* frame = child<QGroupBox>(f, "fSample");
    for (int i = 0; i < wiz::kLabelLines; ++i)
        if (auto* l = child<QLabel>(f, "lblSample" + std::to_string(i))) l->clear();
    // Old lines are dropped before the items are built, so a label that has just become empty
    // leaves no text under the plain title.
    state_.labelPreviewLines = {};
    if (!buildLabelItems()) {
        frame->setTitle(QStringLiteral("Preview"));
        return;
    }
    wiz::BuildLabelPreview(state_);
    for (int i = 0; i < wiz::kLabelLines; ++i)
        if (auto* l = child<QLabel>(f, "lblSample" + std::to_string(i)))
            l->setText(qt(state_.labelPreviewLines[static_cast<std::size_t>(i)]));
    frame->setTitle(QStringLiteral("Preview Record  %1").arg(state_.previewRecordNumber));
    // The title above has already used the current number; it grows only if there is a next record
    // to show.
    if (wiz::NextSample(state_)) ++state_.previewRecordNumber;
}

void WizardWindows::refreshLabelPreview() {
    if (wiz::FirstSample(state_)) labelPreview();
}

// Runs on every text change of a box, whether typed or set by code. A text that names a field is
// left out here, since dropOnLabelBox refreshes the preview itself after placing one.
void WizardWindows::labelBoxChanged(int box) {
    if (refreshing_) return;
    const auto* edit = child<QLineEdit>(form("frmS2"), "txtF" + std::to_string(box));
    // Typed text is shown at once whenever there are samples: the refresh
    // starts again from the first, so a cursor that has run past the last
    // one (as the first preview of a single sample leaves it) is no reason
    // to leave the preview behind the text.
    if (wiz::FieldIndexOf(state_, ansi(edit->text())) < 0 && state_.lastSampleRow >= 0) refreshLabelPreview();
}

// Ends a drag on a box. A text dragged from another box is moved, so its source is cleared, while
// a name from the field list is copied. For a box as source, dragIndex_ holds its box number.
void WizardWindows::dropOnLabelBox(int box) {
    QDialog* f = form("frmS2");
    auto* target = child<QLineEdit>(f, "txtF" + std::to_string(box));
    auto* fields = child<QListWidget>(f, "lstFields");
    if (auto* source = qobject_cast<QLineEdit*>(dragSource_.data())) {
        // Dropped on itself, the box would be set to its own text and then cleared, losing it.
        if (dragIndex_ == box) return;
        target->setText(source->text());
        source->clear();
    } else if (dragSource_ == fields && !showingFieldData_ && dragIndex_ >= 0 && dragIndex_ < fields->count()) {
        target->setText(fields->item(dragIndex_)->text());
    } else {
        return;
    }
    // Needed for field names, which labelBoxChanged does not refresh for.
    refreshLabelPreview();
}

// Empties the box whose text was dragged to the bin. A drag from the field list is no line edit
// and ends here without effect.
void WizardWindows::dropOnLabelBin() {
    QDialog* f = form("frmS2");
    auto* source = qobject_cast<QLineEdit*>(dragSource_.data());
    if (!source) return;
    source->clear();
    auto* preview = child<QPushButton>(f, "cmdPreview");
    preview->setEnabled(wiz::FirstSample(state_));
    if (preview->isEnabled()) labelPreview();
}

// Gathers the choices for the label script. The sizes are read from the stock form even when
// Finish is pressed on an earlier step, so that form must exist by then. Callers run
// buildLabelItems first, because the script is also made from state_.
void WizardWindows::finishLabelReport() {
    QDialog* f = form("frmS4");
    // Setting a box's text in code does not count as finishing an edit, so the sizes are checked
    // once more before they are read.
    for (const char* box : {"txtHeight", "txtWidth", "txtNoA"}) checkBox(box);
    wiz::LabelReportChoices c;
    c.preview = child<QCheckBox>(f, "optPreview")->isChecked();
    const auto* list = child<QComboBox>(f, "cboLList");
    // Row 0 is "User-defined"; for it the stock name stays empty.
    if (list->currentIndex() > 0) c.stock = ansi(list->currentText());
    c.across = ansi(child<QLineEdit>(f, "txtNoA")->text());
    c.width = ansi(child<QLineEdit>(f, "txtWidth")->text());
    c.height = ansi(child<QLineEdit>(f, "txtHeight")->text());
    c.sortFields = labelSort_.rows();
    writeScript(wiz::LabelScript(state_, c));
}

// Fills the stock list and wires the size boxes. Returns false after ending the wizard when the
// label file cannot be opened, so a caller must not go on with the step.
bool WizardWindows::loadStockStep() {
    QDialog* f = form("frmS4");
    if (auto* l = child<QLabel>(f, "lblInst"))
        l->setText(
            QStringLiteral("Do you have Avery labels?  Select from the Drop Down List to choose your Avery label "
                           "type.\n\nIf you need a special label, choose 'User-defined' (the first choice) in "
                           "the list and change Height, Width, and Number Across.\n\nIf you wish, you can:"));
    auto* list = child<QComboBox>(f, "cboLList");
    list->addItem(QStringLiteral("User-defined"));
    bool opened = false;
    stocks_ = wiz::ReadWizardStocks(env_.labelsFile.empty() ? doc::labelsFilePath() : env_.labelsFile, &opened);
    if (!opened) {
        information("Error Opening 'kzlabels.ini'");
        endWizard(true);
        return false;
    }
    // Names go in the order of stocks_ behind "User-defined", so list row n stands for stocks_[n -
    // 1]. chooseStock relies on this.
    for (const wiz::WizardStock& s : stocks_) list->addItem(qt(s.stock.name));
    // Connected after the list is filled, because adding the first item to an empty combo box
    // already changes its current index.
    connect(list, &QComboBox::currentIndexChanged, this, [this](int index) { chooseStock(index); });
    // A size is checked when the box is left (or Enter pressed), not on
    // every key: "0" on the way to "0.75" is no size yet.
    for (const char* box : {"txtHeight", "txtWidth", "txtNoA"})
        connect(child<QLineEdit>(f, box), &QLineEdit::editingFinished, this, [this, box] { checkBox(box); });
    const std::pair<const char*, const char*> spins[] = {
        {"Spin1", "txtHeight"}, {"Spin2", "txtWidth"}, {"Spin3", "txtNoA"}};
    for (const auto& [spinName, box] : spins) {
        // The lambdas outlive this loop, so they keep their own copy of the box name.
        const std::string name(spinName), target(box);
        connect(child<QToolButton>(f, name + "Up"), &QToolButton::clicked, this,
                [this, target] { spin(target, true); });
        connect(child<QToolButton>(f, name + "Down"), &QToolButton::clicked, this,
                [this, target] { spin(target, false); });
    }
    connect(child<QPushButton>(f, "cmdBack"), &QPushButton::clicked, this, [this] { goTo("frmS4", "frmS3"); });
    connect(child<QPushButton>(f, "cmdFinish"), &QPushButton::clicked, this, [this] {
        if (!buildLabelItems()) {
            information("Label contains no data");
            return;
        }
        finishLabelReport();
    });
    return true;
}

// Shows the measurements of a list row and lets the user change them only for "User-defined". The
// label step calls this too, so a form that does not exist yet is passed over.
void WizardWindows::chooseStock(int index) {
    QDialog* f = form("frmS4");
    if (!f) return;
    const std::string& sep = state_.decimalSeparator;
    // With 5 stocks, index 1 gives stocks_[0] and index 5 gives stocks_[4]; 0, -1 and 6 all give
    // the user-defined display. The test for 0 or less comes first, so the cast never sees a
    // negative index.
    const bool user = index <= 0 || static_cast<std::size_t>(index) > stocks_.size();
    const wiz::StockDisplay d = user ? wiz::UserDefinedDisplay(sep) : wiz::DescribeStock(stocks_[index - 1], sep);
    if (auto* g = child<QGroupBox>(f, "fSpec")) g->setTitle(qt(d.frameCaption));
    child<QLabel>(f, "lblType")->setText(qt(d.labelType));
    refreshing_ = true;
    child<QLineEdit>(f, "txtHeight")->setText(qt(d.height));
    child<QLineEdit>(f, "txtWidth")->setText(qt(d.width));
    child<QLineEdit>(f, "txtNoA")->setText(qt(d.across));
    refreshing_ = false;
    child<QLabel>(f, "lblND")->setText(qt(d.down));
    child<QLabel>(f, "lblTM")->setText(qt(d.topMargin));
    child<QLabel>(f, "lblIG")->setText(qt(d.gap));
    for (const char* n : {"txtHeight", "txtWidth", "txtNoA", "Spin1", "Spin2", "Spin3"})
        if (auto* w = child<QWidget>(f, n)) w->setEnabled(user);
}

// Replaces a size with what its check function returns. A box name other than the height's or the
// width's is taken as the number across.
void WizardWindows::checkBox(const std::string& box) {
    if (refreshing_) return;
    QDialog* f = form("frmS4");
    const auto* list = child<QComboBox>(f, "cboLList");
    if (list->currentIndex() > 0) return;  // a stock's measurements are only shown
    auto* edit = child<QLineEdit>(f, box);
    const std::string text = ansi(edit->text());
    const std::string& sep = state_.decimalSeparator;
    const std::string checked = box == "txtHeight"  ? wiz::CheckHeight(text, sep)
                                : box == "txtWidth" ? wiz::CheckWidth(text, sep)
                                                    : wiz::CheckAcross(text);
    if (checked != text) edit->setText(qt(checked));
}

void WizardWindows::spin(const std::string& box, bool up) {
    auto* edit = child<QLineEdit>(form("frmS4"), box);
    const std::string text = ansi(edit->text());
    const std::string& sep = state_.decimalSeparator;
    edit->setText(qt(box == "txtHeight"  ? wiz::SpinHeight(text, up, sep)
                     : box == "txtWidth" ? wiz::SpinWidth(text, up, sep)
                                         : wiz::SpinAcross(text, up)));
    // Setting the text does not emit editingFinished, so the stepped value has to be checked here.
    checkBox(box);
}

}  // namespace kz::kzwiz
