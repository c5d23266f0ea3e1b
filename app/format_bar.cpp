/*
 * Shows and changes the format of the design view's selection, through command buttons and two
 * combo boxes. Both classes ask for the current document and SelectionFormat at every call instead
 * of keeping them, and read a fresh formatState, so they hold no copy of the format that could
 * fall behind. A choice in a box goes through ApplyFace or ApplySizeText into SelectionFormat,
 * then formatChanged and focusBack are sent in that order. UpdateBoxes brings the values back the
 * other way, with updating_ set so that neither apply function acts meanwhile.
 */
#include "app/format_bar.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

#include "app/design_fonts.h"
#include "app/format_sizes.h"
#include "app/frame_commands.h"
#include "document/kz_doc.h"
#include "platform/ui/text.h"

namespace kz {

namespace {

bool on(CheckState state) { return state == CheckState::On; }

// Every id other than bold and italic yields the underline bit, so only the three style commands
// may be passed.
int styleBitOf(int id) { return id == cmd::kBold ? kStyleBold : id == cmd::kItalic ? kStyleItalic : kStyleUnderline; }

}  // namespace

// The range test relies on kBold to kTrimFields being consecutive ids with no foreign command
// among them; the two line commands lie apart and are named singly.
bool FormatCommands::handles(int id) const {
    return (id >= cmd::kBold && id <= cmd::kTrimFields) || id == cmd::kSuppressLines || id == cmd::kCompressLines;
}

bool FormatCommands::canAct(int id) const {
    const CKzDoc* doc = document_();
    if (!doc || !doc->reportOpen || doc->runActive || doc->previewOpen) return false;
    const SelectionFormatState s = selection_().formatState();
    switch (id) {
    case cmd::kBold:
    case cmd::kItalic:
    case cmd::kUnderscore:
    case cmd::kTrimFields: return s.textSelected > 0;
    case cmd::kAlignLeft:
    case cmd::kAlignRight: return s.selected > 0;
    // A word-wrapped field is centred by justifying it: Center is for the
    // others, Justify for wrapped fields alone.
    case cmd::kAlignCentre: return s.selected > 0 && !s.allWrapped;
    // allWrapped speaks for the whole selection: two wrapped fields and a plain one together get
    // Center, and Justify only once the plain one is deselected.
    case cmd::kJustify: return s.selected > 0 && s.allWrapped;
    default: return true;  // suppress and compress: the report's own settings
    }
}

// Unlike canAct this ignores runActive and previewOpen, so the buttons go on showing the state
// while a run or preview keeps them from acting.
bool FormatCommands::checked(int id) const {
    const CKzDoc* doc = document_();
    if (!doc || !doc->reportOpen) return false;
    const SelectionFormatState s = selection_().formatState();
    switch (id) {
    case cmd::kBold: return s.textSelected > 0 && on(s.bold);
    case cmd::kItalic: return s.textSelected > 0 && on(s.italic);
    case cmd::kUnderscore: return s.textSelected > 0 && on(s.underline);
    case cmd::kTrimFields: return s.textSelected > 0 && on(s.trim);
    case cmd::kAlignLeft: return on(s.left);
    case cmd::kAlignCentre: return on(s.centre) && !s.allWrapped;
    case cmd::kAlignRight: return on(s.right);
    case cmd::kJustify: return on(s.justify);
    // The buttons show the lines kept: checked while nothing is suppressed
    // or compressed.
    case cmd::kSuppressLines: return doc->settings[kRsSuppressRecordLines] == 0;
    case cmd::kCompressLines: return doc->settings[kRsCompressLines] == 0;
    default: return false;
    }
}

// Reads the same three-valued states as checked but answers for Mixed alone, so no id is both
// checked and mixed. The two line commands fall to the default: each is one setting of the report
// and cannot differ across a selection.
bool FormatCommands::mixed(int id) const {
    const CKzDoc* doc = document_();
    if (!doc || !doc->reportOpen) return false;
    const SelectionFormatState s = selection_().formatState();
    switch (id) {
    case cmd::kBold: return s.textSelected > 0 && s.bold == CheckState::Mixed;
    case cmd::kItalic: return s.textSelected > 0 && s.italic == CheckState::Mixed;
    case cmd::kUnderscore: return s.textSelected > 0 && s.underline == CheckState::Mixed;
    case cmd::kTrimFields: return s.textSelected > 0 && s.trim == CheckState::Mixed;
    case cmd::kAlignLeft: return s.left == CheckState::Mixed;
    case cmd::kAlignCentre: return s.centre == CheckState::Mixed && !s.allWrapped;
    case cmd::kAlignRight: return s.right == CheckState::Mixed;
    case cmd::kJustify: return s.justify == CheckState::Mixed;
    default: return false;
    }
}

// Tests only that a document exists. The other conditions, such as a selection being there or no
// run holding the report, are canAct's answer, which the caller has to ask for first.
void FormatCommands::act(int id) {
    CKzDoc* doc = document_();
    if (!doc) return;
    SelectionFormat& selection = selection_();
    switch (id) {
    case cmd::kBold:
    case cmd::kItalic:
    case cmd::kUnderscore: selection.applyStyle(styleBitOf(id)); break;
    case cmd::kAlignLeft:
    case cmd::kAlignCentre:
    case cmd::kAlignRight:
    // The cast needs the four alignment ids to follow each other in the order of the Alignment
    // values, with kAlignLeft giving 0.
    case cmd::kJustify: selection.setAlignment(static_cast<Alignment>(id - cmd::kAlignLeft)); break;
    // Trimming goes on unless every selected text object is trimmed already.
    case cmd::kTrimFields: selection.setTrim(!on(selection.formatState().trim)); break;
    case cmd::kSuppressLines:
    case cmd::kCompressLines: {
        auto& word = doc->settings[id == cmd::kSuppressLines ? kRsSuppressRecordLines : kRsCompressLines];
        // Any nonzero word goes back to 0, and 0 becomes 1; since checked is true at 0, pressing a
        // checked button stores 1 and unchecks it. The write bypasses SelectionFormat, so modified
        // is set here.
        word = word == 0 ? 1 : 0;
        doc->modified = true;
        break;
    }
    default: break;
    }
}

FormatBar::FormatBar(std::function<CKzDoc*()> document, std::function<SelectionFormat&()> selection, QWidget* parent)
    : QToolBar(tr("Format Bar"), parent), document_(std::move(document)), selection_(std::move(selection)) {
    setObjectName("id59396");
    // A button whose state differs across the selection (bold and plain
    // objects) is drawn neither on nor off: sunk, over a hatched face.
    setStyleSheet(
        QStringLiteral("QToolButton[checkState=\"2\"] { border: 1px solid #8c8c8c; border-radius: 2px; background: "
                       "qlineargradient(spread:repeat, x1:0, y1:0, x2:0.12, y2:0.12, stop:0 #ffffff, stop:0.5 #ffffff, "
                       "stop:0.51 #c8c8c8, stop:1 #c8c8c8); }"));
    typeface_ = new QComboBox(this);
    typeface_->setObjectName("id20200");
    typeface_->setToolTip(tr("Typeface"));
    typeface_->setMinimumWidth(140);
    typeface_->setMaxVisibleItems(12);
    size_ = new QComboBox(this);
    size_->setObjectName("id20201");
    size_->setToolTip(tr("Point size"));
    size_->setEditable(true);
    size_->setInsertPolicy(QComboBox::NoInsert);
    // Five characters hold the padded entries that have a tenth: two blanks and 8.5, one blank and
    // 10.5, or 100.5.
    size_->lineEdit()->setMaxLength(5);
    size_->setMinimumWidth(60);
    // Both boxes in the program's own font, 12 pixels high.
    const QFont barFont = CreateUiFont(12, 400);
    typeface_->setFont(barFont);
    size_->setFont(barFont);
    addWidget(typeface_);
    addWidget(size_);
    addSeparator();
    // Qt sends activated only for the user's own choice, so filling the boxes or setting their
    // index in UpdateBoxes does not come back here as a change.
    connect(typeface_, &QComboBox::activated, this, [this](int index) { ApplyFace(index); });
    connect(size_, &QComboBox::activated, this, [this](int index) { ApplySizeText(size_->itemText(index)); });
    // Enter and Escape in either box: Enter always applies the size box's
    // text, Escape gives the keyboard back without a change.
    typeface_->installEventFilter(this);
    size_->installEventFilter(this);
    size_->lineEdit()->installEventFilter(this);
}

bool FormatBar::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            size_->hidePopup();
            // A refused size leaves the text and the keyboard where they are for correction.
            // Returning true either way keeps the key from the box's own Enter handling, which
            // could otherwise act on it too.
            ApplySizeText(size_->currentText());
            return true;
        }
        if (key == Qt::Key_Escape) {
            // The keyboard goes back first, so that the box shows the
            // selection's values again.
            Q_EMIT focusBack();
            UpdateBoxes();
            return true;
        }
    }
    return QToolBar::eventFilter(watched, event);
}

namespace {
// Sizes are written and read with the report's decimal character, as its
// numbers print.
char reportDecimal(const CKzDoc* doc) {
    return doc && doc->Content().formats.decimal ? static_cast<char>(doc->Content().formats.decimal) : '.';
}

// A box the user is typing into or choosing from.
bool inUse(const QComboBox* box) {
    return box->hasFocus() || (box->lineEdit() && box->lineEdit()->hasFocus()) || box->view()->isVisible();
}
}  // namespace

void FormatBar::UpdateBoxes() {
    // The refreshes between commands never wipe what is being typed or
    // chosen in a box.
    const bool keepFace = inUse(typeface_);
    const bool keepSize = inUse(size_);
    updating_ = true;
    const SelectionFormat& selection = selection_();
    const CKzDoc* doc = document_();
    const std::vector<std::string> faces = selection.faces();
    if (!keepFace && typeface_->count() != static_cast<int>(faces.size())) {
        typeface_->clear();
        for (const auto& face : faces) typeface_->addItem(ui::toQt(face));
    }
    const SelectionFormatState s = selection.formatState();
    const bool open = doc && doc->reportOpen && !doc->runActive && !doc->previewOpen;
    const bool text = open && s.textSelected > 0 && !faces.empty();
    typeface_->setEnabled(text);
    size_->setEnabled(text && (!s.face.empty() || s.allScalable));
    if (!text || (s.face.empty() && !s.allScalable)) {
        if (!keepFace) typeface_->setCurrentIndex(-1);
        if (!keepSize) {
            size_->clear();
            size_->setCurrentIndex(-1);
            size_->setEditText({});
        }
    } else {
        if (!keepFace) typeface_->setCurrentIndex(s.face.empty() ? -1 : typeface_->findText(ui::toQt(s.face)));
        if (keepSize) {
            // This early return has to clear updating_ itself, or ApplyFace and ApplySizeText
            // would go on ignoring the user's choices.
            updating_ = false;
            return;
        }
        size_->clear();
        const std::vector<int> fixed = s.face.empty() ? std::vector<int>{} : selection.fixedSizes(s.face);
        const char decimal = reportDecimal(doc);
        for (const auto& entry : sizeBoxEntries(fixed, selection.reportSizes(), s.sizeTenths, decimal))
            size_->addItem(ui::toQt(entry));
        const bool inRange = s.sizeTenths >= kMinSizeTenths && s.sizeTenths <= kMaxSizeTenths;
        // findText compares whole strings, so the search text must be made by the same function
        // and with the same decimal character as the entries: 105 with a comma is sought as 10,5
        // behind one blank. No match gives -1.
        size_->setCurrentIndex(inRange ? size_->findText(ui::toQt(sizeEntryText(s.sizeTenths, decimal))) : -1);
        if (!inRange) size_->setEditText({});
    }
    updating_ = false;
}

void FormatBar::ApplyFace(int index) {
    if (updating_ || index < 0) return;
    SelectionFormat& selection = selection_();
    selection.applyFace(ui::fromQt(typeface_->itemText(index)));
    Q_EMIT formatChanged();
    Q_EMIT focusBack();
}

bool FormatBar::ApplySizeText(const QString& text) {
    if (updating_) return false;
    const CKzDoc* doc = document_();
    SelectionFormat& selection = selection_();
    const SelectionFormatState s = selection.formatState();
    const auto tenths = readSizeTenths(ui::fromQt(text), reportDecimal(doc));
    const std::vector<int> fixed = s.face.empty() ? std::vector<int>{} : selection.fixedSizes(s.face);
    // A face with fixed sizes takes only those it lists.
    const auto listed = [&] { return s.face.empty() || fixed.empty() || selection.fontHasSize(*tenths, s.face); };
    // The order counts: listed reads *tenths, so it may run only after the test that tenths holds
    // a value. The empty list passed to sizeAccepted leaves just the range check, as fixed sizes
    // are judged by fontHasSize.
    if (!doc || s.textSelected == 0 || !tenths || !sizeAccepted(*tenths, {}) || !listed()) {
        QApplication::beep();
        return false;
    }
    selection.applySize(*tenths);
    Q_EMIT formatChanged();
    Q_EMIT focusBack();
    return true;
}

}  // namespace kz
