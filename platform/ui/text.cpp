/*
 * Converts in two steps through UTF-8: the codepage functions handle the ANSI side and Qt the
 * Unicode side, with lengths passed explicitly.
 */
#include "platform/ui/text.h"

#include "platform/codepage/codepage.h"

namespace kz::ui {

QString toQt(std::string_view ansi) {
    std::string utf8 = kz::codepage::toUtf8(ansi);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string fromQt(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    return kz::codepage::fromUtf8(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace kz::ui
