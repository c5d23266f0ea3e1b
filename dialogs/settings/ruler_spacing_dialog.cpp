/*
 * Takes the grid spacing from a report, lets two sliders change it and stores it back. These are
 * separate steps: rulerSpacingOf supplies the start values, the dialog works on a RulerSpacing
 * without touching the report, and applyRulerSpacing writes the result into it. Spacings are
 * clamped on the way into each step, so an odd number in the report or from a caller reaches
 * neither the sliders nor the page layout.
 */
#include "dialogs/settings/ruler_spacing_dialog.h"

#include <QDialog>
#include <QGroupBox>
#include <QSlider>
#include <algorithm>
#include <memory>

#include "dialogs/fields/dialog_items.h"
#include "document/kz_doc.h"
#include "platform/strings/message_text.h"
#include "platform/ui/template_dialog.h"
#include "platform/ui/text.h"

namespace kz::settings {

namespace {

constexpr int kIdHorizontal = 200, kIdHorizontalCaption = 201, kIdVertical = 202, kIdVerticalCaption = 203;
constexpr int kHelpRulerSpacing = 1034;
constexpr unsigned kStrHorizontalSpacing = 821, kStrVerticalSpacing = 822;
constexpr int kDefaultLinesPerInch = 6;

int clampSpacing(int value) { return std::clamp(value, kMinRulerSpacing, kMaxRulerSpacing); }

}  // namespace

RulerSpacing rulerSpacingOf(const CKzDoc& doc) {
    const int lines = doc.settings[kRsLinesPerInch];
    // A line count of 0 or less counts as not set and gives 6; the clamp alone would make it 4. A
    // count of 40 gives 30.
    return {clampSpacing(doc.CharsPerInch()), clampSpacing(lines > 0 ? lines : kDefaultLinesPerInch)};
}

bool applyRulerSpacing(CKzDoc& doc, const RulerSpacing& spacing) {
    // Kept as stored, before clamping: a report that held 40 lines per inch and now gets 30 counts
    // as changed.
    const int pitchBefore = doc.charsPerInch, linesBefore = doc.settings[kRsLinesPerInch];
    doc.charsPerInch = clampSpacing(spacing.horizontal);
    doc.settings[kRsLinesPerInch] = clampSpacing(spacing.vertical);
    doc.UpdatePageLayout();
    const bool changed = doc.charsPerInch != pitchBefore || doc.settings[kRsLinesPerInch] != linesBefore;
    // Only ever set here: when the spacing is the same, an earlier unsaved change stays marked.
    if (changed) doc.modified = true;
    return changed;
}

bool runRulerSpacingDialog(QWidget* owner, RulerSpacing& spacing, bool verticalFocus) {
    std::unique_ptr<QDialog> d = ui::loadDialogTemplate("10048", owner);
    if (!d) return false;
    QDialog* raw = d.get();
    auto* horizontal = fields::item<QSlider>(raw, kIdHorizontal);
    auto* vertical = fields::item<QSlider>(raw, kIdVertical);
    if (!horizontal || !vertical) return false;
    // The range comes first because a slider bounds its value to the range in force.
    for (QSlider* s : {horizontal, vertical}) s->setRange(kMinRulerSpacing, kMaxRulerSpacing);
    horizontal->setValue(clampSpacing(spacing.horizontal));
    vertical->setValue(clampSpacing(spacing.vertical));
    const auto captions = [raw, horizontal, vertical] {
        fields::item<QGroupBox>(raw, kIdHorizontalCaption)
            ->setTitle(ui::toQt(messageText(kStrHorizontalSpacing, {std::int64_t{horizontal->value()}})));
        fields::item<QGroupBox>(raw, kIdVerticalCaption)
            ->setTitle(ui::toQt(messageText(kStrVerticalSpacing, {std::int64_t{vertical->value()}})));
    };
    // Called once by hand, as the sliders got their values before valueChanged was connected.
    captions();
    for (QSlider* s : {horizontal, vertical}) QObject::connect(s, &QSlider::valueChanged, raw, captions);
    (verticalFocus ? vertical : horizontal)->setFocus();
    fields::onClick(raw, fields::kIdOk, raw, [raw] { raw->accept(); });
    fields::connectCloseAndHelp(raw, kHelpRulerSpacing);
    if (d->exec() != QDialog::Accepted) return false;
    spacing = {horizontal->value(), vertical->value()};
    return true;
}

}  // namespace kz::settings
