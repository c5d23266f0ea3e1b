// Fuzz target: the input taken as a report's stored query code over a
// small record model: walked, counted, quoted and decoded into query
// lines for each edition, and the lines that decode checked and encoded
// again.
#include <cstdint>
#include <span>
#include <vector>

#include "expr/query/query_lines.h"
#include "fuzz/expression_model.h"
#include "fuzz/fuzz_support.h"
#include "model/query_code.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::fuzz::quietMessages();
    static kz::fuzz::ExpressionModel m;
    const std::vector<std::uint8_t> bytes(data, data + size);
    const std::span<const std::uint8_t> code(bytes);
    const auto fields = static_cast<std::uint32_t>(m.model.fieldCount());
    kz::isWellFormedQueryCode(code, fields);
    kz::CountQueryConditions(code);
    for (const bool sql : {false, true}) {
        kz::QueryQuoteString(code, fields, sql);
        if (!m.model.query.code.assign(bytes)) return 0;
        kz::expr::QueryEnvironment env;
        env.intl.shortDate = "MM/dd/yyyy";
        env.sqlEdition = sql;
        std::vector<kz::expr::QueryLine> lines;
        if (!kz::expr::DecodeQueryCondition(m.model, env, lines)) continue;
        kz::expr::QueryStatus status;
        int where = 0;
        kz::expr::ValidateQuery(m.model, env, lines, status, where);
        kz::expr::QueryEncodeError error;
        bool changed = false;
        kz::expr::EncodeQuery(m.model, env, lines, error, changed);
    }
    return 0;
}
