// Translating calculations into SQL for the data source.
#include "document/sql_calculations.h"

#include <cmath>
#include <cstdio>
#include <set>
#include <vector>

#include "expr/builtins/builtin_table.h"
#include "expr/compile/compile.h"
#include "expr/definitions/field_definition.h"
#include "expr/run/code_format.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "services/calendar.h"
#include "sql/date_literals.h"
#include "sql/number_literal.h"
#include "sql/filter_sql.h"
#include "sql/sql_tables.h"
#include "sql/sql_templates.h"

namespace kz::doc {

namespace {

using namespace kz::expr;

// The longest SQL text a calculation may take.
constexpr std::size_t kMaxCalculationSql = 2000;

// A value's kind as the type bits of a field entry (0 character); kOther
// for what no calculation of its own can be.
constexpr std::uint32_t kOther = 0xFFFFFFFF;

struct Fragment {
    std::string sql;
    std::uint32_t kind = kOther;
};

bool isCalculationEntry(const FieldEntry& e) {
    return (e.fieldFlags & kFfCalculation) && !e.isDuplicate() && !e.isTotal() && !e.code.empty();
}

std::string numberLiteral(double v, bool decimals) {
    std::string s = sql::shortestNumber(v);
    const bool digitsOnly = s.find_first_not_of("-0123456789") == std::string::npos;
    if (decimals && digitsOnly) s += ".00";
    // "- -5" would read as a comment without the blank: negative numbers
    // stand in brackets.
    return s[0] == '-' ? "(" + s + ")" : s;
}

// A text constant, its quotes doubled. Texts holding a backslash or a
// control character are left to the engine: some servers read escapes in
// literals, and the builder's column markers are control characters.
std::optional<std::string> textLiteral(std::string_view bytes, unsigned char spaceDot) {
    std::string out = "'";
    for (const char ch : bytes) {
        const auto u = static_cast<unsigned char>(ch);
        if (u < 32 || ch == '\\') return std::nullopt;
        const char c = u == spaceDot ? ' ' : ch;
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'";
}

std::string dateLiteral(std::int32_t day, const std::string& dateFormat) {
    if (!dateFormat.empty()) return sql::FormatDateLiteral(day, dateFormat);
    const DateRecord d = dateOfDay(day);
    char b[32];
    std::snprintf(b, sizeof b, "{d '%04d-%02d-%02d'}", static_cast<int>(d.year), d.month, d.day);
    return b;
}

// A function template filled, less the ", " an optional argument that was
// not given leaves before the closing bracket.
std::string filledCall(const std::string& tmpl, const std::vector<std::string>& arguments) {
    std::string s = sql::FillTemplate(tmpl, arguments);
    for (;;) {
        std::size_t end = s.size();
        while (end > 0 && (s[end - 1] == ' ' || s[end - 1] == ')')) --end;
        if (end == s.size() || end == 0 || s[end - 1] != ',') return s;
        s.erase(end - 1, 1);
    }
}

// The kind of a function's result; the last argument's for the functions
// that give it back.
std::uint32_t functionResult(int function, std::uint32_t lastArgument) {
    const BuiltinFuncEntry* row = builtinEntry(function, Edition::Sql);
    if (!row) return kOther;
    if (row->resultType & kResultLogicalBit) return kFfLogical;
    switch (row->resultType & kResultKindMask) {
    case kResultNumber: return kFfNumeric;
    case kResultCharacter: return 0;
    case kResultDate: return kFfDate;
    case kResultDateTime: return kFfDateTime;
    case kResultTime: return kFfTime;
    case kResultAsLastArgument: return lastArgument;
    default: return kOther;
    }
}

// The kind of a binary operator's result, kOther when the data source
// would work it otherwise than the engine: arithmetic on anything but
// numbers (a date plus days is a number to some servers), texts compared
// (the engine's shorter text equals a longer one it begins).
std::uint32_t binaryResult(std::uint8_t op, std::uint32_t a, std::uint32_t b) {
    if (isComparison(op)) return a == b && a != 0 && a != kOther ? kFfLogical : kOther;
    switch (op) {
    case OpAnd:
    case OpOr: return a == kFfLogical && b == kFfLogical ? kFfLogical : kOther;
    case OpConcat:
    case OpConcatTrim: return a == 0 && b == 0 ? 0 : kOther;
    case OpDateDiff: return a == kFfDate && b == kFfDate ? kFfNumeric : kOther;
    case OpDateAdd:
    case OpDateSubtract: return a == kFfDate && b == kFfNumeric ? kFfDate : kOther;
    case OpContains: return kOther;
    default: return a == kFfNumeric && b == kFfNumeric ? kFfNumeric : kOther;
    }
}

// The text of SQLEXP('...') standing alone: the text constant, the call
// with one argument and the end.
std::optional<std::string> sqlExpressionText(std::span<const std::uint8_t> code, unsigned char spaceDot) {
    if (code.size() < 5 || code[0] != OpPushText) return std::nullopt;
    const std::size_t n = readU32(code.data() + 1);
    const std::size_t call = 5 + n;
    if (n == 0 || call + 7 > code.size()) return std::nullopt;
    const std::uint8_t* c = code.data() + call;
    if (c[0] != OpCallBuiltin || (readU32(c + 1) & kFunctionCodeMask) != FnSqlexp || c[5] != 1 || c[6] != OpEnd)
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(code.data() + 5), n - 1);
    for (char& ch : text) {
        if (static_cast<unsigned char>(ch) == spaceDot) ch = ' ';
        if (static_cast<unsigned char>(ch) < 32) return std::nullopt;
    }
    return text;
}

}  // namespace

std::optional<std::string> CalcToSql(const CKzComposite& model, const sql::SqlTables& tables,
                                     sql::SqlTemplates& templates, std::span<const std::uint8_t> code,
                                     std::uint32_t resultType) {
    const auto spaceDot = static_cast<unsigned char>(model.compare.spaceDotChar);
    const sql::DataSourceConnection* connection = tables.session().current();
    const std::uint32_t maxLiteral = connection ? connection->maxCharLiteral : 0;
    std::vector<Fragment> stack;
    auto pop = [&stack] {
        Fragment f = std::move(stack.back());
        stack.pop_back();
        return f;
    };
    for (std::size_t ip = 0; ip < code.size();) {
        const std::uint8_t* p = code.data() + ip;
        if (*p == OpPushText && code.size() - ip < 5) return std::nullopt;
        const std::size_t length = instructionLength(p);
        if (length == 0 || length > code.size() - ip) return std::nullopt;
        ip += length;
        if (isBinaryOperator(*p)) {
            const std::string& t = templates.op(*p);
            if (t.empty() || stack.size() < 2) return std::nullopt;
            Fragment b = pop(), a = pop();
            const std::uint32_t kind = binaryResult(*p, a.kind, b.kind);
            if (kind == kOther) return std::nullopt;
            std::vector<std::string> operands(9, b.sql);
            operands[0] = a.sql;
            stack.push_back({"(" + sql::FillTemplate(t, operands) + ")", kind});
            continue;
        }
        switch (*p) {
        case OpPlus:
        case OpNegate:
        case OpNot: {
            const std::string& t = templates.op(*p);
            if (t.empty() || stack.empty()) return std::nullopt;
            Fragment a = pop();
            if (a.kind != (*p == OpNot ? kFfLogical : kFfNumeric)) return std::nullopt;
            stack.push_back({sql::FillTemplate(t, std::vector<std::string>(9, a.sql)), a.kind});
            break;
        }
        case OpEnd:
            if (stack.size() != 1 || stack.back().kind != resultType) return std::nullopt;
            return std::move(stack.back().sql);
        case OpPushNumber: {
            const double v = readDouble(p + 2);
            if (!std::isfinite(v) || isBlankNumberBits(v)) return std::nullopt;
            stack.push_back({numberLiteral(v, p[1] != 0), kFfNumeric});
            break;
        }
        case OpPushField: {
            const FieldEntry* e = model.GetFieldEntry(readU32(p + 1));
            if (!e || e->isDuplicate() || e->isMemo() || e->isTotal()) return std::nullopt;
            const std::uint32_t kind = e->valueType();
            if (e->fieldFlags & (kFfCalculation | kFfUserDefined)) {
                const std::string* sql = tables.CalculationSqlText(*e);
                if (!sql) return std::nullopt;
                stack.push_back({"(" + *sql + ")", kind});
            } else {
                if (e->tableSlot >= kMaxTables || !model.Slot(e->tableSlot)) return std::nullopt;
                stack.push_back({sql::filterColumnMarker(static_cast<int>(readU32(p + 1))), kind});
            }
            break;
        }
        case OpCallBuiltin: {
            const int function = static_cast<int>(readU32(p + 1) & kFunctionCodeMask);
            const std::size_t count = p[5];
            const std::string& t = function <= kHighestBuiltinCode ? templates.function(function) : std::string();
            if (t.empty() || stack.size() < count) return std::nullopt;
            std::vector<std::string> arguments;
            for (std::size_t i = stack.size() - count; i < stack.size(); ++i) arguments.push_back(stack[i].sql);
            const std::uint32_t last = count ? stack.back().kind : kOther;
            stack.resize(stack.size() - count);
            const std::uint32_t kind = functionResult(function, last);
            if (kind == kOther) return std::nullopt;
            stack.push_back({filledCall(t, arguments), kind});
            break;
        }
        case OpPushTrue: stack.push_back({"1", kFfLogical}); break;
        case OpPushFalse: stack.push_back({"0", kFfLogical}); break;
        case OpPushText: {
            const std::size_t n = readU32(p + 1);
            if (maxLiteral != 0 && n > 0 && maxLiteral < n - 1) return std::nullopt;
            auto literal = textLiteral({reinterpret_cast<const char*>(p + 5), n > 0 ? n - 1 : 0}, spaceDot);
            if (!literal) return std::nullopt;
            stack.push_back({std::move(*literal), 0});
            break;
        }
        case OpPushAbsent: stack.push_back({" ", kOther}); break;
        case OpPushDate: {
            const std::int32_t day = readI32(p + 1);
            if (day == kBlankDate || day < 0) return std::nullopt;
            stack.push_back({dateLiteral(day, templates.op(OpPushDate)), kFfDate});
            break;
        }
        case OpPushDateTime: {
            const std::int32_t day = readI32(p + 1);
            if (day == kBlankDate || day < 0) return std::nullopt;
            stack.push_back(
                {sql::FormatDateTimeLiteral(day, readDouble(p + 5), templates.op(OpPushDateTime)), kFfDateTime});
            break;
        }
        case OpJumpIfFalse:
        case OpJump:
        case OpAttachFlags: break;
        default:
            // Tables, previous values, memo texts, user functions and their
            // arguments, times and keywords have no SQL form.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

void TranslateCalcsToSql(CKzComposite& model) {
    sql::SqlTables* tables = sql::SqlTables::of(model);
    if (!tables) return;
    std::vector<FieldEntry*> calculations;
    for (const auto& f : model.fields) {
        if (!isCalculationEntry(*f)) continue;
        calculations.push_back(f.get());
        tables->SetCalculationSql(*f, {}, false);
    }
    sql::SqlSession& session = tables->session();
    if (calculations.empty() || !tables->userStatement().empty() || !session.current() || session.settings.alwaysKz)
        return;
    sql::SqlTemplates templates(session);
    const auto spaceDot = static_cast<unsigned char>(model.compare.spaceDotChar);
    // A calculation may name one listed after it: rounds until one brings
    // nothing new. Each SQL text is tried on the tables once.
    std::set<const FieldEntry*> settled;
    for (bool more = true; more;) {
        more = false;
        for (FieldEntry* e : calculations) {
            if (settled.count(e)) continue;
            if (auto derived = sqlExpressionText(e->code, spaceDot)) {
                settled.insert(e);
                if (tables->TestCalculationSql(*derived, *e, 2, false) == 0) {
                    tables->SetCalculationSql(*e, std::move(*derived), true);
                    more = true;
                }
                continue;
            }
            auto sql = CalcToSql(model, *tables, templates, e->code, e->valueType());
            if (!sql) continue;
            settled.insert(e);
            if (sql->size() <= kMaxCalculationSql && tables->TestCalculationSql(*sql, *e, 2, false) == 0) {
                tables->SetCalculationSql(*e, std::move(*sql), false);
                more = true;
            }
        }
    }
}

std::string reportStatementText(CKzComposite& model, sql::BuildMode mode) {
    sql::SqlTables* tables = sql::SqlTables::of(model);
    if (!tables) return {};
    TranslateCalcsToSql(model);
    return tables->BuildSelectStatement(mode).text;
}

void installSqlDefinitionChecks(CKzComposite& model) {
    // A user's own statement takes no column text from a calculation.
    expr::compileState(model).userSqlStatement = [&model] {
        const sql::SqlTables* tables = sql::SqlTables::of(model);
        return tables && !tables->userStatement().empty();
    };
    expr::FieldUseQueries& uses = expr::fieldUseQueries(model);
    uses.translatesToSql = [&model](const std::vector<std::uint8_t>& /*code*/, const FieldEntry& entry) {
        // Only a join needs a calculation's SQL text.
        bool joins = false;
        for (const auto& f : model.fields) joins = joins || (f->fieldFlags & kFfLinkField);
        if (!joins) return true;
        // The entry holds its new code while the change is checked: every
        // translation is made again, so that one naming another counts.
        TranslateCalcsToSql(model);
        const sql::SqlTables* tables = sql::SqlTables::of(model);
        return tables && tables->CalculationSqlText(entry) != nullptr;
    };
    uses.isJoinColumn = [&model](int fieldIndex) {
        const sql::SqlTables* tables = sql::SqlTables::of(model);
        if (!tables) return false;
        for (int slot = 1; slot < kMaxTables; ++slot)
            for (const auto& [parent, own] : tables->joinPairs(slot))
                if (parent == fieldIndex || own == fieldIndex) return true;
        return false;
    };
}

}  // namespace kz::doc
