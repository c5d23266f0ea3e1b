#pragma once
// The SQL texts of the expression language's operators and built-in
// functions for the current data source, read from kqdsql.ini: the key in
// the platform's own section, else in "Common", else in "ODBC", whose
// values name ODBC scalar functions and are kept only when the driver says
// it has every one of them (then written in the escape "{fn ...}"). A
// template stands "%1" to "%9" for the arguments and "%%" for a percent
// sign; "%" before any other character drops both.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz::sql {

class SqlSession;

// The key of a built-in function code (0 to 137) and of an operator
// opcode (0 to 44); empty when it has none, so never translates.
std::string_view SqlFunctionKey(int code);
std::string_view SqlOperatorKey(int opcode);

// FillTemplate: the template with its placeholders replaced by the
// arguments (a missing argument is empty).
std::string FillTemplate(std::string_view text, const std::vector<std::string>& arguments);

// The driver's answer to SQLGetInfo for a 32-bit information type; nullopt
// when it cannot say.
using OdbcInfoLong = std::function<std::optional<std::uint32_t>(int infoType)>;

// WrapScalarFunctions: each function name of the text (a run of letters
// before "(") in the ODBC escape, nested calls too; empty when a name is no
// ODBC scalar function or the driver lacks it. Names match whole, without
// regard to case.
std::string WrapScalarFunctions(std::string_view text, const OdbcInfoLong& info);

// The templates of the session's current data source, each read once.
class SqlTemplates {
public:
    explicit SqlTemplates(const SqlSession& session) : session_(session) {}
    // The template of a function code or an operator opcode; empty: none.
    const std::string& function(int code);
    const std::string& op(int opcode);
    // The literal templates (DateFormat, DatetimeFormat, TimeFormat).
    const std::string& text(std::string_view key);

private:
    const SqlSession& session_;
    std::map<std::string, std::string, std::less<>> read_;
};

}  // namespace kz::sql
