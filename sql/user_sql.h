#pragma once
// User-written SQL statements: their kind and result-table name, the
// parameters written between "<<" and ">>" and their replacement, the false
// condition that lets a statement describe its columns without reading
// rows, and the checks that keep text from outside (report files, control
// keys) to one read-only statement.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::sql {

// Engine codes of user statements.
enum class UserSqlError {
    Ok = 0,
    InvalidNameList = 3233,      // "Invalid REPORTVIEW name list"
    EmptyStatement = 3234,       // "Empty statement"
    MissingReportView = 3235,    // define without reportview
    MissingViewName = 3236,      // "Missing REPORTVIEW name"
    MissingAs = 3237,            // "Missing AS"
    MissingSelect = 3238,        // "Missing SELECT"
    MissingResultName = 3239,    // "Missing result table field name"
    DuplicateResultName = 3240,  // "Duplicate result table field name: '%s'"
    MissingProcedure = 3241,     // "Missing stored procedure name"
};

// The text of a code, with a duplicate name filled in.
std::string userSqlErrorText(UserSqlError code, std::string_view name = {});

enum class StatementKind { Select, Define, Exec, Other };

struct ParsedStatement {
    StatementKind kind = StatementKind::Other;
    std::size_t start = 0;                  // where the statement to run begins
    std::string resultName = "RESULT";      // the result table's name
    std::vector<std::string> resultFields;  // define reportview's names
};

// ParseStatementKind: the kind, start and result name of a user statement;
// passExec sends an exec statement whole, else from its procedure name.
UserSqlError ParseStatementKind(std::string_view text, bool passExec, ParsedStatement& out);

// The outcome of replacing a statement's parameters.
struct Substitution {
    std::optional<std::string> text;  // none on failure
    int code = 0;                     // 3033, 3034, 3036, 3037, 3039 on failure
    std::string message;              // "SELECT parameter substitution: ..."
};
// SubstituteParameters: each "<<...>>" of the statement replaced by the
// replacement list's item of its position (an RI_REPLACE value: items
// "<<value>>" or empty, separated by commas), or by its own inner text when
// the item is empty or there is no list.
Substitution SubstituteParameters(std::string_view statement, std::string_view replacements);

// AddFalseCondition: each SELECT of the statement made to return no rows:
// "where 1 = 2" added, or an existing condition ANDed with "( 1 = 2 )".
std::string AddFalseCondition(std::string_view statement);

// Whether a statement from a report file or control key may run: a SELECT
// (or a define reportview ... as select), an exec only when allowExec; and
// at most one statement (no ";" outside quotes but a closing one).
bool isReportStatementAllowed(std::string_view text, bool allowExec, std::string* error);
// Whether a fragment of SQL from outside input (an RI_WHERE condition, an
// RI_REPLACE value) stays within its place: no ";" and no comment ("--",
// "/*", "*/") outside quotes, and every quote closed.
bool isOutsideFragmentSafe(std::string_view text, std::string* error);
// Whether a condition from outside input (RI_WHERE) stays within the
// brackets it is set in: a safe fragment whose brackets outside quotes
// balance, none closed before it was opened.
bool isOutsideConditionSafe(std::string_view text, std::string* error);

}  // namespace kz::sql
