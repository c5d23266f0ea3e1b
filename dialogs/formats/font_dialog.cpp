#include <QFontDialog>
#include <algorithm>
#include <cmath>

#include "dialogs/formats/selection_fonts.h"
#include "platform/ui/text.h"

namespace kz::formats {

bool chooseFont(QWidget* owner, FontChoice& choice) {
    QFont initial;
    if (!choice.face.empty()) initial.setFamily(ui::toQt(choice.face));
    initial.setPointSizeF(choice.size / 10.0);
    initial.setBold((choice.style & 1u) != 0);
    initial.setItalic((choice.style & 2u) != 0);
    initial.setUnderline((choice.style & 4u) != 0);
    initial.setStrikeOut((choice.style & 8u) != 0);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, initial, owner, QString(), QFontDialog::DontUseNativeDialog);
    if (!ok) return false;
    choice.face = ui::fromQt(chosen.family());
    choice.size = std::clamp(static_cast<int>(std::lround(chosen.pointSizeF() * 10.0)), kMinFontSize, kMaxFontSize);
    choice.style = (chosen.bold() ? 1u : 0u) | (chosen.italic() ? 2u : 0u) | (chosen.underline() ? 4u : 0u) |
                   (chosen.strikeOut() ? 8u : 0u);
    return true;
}

}  // namespace kz::formats
