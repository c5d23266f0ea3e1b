#pragma once
// A report's stored query written as a filter expression of the viewer's
// language, the form in which the run-time API hands the saved query out
// and combines it with a run's own filter. The conditions keep their
// meaning: the query's equal compare of texts matches wildcards as the
// language's "=" does, its lists and ranges become joined compares, and
// the order in which the query joins its conditions is written out in
// brackets. A condition the language cannot say (a partial date, a time,
// one of the record model's own fields) gives no filter, with the reason.
#include <string>

#include "document/report_data.h"

namespace kz::runapi {

struct QueryFilter {
    bool ok = false;
    std::string text;   // ok: the filter ("" for a report without a query)
    std::string error;  // not ok: why the query has no filter
};

QueryFilter queryFilterOf(const doc::ReportContent& content);

}  // namespace kz::runapi
