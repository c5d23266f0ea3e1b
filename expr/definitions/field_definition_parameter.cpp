// Run-time parameter values: a typed value becomes the parameter's constant
// code and a literal text that reads back as the same constant.
#include "expr/definitions/field_definition.h"

#include <algorithm>
#include <charconv>

#include "services/date_text.h"
#include "expr/run/code_format.h"
#include "expr/compile/compile.h"
#include "expr/definitions/definition_errors.h"
#include "expr/run/work_area.h"
#include "model/composite.h"
#include "platform/codepage/codepage.h"
#include "model/field_entry.h"

namespace kz::expr {

// The three pairs are tried in order and the first whose closing character is missing from the
// text is used, so a text holding a single quote gets double quotes, and an empty text gives two
// single quotes. Only the closing character matters: a text with "[" but no "]" may still go in
// brackets.
std::string quoteTextLiteral(std::string_view text) {
    for (auto [open, close] : {std::pair{'\'', '\''}, std::pair{'"', '"'}, std::pair{'[', ']'}})
        if (text.find(close) == std::string_view::npos)
            return std::string(1, open) + std::string(text) + std::string(1, close);
    // Every delimiter is in the text: pieces that each lack the single quote
    // or the double quote, joined with "+".
    std::string out;
    std::size_t i = 0;
    // Each piece is quoted with the quote that does not stand at its start, so every piece takes
    // at least one character and the loop ends. The text a'b"c] gives the pieces a, then 'b, then
    // "c], and comes out as 'a' + "'b" + '"c]'.
    while (i < text.size()) {
        char avoid = text.find('\'', i) == i ? '"' : '\'';
        std::size_t end = text.find(avoid, i);
        if (end == std::string_view::npos) end = text.size();
        if (!out.empty()) out += " + ";
        char q = avoid;
        out += q;
        out.append(text.substr(i, end - i));
        out += q;
        i = end;
    }
    return out;
}

// Code and text are built in local variables first. Each error return comes before the first write
// to param, so a refused value leaves the parameter as it was.
int setParameterValue(CKzComposite& model, FieldEntry& param, std::string_view typed) {
    const CompileState& cs = compileState(model);
    const ExprState& es = exprState(model);
    std::string value(typed);
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.pop_back();
    std::size_t lead = value.find_first_not_of(" \t");
    // Character values use value, which keeps its leading blanks; the other types read trimmed,
    // which has none on either side.
    std::string trimmed = lead == std::string::npos ? std::string() : value.substr(lead);

    std::vector<std::uint8_t> code;
    std::string text;
    auto u32 = [&](std::uint32_t v) {
        std::uint8_t b[4];
        writeU32(b, v);
        code.insert(code.end(), b, b + 4);
    };
    auto f64 = [&](double v) {
        std::uint8_t b[8];
        writeDouble(b, v);
        code.insert(code.end(), b, b + 8);
    };
    const std::uint32_t type = param.valueType();
    if (type & kFfNumeric) {
        double v = 0;
        const char* b = trimmed.data();
        const char* e = b + trimmed.size();
        bool negative = b != e && *b == '-';
        if (b != e && (*b == '-' || *b == '+')) ++b;
        // The sign is taken off first because from_chars does not accept a plus. The fixed format
        // stops at an exponent, so "1e5" leaves characters unread and is refused, as is a lone
        // sign.
        auto res = std::from_chars(b, e, v, std::chars_format::fixed);
        if (trimmed.empty())
            v = 0;
        else if (res.ec != std::errc() || res.ptr != e)
            return kErrInvalidArgument;
        std::size_t point = trimmed.find('.');
        // The count includes the point itself: "12.50" gives 3, "12." gives 1 and "12" gives 0.
        int decimals = point == std::string::npos ? 0 : int(trimmed.size() - point);
        code.push_back(OpPushNumber);
        code.push_back(std::uint8_t(std::min(decimals, 255)));
        f64(v);
        // A minus becomes an instruction of its own after the number. For "-0" both it and the
        // minus in the text are left out.
        if (negative && v != 0) code.push_back(OpNegate);
        // The digits as typed, so that the text reads back with the same
        // decimals byte.
        text = (negative && v != 0 ? "-" : "") + std::string(b, e);
        if (text.empty()) text = "0";
    } else if (type & kFfLogical) {
        std::string up;
        for (char c : trimmed) up += char(codepage::toUpper(static_cast<unsigned char>(c)));
        const auto& w = expressionWords();
        // The value is compared in upper case. An empty one counts as no, and a word in neither
        // list is refused.
        bool yes = up == w.plainWords[0] || up == w.plainWords[1] || up == w.plainWords[2] ||
                   up == w.operatorWords[3] || up == "T" || up == "Y";
        bool no = up.empty() || up == w.plainWords[3] || up == w.plainWords[4] || up == w.plainWords[5] ||
                  up == w.operatorWords[4] || up == "F" || up == "N";
        if (!yes && !no) return kErrInvalidArgument;
        code.push_back(yes ? OpPushTrue : OpPushFalse);
        text = yes ? w.operatorWords[3] : w.operatorWords[4];
    } else if (type & (kFfDate | kFfDateTime | kFfTime)) {
        // The stored text is wrapped in braces, so a brace inside the value would break the
        // literal.
        if (trimmed.find('}') != std::string::npos || trimmed.find('{') != std::string::npos) return kErrInvalidDate;
        DayNumber day = kBlankDate;
        double time = 0;
        int kind = trimmed.empty() ? 0 : kz::parseDateTime(trimmed, cs.dateSettings, time, day);
        if (type & kFfDate) {
            // An empty value is a valid blank date with the text {}, while the date-time and time
            // branches refuse it. Result 1 is a date alone, 2 a date with a time and 3 a time
            // alone; a date alone given to a date-time parameter gets time 0.
            if (kind != 1 && !trimmed.empty()) return kErrInvalidDate;
            code.push_back(OpPushDate);
            u32(std::uint32_t(day));
        } else if (type & kFfDateTime) {
            if (kind != 1 && kind != 2) return kErrInvalidDate;
            code.push_back(OpPushDateTime);
            u32(std::uint32_t(day));
            f64(kind == 1 ? 0.0 : time);
        } else {
            if (kind != 3) return kErrInvalidDate;
            code.push_back(OpPushTime);
            f64(time);
        }
        text = "{" + trimmed + "}";
    } else {
        std::string literal = value;
        // The cut comes before the width and the literal are made, so code, text and width agree.
        if (int(literal.size()) > es.maxText()) literal.resize(std::size_t(es.maxText()));
        std::string stored = literal;
        for (char& c : stored)
            if (c == ' ') c = char(static_cast<unsigned char>(model.compare.spaceDotChar));
        if (type & kFfMemo) {
            if (!stored.empty()) return kErrInvalidArgument;
            code.push_back(OpPushEmptyMemo);
        } else {
            code.push_back(OpPushText);
            // The length counts the closing zero byte: "abc" is written as 4, then the three
            // characters and 0.
            u32(std::uint32_t(stored.size() + 1));
            code.insert(code.end(), stored.begin(), stored.end());
            code.push_back(0);
            // The value's width is the typed text's: the run sizes the
            // parameter's value buffer by it, so a value longer than the
            // design default fits.
            param.resultSizeLow = std::uint8_t(stored.size() & 0xFF);
            // A width of 300 is kept as low byte 44 and high byte 1.
            param.resultSizeHigh = std::uint8_t((stored.size() >> 8) & 0xFF);
        }
        text = quoteTextLiteral(stored);
    }
    code.push_back(OpEnd);
    param.code = std::move(code);
    param.exprText = text;
    param.fieldFlags |= kFfUserDefined | kFfCalculation;
    param.optionFlags |= 0x10;
    return 0;
}

}  // namespace kz::expr
