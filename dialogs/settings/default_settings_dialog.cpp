/*
 * Builds the defaults dialog from its template, fills the controls from the model's starting
 * values and runs it modally. One local DefaultValues serves both directions: small tables pair
 * control ids with pointers into it, for filling the controls and again for reading them when OK
 * is pressed. The model judges and stores the result in apply, so closing the dialog any other way
 * leaves the settings as they were. The spin buttons work only on the text of their edit boxes,
 * and that text is what OK reads.
 */
#include "dialogs/settings/default_settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <memory>

#include "dialogs/fields/dialog_items.h"
#include "dialogs/formats/format_pages.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/ui/color_list.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::settings {

namespace {

using fields::item;

constexpr unsigned kStrMarginsInches = 152, kStrMarginsCentimeters = 153;
constexpr int kHelpDefaultSettings = 1016;

}  // namespace

bool runDefaultSettingsDialog(QWidget* owner, DefaultSettingsModel& model, const std::vector<std::string>& faces,
                              bool sharedUpdate) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("DGlobDef", owner);
    // A template that fails to load looks like a cancelled dialog to the caller.
    if (!d) return false;
    QDialog* raw = d.get();
    DefaultValues v = model.start();
    auto* paper = item<QComboBox>(raw, kIdDefPaper);
    auto* userPaper = item<QLabel>(raw, kIdDefUserPaper);
    item<QGroupBox>(raw, kIdDefMargins)
        ->setTitle(ui::toQt(messageText(model.metric() ? kStrMarginsCentimeters : kStrMarginsInches)));
    // Each line carries its paper code: the choice is read back by code.
    for (const layout::PaperLine& line : model.papers().lines()) paper->addItem(ui::toQt(line.name), line.code);
    paper->setEnabled(model.papers().enabled() && !model.papers().lines().empty());
    // Set before the signal is connected, so the size label needs its own first call below. An
    // index of -1 leaves the box with no choice.
    paper->setCurrentIndex(v.paper);
    const auto showUserPaper = [&](int line) {
        userPaper->setText(ui::toQt(model.papers().ShowUserPaperSize(line, model.metric())));
    };
    showUserPaper(v.paper);
    QObject::connect(paper, QOverload<int>::of(&QComboBox::currentIndexChanged), raw, showUserPaper);

    // The pointers lead into v, which has to stay in place until the dialog has closed.
    const std::pair<int, std::string*> edits[] = {
        {kIdDefTop, &v.top},      {kIdDefBottom, &v.bottom},         {kIdDefLeft, &v.left},
        {kIdDefRight, &v.right},  {kIdDefHorizontal, &v.horizontal}, {kIdDefVertical, &v.vertical},
        {kIdDefPoints, &v.points}};
    for (const auto& [id, text] : edits) item<QLineEdit>(raw, id)->setText(ui::toQt(*text));
    // The margins and ruler spacings take only digits (the margins also
    // their decimal point); any other key beeps and goes nowhere.
    for (int id : {kIdDefTop, kIdDefBottom, kIdDefLeft, kIdDefRight})
        formats::filterNumberEdit(ui::dialogItem(raw, id), '.');
    // No decimal character is passed here because parseWhole refuses one. The point size gets no
    // key filter; its text is judged when OK is pressed.
    for (int id : {kIdDefHorizontal, kIdDefVertical}) formats::filterNumberEdit(ui::dialogItem(raw, id));
    // The margins' spin buttons only give steps; each step moves its margin.
    const std::pair<int, int> marginSpins[] = {{kIdDefTopSpin, kIdDefTop},
                                               {kIdDefBottomSpin, kIdDefBottom},
                                               {kIdDefLeftSpin, kIdDefLeft},
                                               {kIdDefRightSpin, kIdDefRight}};
    for (const auto& [spin, edit] : marginSpins) {
        auto* e = item<QLineEdit>(raw, edit);
        // The edit is captured by value, since the loop moves on before any step arrives. At
        // either end stepMargin returns nothing and the text stays.
        formats::connectStepSpin(ui::dialogItem(raw, spin), [e](int direction) {
            if (std::optional<std::string> next = stepMargin(ui::fromQt(e->text()), direction))
                e->setText(ui::toQt(*next));
            e->deselect();
        });
    }
    // The ruler spacings' spin buttons hold the spacing, 4 to 30.
    for (const auto& [spin, edit] : {std::pair{kIdDefHorizontalSpin, kIdDefHorizontal},
                                     std::pair{kIdDefVerticalSpin, kIdDefVertical}}) {
        auto* s = item<QSpinBox>(raw, spin);
        auto* e = item<QLineEdit>(raw, edit);
        if (!s || !e) continue;
        s->setRange(4, 30);
        // Done before the connections, so a stored spacing outside the range is not rewritten:
        // with 2 stored, the spin box holds 4 but the edit still shows 2, which OK then refuses.
        s->setValue(e->text().toInt());
        QObject::connect(s, &QSpinBox::valueChanged, e, [e](int value) { e->setText(QString::number(value)); });
        // textEdited comes only from the user's typing, not from setText, so the spin box's own
        // changes do not come back here.
        QObject::connect(e, &QLineEdit::textEdited, s, [s](const QString& text) {
            bool ok = false;
            const int value = text.trimmed().toInt(&ok);
            // Half-typed numbers leave the spin box alone: the 1 of "12" is below the minimum, and
            // the spin box follows at 12.
            if (!ok || value < s->minimum() || value > s->maximum()) return;
            // Without the blocker the new value would be written back into the edit while the user
            // types, turning "08" into "8".
            const QSignalBlocker block(s);
            s->setValue(value);
        });
    }
    const std::tuple<int, std::vector<const char*>, std::string*> lists[] = {
        {kIdDefTrue, {"T", "True", "Yes"}, &v.trueText}, {kIdDefFalse, {"F", "False", "No"}, &v.falseText}};
    for (const auto& [id, offered, text] : lists) {
        auto* box = item<QComboBox>(raw, id);
        for (const char* o : offered) box->addItem(QString::fromLatin1(o));
        box->setEditText(ui::toQt(*text));
        // A combo box has a line edit only when it is editable, hence the test.
        if (QLineEdit* e = box->lineEdit()) e->setMaxLength(15);
    }
    auto* face = item<QComboBox>(raw, kIdDefFace);
    for (const std::string& f : faces) face->addItem(ui::toQt(f));
    face->setEditText(ui::toQt(v.face));
    if (QLineEdit* e = face->lineEdit()) e->setMaxLength(32);
    auto* colour = item<QComboBox>(raw, kIdDefColour);
    ui::fillColorList(colour, false);
    colour->setCurrentIndex(v.colour);
    item<QCheckBox>(raw, kIdDefSnap)->setChecked(v.snap);
    auto* allow = item<QCheckBox>(raw, kIdDefAllowUpdate);
    allow->setChecked(v.allowUpdate);
    // When hidden, the box still holds the stored choice, so OK reads back the same one.
    allow->setVisible(sharedUpdate);

    // Reads every control afresh on each press, so a second try after a refusal starts from what
    // is on screen. The captured locals stay alive because exec below does not return until the
    // dialog closes.
    fields::onClick(raw, fields::kIdOk, raw, [&, raw] {
        // This is the line's index, not its code: apply looks the code up in the model's list, so
        // the box must keep that list's order.
        v.paper = paper->currentIndex();
        for (const auto& [id, text] : edits) *text = ui::fromQt(item<QLineEdit>(raw, id)->text());
        for (const auto& [id, offered, text] : lists) *text = ui::fromQt(item<QComboBox>(raw, id)->currentText());
        v.face = ui::fromQt(face->currentText());
        // No selection gives -1, which is taken as the first colour.
        v.colour = std::max(colour->currentIndex(), 0);
        v.snap = item<QCheckBox>(raw, kIdDefSnap)->isChecked();
        v.allowUpdate = allow->isChecked();
        // After a refusal v holds the refused entries, but the settings are unchanged.
        if (std::optional<layout::LayoutRefusal> refused = model.apply(v)) {
            showMessage(kMsgError, refusalText(*refused));
            if (QWidget* w = ui::dialogItem(raw, refused->control)) w->setFocus();
            return;
        }
        raw->accept();
    });
    fields::connectCloseAndHelp(raw, kHelpDefaultSettings);
    return d->exec() == QDialog::Accepted;
}

}  // namespace kz::settings
