// Fuzz target: the input read as the SQL texts that come from outside (a
// user statement of a report file, an RI_REPLACE list, an RI_WHERE
// condition, a connect string and a driver's date-time text): the input's
// first line is the replacement list, the rest the statement.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "sql/connect_string.h"
#include "sql/date_time_text.h"
#include "sql/user_sql.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::fuzz::quietMessages();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::size_t newline = bytes.find('\n');
    const std::string_view list = bytes.substr(0, newline);
    const std::string_view statement = newline == std::string_view::npos ? bytes : bytes.substr(newline + 1);
    kz::sql::ParsedStatement parsed;
    kz::sql::ParseStatementKind(statement, false, parsed);
    kz::sql::SubstituteParameters(statement, list);
    kz::sql::AddFalseCondition(statement);
    kz::sql::isReportStatementAllowed(statement, false, nullptr);
    kz::sql::isOutsideFragmentSafe(bytes, nullptr);
    kz::sql::connectStringWithoutLogon(bytes);
    kz::sql::SqlDateTime t;
    kz::sql::ParseDateTimeText(bytes, t);
    return 0;
}
