// Display formats of numeric result columns.
#include "sql/number_column_format.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <sqlext.h>

#include "services/number_format.h"

namespace kz::sql {

namespace {

// The alignment bits of the column formats: right-aligned.
constexpr std::uint32_t kRightAligned = 0x3000;
// A number written as text in the general form takes this width, as a
// literal does.
constexpr int kGeneralWidth = 20;

// A precision and scale as a format: at most 19 digits; a wider column
// keeps its integer digits and gives up decimals; at most 15 decimals.
NumberColumnFormat fixedFormat(int precision, int scale, std::uint32_t picture) {
    NumberColumnFormat f;
    f.picture = picture;
    f.width = std::min(precision, 19);
    f.decimals = precision > 19 ? std::max(scale - precision + 19, 0) : scale;
    if (f.decimals > 15) {
        f.width -= f.decimals - 15;
        f.decimals = 15;
    }
    f.decimals = std::max(f.decimals, 0);
    return f;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::optional<int> smallNumber(std::string_view s) {
    s = trimmed(s);
    int n = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (ec != std::errc() || end != s.data() + s.size() || n < 0 || n > 1000) return std::nullopt;
    return n;
}

}  // namespace

std::optional<DeclaredScale> declaredScaleOf(std::string_view typeText) {
    const std::size_t open = typeText.find('(');
    const std::size_t close = typeText.find(')', open == std::string_view::npos ? 0 : open);
    if (open == std::string_view::npos || close == std::string_view::npos ||
        !trimmed(typeText.substr(close + 1)).empty())
        return std::nullopt;
    const std::string_view inside = typeText.substr(open + 1, close - open - 1);
    const std::size_t comma = inside.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const auto precision = smallNumber(inside.substr(0, comma));
    const auto scale = smallNumber(inside.substr(comma + 1));
    if (!precision || !scale || *precision < 1 || *scale > *precision) return std::nullopt;
    return DeclaredScale{*precision, *scale};
}

bool isFloatingKind(qe::ColumnKind kind) { return kind == qe::ColumnKind::Real || kind == qe::ColumnKind::Double; }

NumberColumnFormat numberColumnFormat(qe::ColumnKind kind, const qe::ColumnInfo& column,
                                      std::string_view declaredType) {
    if (kind == qe::ColumnKind::Decimal || kind == qe::ColumnKind::Money) {
        const int precision = static_cast<int>(std::min<std::uint64_t>(column.size, 1000));
        return fixedFormat(precision, column.decimals, kind == qe::ColumnKind::Money ? 12294 : 12293);
    }
    if (isFloatingKind(kind)) {
        // A floating column's decimal digits are no scale (drivers say 0,
        // or guess from the rows at hand): only a declaration gives one.
        std::optional<DeclaredScale> declared = declaredScaleOf(declaredType);
        if (!declared) declared = declaredScaleOf(column.typeName);
        if (declared) return fixedFormat(declared->precision, declared->scale, 12293);
        return NumberColumnFormat{kGeneralWidth, 0, kRightAligned | kNumGeneral};
    }
    // An integer column is as wide as its type's widest value, the sign
    // counted ("-2147483648", "-9223372036854775808"), so that every value
    // it can hold prints whole; small integers keep six.
    NumberColumnFormat f;
    if (kind == qe::ColumnKind::Integer) f.width = column.sqlType == SQL_BIGINT ? 20 : 11;
    return f;
}

}  // namespace kz::sql
