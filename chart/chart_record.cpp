// The report-file record of one chart.
#include "chart/chart_record.h"

#include <algorithm>
#include <climits>
#include <cstdint>

namespace kz::chart {

std::vector<std::uint8_t> writeChartRecord(const ChartEntry& entry) {
    ChartArchiveWriter out;
    ChartFrame frame = entry.frame;
    // A frame read from a file keeps its extent in height (bottom -1).
    if (frame.bottom == -1)
        frame.bottom = static_cast<std::int32_t>(static_cast<std::int64_t>(frame.top) + entry.height - 1);
    out.i32(kChartFormatVersion).i32(entry.flags & kStoredChartFlags).i32(frame.left).i32(entry.bandOffset);
    out.u8(entry.objectType).i32(entry.measure1).i32(entry.measure2);
    out.i32(frame.left).i32(frame.top).i32(frame.right).i32(frame.bottom);
    out.u8(entry.bandLine);
    entry.chart->write(out);
    return std::move(out.bytes());
}

namespace {

struct Parsed {
    ChartRead result;
    bool exact = false;  // the chart ended where the record does
};

Parsed parse(std::span<const std::uint8_t> data, bool wideVersion, ChartEntry& entry) {
    Parsed p;
    ChartArchiveReader in(data);
    const std::int32_t version = wideVersion ? in.i32() : in.u8();
    p.result.version = version;
    if (in.bad() || version < 1) {
        p.result.error = ChartReadError::Damaged;
        return p;
    }
    if (version > kChartFormatVersion) {
        p.result.error = ChartReadError::NewerVersion;
        return p;
    }
    ChartEntry e;
    e.flags = in.i32();
    e.frame.left = in.i32();
    e.bandOffset = in.i32();
    e.objectType = in.u8();
    e.measure1 = in.i32();
    e.measure2 = in.i32();
    e.frame.left = in.i32();
    e.frame.top = in.i32();
    e.frame.right = in.i32();
    e.frame.bottom = in.i32();
    e.bandLine = in.u8();
    if (in.bad() || !e.chart->read(in, version)) {
        p.result.error = ChartReadError::Damaged;
        return p;
    }
    // A frame taller than a 32-bit height is no frame a report can hold.
    const std::int64_t height = static_cast<std::int64_t>(e.frame.bottom) - e.frame.top + 1;
    if (height < INT32_MIN || height > INT32_MAX) {
        p.result.error = ChartReadError::Damaged;
        return p;
    }
    e.height = static_cast<std::int32_t>(height);
    e.frame.bottom = -1;
    p.exact = in.left() == 0;
    entry = std::move(e);
    return p;
}

}  // namespace

ChartRead readChartRecord(std::span<const std::uint8_t> data, ChartEntry& entry) {
    // Bytes 1 to 3 zero mark the 32-bit version. A one-byte version followed
    // by flags without their low bits looks the same, so when the 32-bit
    // reading does not end with the record the other one is tried - unless
    // the object-type byte of the 32-bit form is in its place (in the
    // one-byte form that byte is the third of the width), so that a cut
    // record is not read as the other form by chance.
    const bool wide = data.size() >= 4 && data[1] == 0 && data[2] == 0 && data[3] == 0;
    const bool surelyWide = wide && data.size() > 16 && data[16] == kChartObjectType;
    ChartEntry first;
    Parsed a = parse(data, wide, first);
    if (a.result.error == ChartReadError::None && a.exact) {
        entry = std::move(first);
        return a.result;
    }
    if (wide && !surelyWide) {
        ChartEntry second;
        Parsed b = parse(data, false, second);
        if (b.result.error == ChartReadError::None && b.exact) {
            entry = std::move(second);
            return b.result;
        }
    }
    if (a.result.error == ChartReadError::None) entry = std::move(first);
    return a.result;
}

int chartTop(const ChartEntry& entry, const run::RunLayout& layout) {
    const int line = std::clamp<int>(entry.bandLine, 0, run::kLineEntries - 1);
    const long long top =
        static_cast<long long>(layout.lines[static_cast<std::size_t>(line)].bottom) - entry.bandOffset;
    return static_cast<int>(std::clamp<long long>(top, 0, INT_MAX / 2));
}

}  // namespace kz::chart
