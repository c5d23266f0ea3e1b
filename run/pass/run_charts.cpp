/*
 * Hands out shared do-nothing chart defaults, each built on first call.
 */
#include "run/pass/run_charts.h"

namespace kz::run {

RunCharts& noRunCharts() {
    static RunCharts none;
    return none;
}

RunChartsMaker& noRunChartsMaker() {
    static RunChartsMaker none;
    return none;
}

}  // namespace kz::run
