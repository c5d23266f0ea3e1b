#pragma once
// The charts the design view draws: each chart record drawn from sample
// data by the run's chart painter at its frame's size, the picture kept
// until the record or the size changes.
#include <QPicture>
#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace kz::design {

class LayoutCharts {
public:
    // The picture of a chart record at width x height pixels; null when the
    // record does not read.
    const QPicture* picture(const std::vector<std::uint8_t>& record, int width, int height);

private:
    std::map<std::tuple<std::vector<std::uint8_t>, int, int>, QPicture> pictures_;
};

// The view's shared instance.
LayoutCharts& layoutCharts();

}  // namespace kz::design
