// Fuzz target: the input taken as a report's stored query code, written as
// a filter expression the way the run-time API hands the saved query out,
// for a report of each edition with fields of a master and a related
// table (two of them sharing a name, so that aliases are written).
#include <cstdint>
#include <vector>

#include "document/report_data.h"
#include "runapi/query_filter.h"

namespace {

kz::doc::ReportContent report(bool sql) {
    kz::doc::ReportContent c;
    c.sqlEdition = sql;
    c.alias = "ORDERS";
    auto field = [&](const char* name, std::uint32_t number) {
        kz::doc::DataFieldItem f;
        f.name = name;
        f.entry.field.number = number;
        c.items.push_back({f, false});
    };
    field("NAME", 0);
    field("AMOUNT", 1);
    field("PAID", 2);
    field("ORDERED", 3);
    kz::doc::RelatedTableItem cust;
    cust.table = 1;
    cust.alias = "CUST";
    c.items.push_back({cust, false});
    field("NAME", 4);
    field("CITY TOWN", 5);
    return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const bool sql : {false, true}) {
        kz::doc::ReportContent c = report(sql);
        c.queryCode.assign(data, data + size);
        const kz::runapi::QueryFilter f = kz::runapi::queryFilterOf(c);
        if (f.ok == !f.error.empty()) __builtin_trap();
    }
    return 0;
}
