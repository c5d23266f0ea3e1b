// Operator and function templates of kqdsql.ini, and the ODBC scalar
// functions a driver has.
#include "sql/sql_templates.h"

#include <sqlext.h>
#include <strings.h>

#include <array>
#include <cctype>

#include "platform/profile/profile.h"
#include "sql/sql_session.h"

namespace kz::sql {

namespace {

// The keys of the function codes 0 to 73, in code order.
constexpr std::array<std::string_view, 74> kFunctionKeys = {
    "MIN",      "MAX",       "EXP",     "INT",     "LOG",      "ROUND",    "SQRT",      "AT",       "LEN",
    "LOWER",    "UPPER",     "SPACE",   "SUBSTR",  "TRIM",     "ASC",      "CHR",       "STR",      "VAL",
    "DATE",     "CDOW",      "CMONTH",  "CTOD",    "DAY",      "DOW",      "DTOC",      "MONTH",    "YEAR",
    "TIME",     "PAGENO",    "RECNO",   "ISALPHA", "ISLOWER",  "ISUPPER",  "LTRIM",     "RTRIM",    "LEFT",
    "RIGHT",    "REPLICATE", "STUFF",   "ABS",     "MOD",      "ADDDAYS",  "ADDWKS",    "ADDMONS",  "ADDYRS",
    "SUBDAYS",  "SUBWKS",    "SUBMONS", "SUBYRS",  "DAYSBTWN", "WKSBTWN",  "MONSBTWN",  "YRSBTWN",  "WEEK",
    "DQTR",     "QTR",       "IIF",     "INRANGE", "INLIST",   "FLIP",     "TRANSFORM", "CAPFIRST", "CASE",
    "ERROR",    "SOUNDEX",   "WDCOUNT", "WORD",    "SPELLNUM", "PREVIOUS", "COPY",      "QUERY",    "STRSEARCH",
    "STRCOUNT", "STRREP",
};

// One row ties a function name to the SQLGetInfo question that covers its group and to the bit to
// look for in the answer. For "UCASE", WrapScalarFunctions asks for SQL_STRING_FUNCTIONS and tests
// SQL_FN_STR_UCASE.
struct ScalarFunction {
    const char* name;
    int infoType;
    std::uint32_t mask;
};

// The ODBC scalar functions and the SQLGetInfo bit that tells each.
constexpr ScalarFunction kScalarFunctions[] = {
    {"ABS", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_ABS},
    {"ACOS", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_ACOS},
    {"ASIN", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_ASIN},
    {"ATAN", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_ATAN},
    {"ATAN2", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_ATAN2},
    {"CEILING", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_CEILING},
    {"COS", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_COS},
    {"COT", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_COT},
    {"EXP", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_EXP},
    {"FLOOR", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_FLOOR},
    {"LOG", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_LOG},
    {"MOD", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_MOD},
    {"SIGN", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_SIGN},
    {"SIN", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_SIN},
    {"SQRT", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_SQRT},
    {"TAN", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_TAN},
    {"PI", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_PI},
    {"RAND", SQL_NUMERIC_FUNCTIONS, SQL_FN_NUM_RAND},
    {"CONCAT", SQL_STRING_FUNCTIONS, SQL_FN_STR_CONCAT},
    {"INSERT", SQL_STRING_FUNCTIONS, SQL_FN_STR_INSERT},
    {"LEFT", SQL_STRING_FUNCTIONS, SQL_FN_STR_LEFT},
    {"LTRIM", SQL_STRING_FUNCTIONS, SQL_FN_STR_LTRIM},
    {"LENGTH", SQL_STRING_FUNCTIONS, SQL_FN_STR_LENGTH},
    {"LOCATE", SQL_STRING_FUNCTIONS, SQL_FN_STR_LOCATE},
    {"LCASE", SQL_STRING_FUNCTIONS, SQL_FN_STR_LCASE},
    {"REPEAT", SQL_STRING_FUNCTIONS, SQL_FN_STR_REPEAT},
    {"REPLACE", SQL_STRING_FUNCTIONS, SQL_FN_STR_REPLACE},
    {"RIGHT", SQL_STRING_FUNCTIONS, SQL_FN_STR_RIGHT},
    {"RTRIM", SQL_STRING_FUNCTIONS, SQL_FN_STR_RTRIM},
    {"SUBSTRING", SQL_STRING_FUNCTIONS, SQL_FN_STR_SUBSTRING},
    {"UCASE", SQL_STRING_FUNCTIONS, SQL_FN_STR_UCASE},
    {"ASCII", SQL_STRING_FUNCTIONS, SQL_FN_STR_ASCII},
    {"CHAR", SQL_STRING_FUNCTIONS, SQL_FN_STR_CHAR},
    {"CONVERT", SQL_CONVERT_FUNCTIONS, SQL_FN_CVT_CONVERT},
    {"NOW", SQL_TIMEDATE_FUNCTIONS, SQL_FN_TD_NOW},
    {"CURDATE", SQL_TIMEDATE_FUNCTIONS, SQL_FN_TD_CURDATE},
    {"DAYOFMONTH", SQL_TIMEDATE_FUNCTIONS, SQL_FN_TD_DAYOFMONTH},
    {"DAYOFWEEK", SQL_TIMEDATE_FUNCTIONS, SQL_FN_TD_DAYOFWEEK},
    {"DAYOFYEAR", SQL_TIMEDATE_FUNCTIONS, SQL_FN_TD_DAYOFYEAR},
    {"MONTH", SQL_TIMEDATE_FUNCTIONS, SQL_FN_TD_MONTH},
    {"QUARTER", SQL_TIMEDATE_FUNCTIONS, SQL_FN_TD_QUARTER},
    {"WEEK", SQL_TIMEDATE_FUNCTIONS, SQL_FN_TD_WEEK},
    {"YEAR", SQL_TIMEDATE_FUNCTIONS, SQL_FN_TD_YEAR},
    {"CURTIME", SQL_TIMEDATE_FUNCTIONS, SQL_FN_TD_CURTIME},
    {"HOUR", SQL_TIMEDATE_FUNCTIONS, SQL_FN_TD_HOUR},
    {"MINUTE", SQL_TIMEDATE_FUNCTIONS, SQL_FN_TD_MINUTE},
    {"SECOND", SQL_TIMEDATE_FUNCTIONS, SQL_FN_TD_SECOND},
    {"USERNAME", SQL_SYSTEM_FUNCTIONS, SQL_FN_SYS_USERNAME},
    {"DBNAME", SQL_SYSTEM_FUNCTIONS, SQL_FN_SYS_DBNAME},
    {"IFNULL", SQL_SYSTEM_FUNCTIONS, SQL_FN_SYS_IFNULL},
};

// The cast is needed because std::isalpha is undefined for negative values, which a plain char
// outside ASCII can have.
bool isLetter(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

}  // namespace

// Codes 0 to 73 are positions in kFunctionKeys, so 12 gives "SUBSTR", and inserting or reordering
// an entry there shifts the meaning of the codes after it. The few higher codes are matched one by
// one. The views point at string literals and so stay valid for the whole run.
std::string_view SqlFunctionKey(int code) {
    // The test for a negative code must come before the cast, which would turn it into a huge
    // index.
    if (code >= 0 && code < static_cast<int>(kFunctionKeys.size()))
        return kFunctionKeys[static_cast<std::size_t>(code)];
    switch (code) {
    case 83: return "LIKE";
    case 84: return "KZUNIN";
    case 90: return "RIPARAM";
    case 104: return "CDLL";
    case 134: return "NOW";
    default: return {};
    }
}

// The opcodes have gaps (8 to 14, 27, 28, 32 to 40) that fall to the empty key. The last three
// cases give the same keys that callers may pass to SqlTemplates::text directly, so both ways
// share one stored text.
std::string_view SqlOperatorKey(int opcode) {
    switch (opcode) {
    case 0: return "plus";
    case 1: return "minus";
    case 2: return "div";
    case 3: return "mul";
    case 4: return "oexp";
    case 5: return "uplus";
    case 6: return "uminus";
    case 7: return "pct";
    case 15: return "eq";
    case 16: return "neq";
    case 17: return "le";
    case 18: return "ge";
    case 19: return "lt";
    case 20: return "gt";
    case 21: return "and";
    case 22: return "or";
    case 23: return "not";
    case 24: return "cat";
    case 25: return "tcat";
    case 26: return "osubstr";
    case 29: return "datedif";
    case 30: return "plusdays";
    case 31: return "osubdays";
    case 41: return "DateFormat";
    case 42: return "DatetimeFormat";
    case 43: return "TimeFormat";
    default: return {};
    }
}

// One pass over the template; arguments are appended and not scanned again, so a percent sign
// inside an argument survives. "%2 || %1" with "a" and "b%1" gives "b%1 || a".
std::string FillTemplate(std::string_view text, const std::vector<std::string>& arguments) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out += text[i];
            continue;
        }
        // A single "%" at the very end has no character to select anything and is dropped.
        if (++i == text.size()) break;
        const char next = text[i];
        if (next == '%') {
            out += '%';
        } else if (next >= '1' && next <= '9') {
            // "%1" is index 0. Just one digit is read, so "%10" is the first argument followed by
            // a "0".
            const auto n = static_cast<std::size_t>(next - '1');
            if (n < arguments.size()) out += arguments[n];
        }
    }
    return out;
}

// Works from left to right on a copy, inserting the escapes as it goes. The result is all or
// nothing: the first call that cannot be wrapped empties the whole text, including calls already
// wrapped. A text without calls comes back unchanged, and the driver is not asked.
std::string WrapScalarFunctions(std::string_view text, const OdbcInfoLong& info) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size();) {
        // A name may start only where a word starts. In "x_ABS(" the "A" is refused for the
        // underscore before it, and "B" and "S" for the letter before them, so "ABS" is not taken
        // for a call.
        if (!isLetter(out[i]) || (i > 0 && (isLetter(out[i - 1]) || out[i - 1] == '_'))) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < out.size() && isLetter(out[end])) ++end;
        // Letters not directly followed by "(" are keywords or operands, and are stepped over
        // without being looked up.
        if (end == out.size() || out[end] != '(') {
            i = end;
            continue;
        }
        const std::string name = out.substr(i, end - i);
        const ScalarFunction* row = nullptr;
        for (const ScalarFunction& f : kScalarFunctions)
            if (strcasecmp(f.name, name.c_str()) == 0) row = &f;
        // No bits can mean an unknown name, an empty callback or a driver without an answer; all
        // three are treated like a missing function.
        const auto bits = row && info ? info(row->infoType) : std::nullopt;
        if (!bits || !(*bits & row->mask)) return {};
        // The ")" that closes the argument list.
        int depth = 0;
        // The scan starts on the opening parenthesis, so depth becomes 1 at once and returns to 0
        // only at its partner, past any nested pairs.
        std::size_t close = end;
        for (; close < out.size(); ++close) {
            if (out[close] == '(') ++depth;
            if (out[close] == ')' && --depth == 0) break;
        }
        if (close == out.size()) return {};
        // The brace at the back goes in first: inserting "{fn " at i moves everything behind it by
        // four, and close would no longer fit.
        out.insert(close + 1, "}");
        out.insert(i, "{fn ");
        // Four for "{fn " and one for the parenthesis. In "UCASE(LTRIM(%1))" end is 5, so the scan
        // resumes at 10, the "L" of LTRIM, and the result is "{fn UCASE({fn LTRIM(%1)})}".
        i = end + 4 + 1;  // inside the argument list: nested calls are wrapped too
    }
    return out;
}

// Tries the sections from the most specific to the most general and stops at the first text that
// is not empty. An empty value therefore counts as no value and cannot be used to switch off a
// template of a later section.
std::string SqlSession::ReadSqlFunctionText(std::string_view key) const {
    if (!current_ || key.empty()) return {};
    // The data source's own section name wins; the DBMS name stands in when there is none.
    const std::string section = current_->platformSection.empty() ? current_->dbmsName : current_->platformSection;
    std::string value;
    if (!section.empty()) value = profile::getStringAt(supportFile_, section, key, {}, 4000);
    if (value.empty()) value = profile::getStringAt(supportFile_, "Common", key, {}, 4000);
    if (value.empty()) {
        value = profile::getStringAt(supportFile_, "ODBC", key, {}, 4000);
        const qe::Connection* link = current_->link.get();
        // Only texts of the "ODBC" section are checked against the driver; the other two are
        // returned as written. Without a link the callback gives nullopt, so a text that calls a
        // function becomes empty. The callback holds a raw pointer, which is enough because it is
        // used only during this call.
        value = WrapScalarFunctions(
            value, [link](int type) { return link ? link->infoLong(type) : std::optional<std::uint32_t>(); });
    }
    return value;
}

// The first request for a key reads it through the session, and later ones get the stored text,
// even when it is empty. What is stored thus comes from the data source current at that first
// request. The reference stays good while other keys are added, since std::map does not move its
// elements.
const std::string& SqlTemplates::text(std::string_view key) {
    static const std::string none;
    if (key.empty()) return none;
    auto found = read_.find(key);
    if (found == read_.end()) found = read_.emplace(std::string(key), session_.ReadSqlFunctionText(key)).first;
    return found->second;
}

// A code without a key arrives in text as an empty key and gives the shared empty string, with no
// read and no entry.
const std::string& SqlTemplates::function(int code) { return text(SqlFunctionKey(code)); }

const std::string& SqlTemplates::op(int opcode) { return text(SqlOperatorKey(opcode)); }

}  // namespace kz::sql
