// The tokenizer: cuts the pre-scanned working copy into tokens and resolves
// names to fields, table aliases, functions, logical words and keywords.
#include <cstring>
#include <string>

#include "services/space_dot.h"
#include "expr/builtins/builtin_table.h"
#include "expr/run/code_format.h"
#include "expr/compile/compile.h"
#include "expr/run/work_area.h"
#include "expr/expr_strings.h"
#include "model/composite.h"
#include "platform/codepage/codepage.h"
#include "platform/strings/string_table.h"

namespace kz::expr {

namespace {

// Turns one expression string into a run of typed tokens for the compile step, on state held per
// model in CompileState. prescanForCompile must fill the working copy first; getToken is then
// called repeatedly with a position that it moves past each token and the blanks after it.
// Operators, marked words, braces and quoted text are told apart by their first character, and
// whatever is left is scanned as a name and tried against the lookups in a fixed order. Two things
// carry over between calls: the aliasFirst flag, which lets a function steer how its first
// argument is resolved, and the running textRoom total.
constexpr int kAliasLength = 8;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Must list the same characters as kOps in getToken. One that stopped scanName here but was
// missing there would give an empty name, which getToken reports as TokEnd.
bool isOperatorChar(char c) {
    switch (c) {
    case '+':
    case '-':
    case '/':
    case '*':
    case '^':
    case '%':
    case '(':
    case ')':
    case ',':
    case '=':
    case '#':
    case '<':
    case '>':
    case '$': return true;
    default: return false;
    }
}

int skipBlanks(const char* text, int pos, int length) {
    while (pos < length && isBlank(text[pos])) ++pos;
    return pos;
}

// Several names may share a code, as YYYY and YEAR both give 1. No row may use code 0, since
// getToken takes that as no match.
struct KeywordRow {
    const char* name;
    int keywordClass;
    int kind;
    int code;
};

// Date parts first, then time parts, then time pictures.
constexpr KeywordRow kKeywords[] = {
    {"YYYY", kClassDatePart, 24, 1},        {"Q", kClassDatePart, 24, 2},         {"M", kClassDatePart, 24, 3},
    {"Y", kClassDatePart, 24, 4},           {"D", kClassDatePart, 24, 5},         {"W", kClassDatePart, 24, 6},
    {"WW", kClassDatePart, 24, 7},          {"YEAR", kClassDatePart, 24, 1},      {"QUARTER", kClassDatePart, 24, 2},
    {"MONTH", kClassDatePart, 24, 3},       {"DAYOFYEAR", kClassDatePart, 24, 4}, {"DAY", kClassDatePart, 24, 5},
    {"WEEKDAY", kClassDatePart, 24, 6},     {"WEEK", kClassDatePart, 24, 7},      {"H", kClassTimePart, 25, 8},
    {"N", kClassTimePart, 25, 9},           {"S", kClassTimePart, 25, 10},        {"HOURS", kClassTimePart, 25, 8},
    {"MINUTES", kClassTimePart, 25, 9},     {"SECONDS", kClassTimePart, 25, 10},  {"HH", kClassTimePicture, 27, 1},
    {"MM", kClassTimePicture, 27, 2},       {"SS", kClassTimePicture, 27, 3},     {"HH:MM", kClassTimePicture, 27, 4},
    {"HH:MM:SS", kClassTimePicture, 27, 5}, {"MM:SS", kClassTimePicture, 27, 6},
};

// Aliases count only in their first 8 characters: CUSTOMERS1 and CUSTOMERS2 both become CUSTOMER
// and compare equal, so the lower slot wins.
std::string_view cutAlias(std::string_view alias) {
    return alias.substr(0, std::min<std::size_t>(alias.size(), kAliasLength));
}

// The table that an entry's table number stands for (240 is the current
// master alias while names are resolved).
int entryTable(CKzComposite& model, const FieldEntry& e) {
    if (e.tableSlot == kClassNoTable) return exprState(model).currentMasterAlias;
    return e.tableSlot;
}

}  // namespace

bool sameName(std::string_view a, std::string_view b) { return codepage::equalNoCase(a, b); }

// The comparison is exact in case, unlike that of fields and aliases. HH:MM arrives here as one
// name because scanName does not stop at a colon.
KeywordInfo lookupIntervalKeyword(const char* name) {
    for (const auto& row : kKeywords)
        if (std::strcmp(row.name, name) == 0) return {row.keywordClass, row.kind, row.code};
    return {0, 0, 0};
}

// kTokens runs parallel to plainWords: three spellings of true, three of false, then and, or, not.
// Reordering either one alone changes the meaning of the words. 0 means no match.
int lookupLogicalWord(std::string_view name) {
    const auto& words = expressionWords().plainWords;
    static constexpr int kTokens[9] = {TokTrue, TokTrue, TokTrue, TokFalse, TokFalse, TokFalse, TokAnd, TokOr, TokNot};
    for (int i = 0; i < 9; ++i)
        if (name == words[i]) return kTokens[i];
    return 0;
}

// Returns the position of the first character not taken, while name receives the text without its
// escapes, so the two lengths can differ. Points and colons do not end a name, which keeps 1.5,
// A.B and ALIAS::FIELD whole for the callers.
int scanName(const char* text, int pos, int length, std::string& name) {
    name.clear();
    while (pos < length) {
        char c = text[pos];
        if (isBlank(c) || isOperatorChar(c) || c == '!' || c == '\'' || c == '"' || c == '[' || c == '{') break;
        // A backslash takes the next character literally, even a blank or an operator: UNIT\-PRICE
        // yields UNIT-PRICE, 10 characters from 11. A backslash at the very end of the text is
        // kept as an ordinary character.
        if (c == '\\' && pos + 1 < length) {
            name += text[pos + 1];
            pos += 2;
            continue;
        }
        name += c;
        ++pos;
    }
    return pos;
}

bool findTableAlias(CKzComposite& model, std::string_view name, int& tableNumber) {
    CompileState& cs = compileState(model);
    // The flag is used up by the first alias lookup whatever its outcome, so it affects one name
    // only. When that lookup fails, getToken goes on to the field lookup.
    cs.aliasFirst = false;
    if (name.find(':') != std::string_view::npos) return false;
    // In the SQL edition a point separates alias and field, so such a name is left to
    // lookupFieldName.
    if (cs.sqlEdition && name.find('.') != std::string_view::npos) return false;
    std::string_view alias = cutAlias(name);
    for (int i = 0; i < kMaxTables; ++i) {
        const TableSlot* slot = model.Slot(i);
        if (slot && !slot->alias.empty() && sameName(cutAlias(slot->alias), alias)) {
            tableNumber = i;
            // Reserves what the alias would need if it grew to full length: ABC adds 5. The cut
            // above keeps this from going negative.
            cs.textRoom += kAliasLength - int(alias.size());
            return true;
        }
    }
    const ExprState& es = exprState(model);
    if (es.hasTextFile && sameName(cutAlias(es.textFileAlias), alias)) {
        tableNumber = kClassTextFile;
        cs.textRoom += kAliasLength - int(alias.size());
        return true;
    }
    return false;
}

// Answers true with the entry's index, or true with -1 when the name is ambiguous, so callers must
// test the number as well as the result. Entries before fieldListStart are not considered.
bool lookupFieldName(CKzComposite& model, std::string_view name, int& fieldNumber, bool check) {
    CompileState& cs = compileState(model);
    const ExprState& es = exprState(model);
    int table = -1;
    std::string_view alias;
    std::string_view fieldName = name;
    std::size_t sep = name.find("::");
    if (!cs.sqlEdition && sep != std::string_view::npos) {
        alias = cutAlias(name.substr(0, sep));
        fieldName = name.substr(sep + 2);
    }
    auto resolveAlias = [&](std::string_view a) {
        for (int i = 0; i < kMaxTables; ++i) {
            const TableSlot* slot = model.Slot(i);
            if (slot && !slot->alias.empty() && sameName(cutAlias(slot->alias), a)) return i;
        }
        if (es.hasTextFile && sameName(cutAlias(es.textFileAlias), a)) return int(kClassTextFile);
        return -1;
    };
    // Finds the first match from the given index on, passing over empty and duplicate entries. A
    // negative table number matches entries of any table.
    auto search = [&](std::string_view fname, int tbl, int from) {
        int n = int(model.fieldCount());
        for (int i = from; i < n; ++i) {
            const FieldEntry* e = model.fields[std::size_t(i)].get();
            if (!e || e->isDuplicate()) continue;
            if (tbl >= 0 && entryTable(model, *e) != tbl) continue;
            if (sameName(e->name, fname)) return i;
        }
        return -1;
    };

    int found = -1;
    // The second half of the test keeps a name like ::PRICE on the qualified path although its
    // alias is empty. Otherwise PRICE would be looked up in all tables.
    if (!alias.empty() || (!cs.sqlEdition && sep != std::string_view::npos)) {
        table = resolveAlias(alias);
        if (table < 0) return false;
        found = search(fieldName, table, cs.fieldListStart);
    } else {
        found = search(fieldName, -1, cs.fieldListStart);
        // The whole name goes first because a field name may itself contain points. Only after
        // that fails is it split, so A.B.C becomes alias A and field B.C.
        if (found < 0 && cs.sqlEdition) {
            // alias.name: the whole name failed; split it at its first point.
            std::size_t dot = name.find('.');
            if (dot != std::string_view::npos) {
                alias = cutAlias(name.substr(0, dot));
                fieldName = name.substr(dot + 1);
                table = resolveAlias(alias);
                if (table < 0) return false;
                found = search(fieldName, table, cs.fieldListStart);
            }
        }
    }
    if (found < 0) return false;
    fieldNumber = found;
    // Only an unqualified name can be ambiguous. The second search starts just after the first
    // hit; without check the first hit is simply used.
    if (check && table < 0 && search(fieldName, -1, found + 1) >= 0) fieldNumber = -1;

    // Room for later renames: an alias of up to 8 characters with its
    // qualifier, and a computed entry's name of up to 10.
    if (int(alias.size()) < kAliasLength) cs.textRoom += kAliasLength - int(alias.size());
    // An unqualified name also needs room for the separator, one point or two colons. Outside the
    // SQL edition a plain PRICE thus adds 8 + 2 = 10, while INV::PRICE adds only 5.
    if (table < 0) cs.textRoom += cs.sqlEdition ? 1 : 2;
    const FieldEntry* e = model.fields[std::size_t(found)].get();
    if (e->isUserDefined()) cs.textRoom += 10 - int(fieldName.size());
    return true;
}

// Exact matches come before abbreviations, and built-ins before user functions within each, so a
// user function with a full match beats an abbreviated built-in. Abbreviations need at least 4
// characters. A built-in gives its table row, a user function its negated id.
bool findFunction(CKzComposite& model, std::string_view name, int& code) {
    CompileState& cs = compileState(model);
    Edition edition = cs.sqlEdition ? Edition::Sql : Edition::Xbase;
    const std::uint8_t* params = nullptr;
    bool found = false;

    auto udfRoom = [&](std::string_view n) {
        cs.textRoom += 20 - int(n.size());
        cs.udfTextRoom += 20 - int(n.size());
    };
    // In prefix mode the first function whose name begins with the given text wins, so the order
    // of the list decides between several candidates.
    auto udfPass = [&](bool prefix) {
        if (!cs.udfs) return false;
        int count = cs.udfs->count();
        UdfInfo info;
        for (int i = 0; i < count; ++i) {
            if (!cs.udfs->at(i, info)) continue;
            bool hit = prefix ? (info.name.size() >= name.size() && sameName(info.name.substr(0, name.size()), name))
                              : sameName(info.name, name);
            if (hit) {
                code = -info.id;
                params = info.parameters;
                udfRoom(info.name);
                return true;
            }
        }
        return false;
    };

    int row = findBuiltinExact(name, edition);
    if (row >= 0) {
        code = row;
        params = builtinEntry(row, edition)->argumentList;
        found = true;
    } else if (udfPass(false)) {
        found = true;
    } else if (name.size() >= 4) {
        row = findBuiltinAbbreviation(name, edition);
        if (row >= 0) {
            code = row;
            params = builtinEntry(row, edition)->argumentList;
            found = true;
        } else if (udfPass(true)) {
            found = true;
        }
    }
    if (!found) return false;
    // Tells the next name lookup in getToken to try table aliases before fields, when the first
    // parameter is a table alias, optional or not. It is assigned on every successful lookup,
    // which also clears a flag left by an earlier function.
    cs.aliasFirst =
        params && params[0] >= 1 && params[0] <= 127 && (params[1] & std::uint8_t(~kArgOptional)) == kArgTableAlias;
    return true;
}

// Fills cs.text, which getToken reads, so it has to run before the first token is fetched.
int prescanForCompile(CKzComposite& model, std::string_view text) {
    CompileState& cs = compileState(model);
    return prescanExpression(text, cs.text, cs.sqlEdition, cs.textLimit);
}

// On success pos ends at the next token and size is the byte count for the value, 0 for operators
// and words that carry none. check asks for ambiguous fields to be reported and for pos to stay at
// the start of a name that cannot be resolved.
int getToken(CKzComposite& model, int& pos, TokenValue& value, int& size, bool check) {
    CompileState& cs = compileState(model);
    ExprState& es = exprState(model);
    const char* text = cs.text.text;
    const int length = cs.text.length;
    size = 0;
    pos = skipBlanks(text, pos, length);
    if (pos >= length) return TokEnd;

    char c = text[pos];
    static constexpr char kOps[] = "+-/*^%(),=#<>$";
    static constexpr int kOpTokens[] = {TokPlus,     TokMinus,     TokDivide,     TokMultiply, TokPower,
                                        TokPercent,  TokOpenParen, TokCloseParen, TokComma,    TokEqual,
                                        TokNotEqual, TokLess,      TokGreater,    TokContains};
    // strchr also finds the terminating zero, so the test of c is needed: a zero byte in the text
    // would otherwise index kOpTokens at 14, one past its end.
    if (const char* op = std::strchr(kOps, c); op && c) {
        int tok = kOpTokens[op - kOps];
        char next = pos + 1 < length ? text[pos + 1] : 0;
        int advance = 1;
        // Both characters must be adjacent, so "< =" with a blank between gives two tokens. The
        // spellings ** and ^ share one token, as do <> and #.
        if (c == '*' && next == '*') {
            tok = TokPower;
            advance = 2;
        } else if (c == '<' && next == '>') {
            tok = TokNotEqual;
            advance = 2;
        } else if (c == '<' && next == '=') {
            tok = TokLessEqual;
            advance = 2;
        } else if (c == '>' && next == '=') {
            tok = TokGreaterEqual;
            advance = 2;
        }
        pos = skipBlanks(text, pos + advance, length);
        return tok;
    }

    if (c == '!') {
        const auto& words = expressionWords();
        static constexpr int kWordTokens[5] = {TokAnd, TokOr, TokNot, TokTrue, TokFalse};
        for (int w = 0; w < 5; ++w) {
            int inner = words.innerLength[w];
            // Makes sure the closing mark still lies inside the text. With pos 10 and an inner
            // length of 3, the word is at 11 to 13, the mark at 14, and scanning resumes at 15.
            if (inner <= 0 || pos + 1 + inner >= length) continue;
            if (std::memcmp(text + pos + 1, words.operatorWords[w].data() + 1, std::size_t(inner)) != 0) continue;
            if (text[pos + 1 + inner] != '!') continue;
            pos = skipBlanks(text, pos + inner + 2, length);
            return kWordTokens[w];
        }
        return TokUnrecognized;
    }

    if (c == '{') {
        const char* close = static_cast<const char*>(std::memchr(text + pos, '}', std::size_t(length - pos)));
        if (!close) return TokUnrecognized;
        int closePos = int(close - text);
        std::string inside(text + pos + 1, std::size_t(closePos - pos - 1));
        if (int(inside.size()) > es.maxText()) inside.resize(std::size_t(es.maxText()));
        std::size_t b = inside.find_first_not_of(" \t");
        // Braces holding only spaces and tabs are a token of their own and never reach the date
        // parser.
        if (b == std::string::npos) {
            pos = skipBlanks(text, closePos + 1, length);
            return TokEmptyBraces;
        }
        std::int32_t day = kBlankDate;
        double time = 0;
        // Refreshed before each parse because the parser gets the space-dot character only through
        // these settings.
        cs.dateSettings.spaceDot = static_cast<unsigned char>(model.compare.spaceDotChar);
        int kind = kz::parseDateTime(inside, cs.dateSettings, time, day);
        if (kind < 1 || kind > 3) {
            // Leaves the position on the closing brace, whereas a missing brace leaves it on the
            // opening one.
            pos = closePos;
            return TokUnrecognized;
        }
        value.code = day;
        value.time = time;
        pos = skipBlanks(text, closePos + 1, length);
        if (kind == 1) {
            size = 4;
            return TokDate;
        }
        if (kind == 2) {
            size = 12;
            return TokDateTime;
        }
        size = 9;
        return TokTime;
    }

    if (c == '\'' || c == '"' || c == '[') {
        // There is no escape inside a literal: it ends at the first closer. Text containing one
        // kind of quote must be enclosed in another, as in "it's" or [it's].
        char closer = c == '[' ? ']' : c;
        const char* close =
            static_cast<const char*>(std::memchr(text + pos + 1, closer, std::size_t(length - pos - 1)));
        if (!close) return TokUnrecognized;
        int closePos = int(close - text);
        int n = closePos - pos - 1;
        // Excess characters are dropped without an error, but pos still moves past the real
        // closer. value.text must hold maxText() characters and a zero.
        if (n > es.maxText()) n = es.maxText();
        unsigned char spaceDot = static_cast<unsigned char>(model.compare.spaceDotChar);
        for (int i = 0; i < n; ++i) {
            char ch = text[pos + 1 + i];
            // Spaces are stored as the model's space-dot character, so the token's text can differ
            // from the source text byte for byte.
            value.text[i] = ch == ' ' ? char(spaceDot) : ch;
        }
        value.text[n] = 0;
        value.textLength = n;
        // Counts the characters kept and the closing zero on top of 4 bytes: 'ABC' gives 8.
        size = 4 + n + 1;
        pos = skipBlanks(text, closePos + 1, length);
        return TokString;
    }

    // A name.
    int start = pos;
    std::string name;
    int after = scanName(text, pos, length, name);
    name.resize(
        spacedot::trimmedLength(std::string_view(name), static_cast<unsigned char>(model.compare.spaceDotChar)));
    if (name.empty()) {
        pos = after;
        return TokEnd;
    }
    int next = skipBlanks(text, after, length);
    // Looking ahead for a parenthesis decides when functions are tried. Followed by one, a name is
    // tried as a function before fields; without one, functions come last, so a field sharing a
    // function's name stays reachable.
    bool paren = next < length && text[next] == '(';
    auto accept = [&](int tok) {
        pos = next;
        return tok;
    };

    // Numbers come first, so a field or alias whose name reads as a number is not found by that
    // bare name.
    if (parseNumberLiteral(name, value.decimals, value.number)) {
        size = 9;
        return accept(TokNumber);
    }
    int code = 0;
    if (paren && findFunction(model, name, code)) {
        value.code = code;
        size = 4;
        return accept(TokFunction);
    }
    if (cs.aliasFirst && findTableAlias(model, name, code)) {
        value.code = code;
        size = 4;
        return accept(TokAlias);
    }
    int fieldNumber = 0;
    if (lookupFieldName(model, name, fieldNumber, check)) {
        if (fieldNumber < 0) {
            // Goes back to the start of the name so that the caller can point at it.
            pos = start;
            return TokAmbiguousField;
        }
        value.code = fieldNumber;
        size = 4;
        return accept(TokField);
    }
    if (!cs.aliasFirst && findTableAlias(model, name, code)) {
        value.code = code;
        size = 4;
        return accept(TokAlias);
    }
    // Logical words and keywords follow the fields and aliases, so a field named M or DAY hides
    // the keyword of that name.
    if (int word = lookupLogicalWord(name)) return accept(word);
    KeywordInfo kw = lookupIntervalKeyword(name.c_str());
    if (kw.code) {
        value.keywordClass = kw.keywordClass;
        value.keywordKind = kw.kind;
        value.keywordCode = kw.code;
        size = 2;
        return accept(TokKeyword);
    }
    if (!paren && findFunction(model, name, code)) {
        value.code = code;
        size = 4;
        return accept(TokFunction);
    }
    if (check)
        pos = start;
    else
        pos = next;
    return TokUnrecognized;
}

}  // namespace kz::expr

namespace kz::expr {

// Takes the order from the first letter of the document's date order: y is year first, d is day
// first, anything else month first. The work is done by the overload that takes these settings
// explicitly.
bool expandDateLiterals(CKzComposite& model, std::string& text, bool force19) {
    const kz::DateOrder& o = compileState(model).dateSettings.dateOrder;
    DateOrder order = o.order[0] == 'y'   ? DateOrder::YearMonthDay
                      : o.order[0] == 'd' ? DateOrder::DayMonthYear
                                          : DateOrder::MonthDayYear;
    return expandDateLiterals(text, order, o.separator, currentLocalYear(), force19,
                              static_cast<unsigned char>(model.compare.spaceDotChar));
}

// An empty result means the date is valid; otherwise the message to show is returned. The text
// must have exactly 8 characters, so 01/02/24 goes to the parser while 1/2/24 is refused at once.
std::optional<std::string> validateDateText(std::string_view text) {
    DayNumber day = kBlankDate;
    if (text.size() == 8 && parseMdyDate(text, day) == 0) return std::nullopt;
    // The built-in English text serves only when the string table has no entry, so a refused date
    // always yields a message.
    if (auto t = stringTableText(kStrInvalidDate)) return std::string(*t);
    return std::string("Invalid date");
}

}  // namespace kz::expr
