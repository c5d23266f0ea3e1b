/*
 * Answers the chart code's questions about fields from the record model and about band lines from
 * the run layout. Field lookups go through entryOf, which gives null for a negative number, one
 * past the list or an empty entry, so each method decides what an unknown field means. Only
 * bandLineAt uses the layout.
 */
#include "chart/report_chart_services.h"

#include "model/composite.h"

namespace kz::chart {

namespace {
const FieldEntry* entryOf(const CKzComposite& model, int field) {
    if (field < 0 || static_cast<std::size_t>(field) >= model.fields.size()) return nullptr;
    return model.fields[static_cast<std::size_t>(field)].get();
}
}  // namespace

bool ReportChartServices::fieldExists(int field) const { return entryOf(model_, field) != nullptr; }

bool ReportChartServices::isNumericField(int field) const {
    const FieldEntry* e = entryOf(model_, field);
    return e && (e->valueType() & kFfNumeric);
}

int ReportChartServices::fieldLevel(int field) const {
    const FieldEntry* e = entryOf(model_, field);
    if (!e || !e->isTotal()) return 9;
    // Reset group 2 gives level 3; 254 and 255 give 0.
    return e->totalLevel <= 7 ? e->totalLevel + 1 : 0;
}

int ReportChartServices::keyTypeCode(int field) const {
    const FieldEntry* e = entryOf(model_, field);
    if (!e) return kKeyText;
    // The first matching flag wins, so the order matters if a type carries several.
    const std::uint32_t t = e->valueType();
    if (t & kFfNumeric) return kKeyNumber;
    if (t & kFfDateTime) return kKeyDateTime;
    if (t & kFfTime) return kKeyTime;
    if (t & kFfDate) return kKeyDate;
    if (t & kFfLogical) return kKeyLogical;
    return kKeyText;
}

std::optional<int> ReportChartServices::fieldOfStoredNumber(int number) const {
    if (!entryOf(model_, number)) return std::nullopt;
    return number;
}

std::optional<BandLineHit> ReportChartServices::bandLineAt(int y) const {
    if (!layout_) return std::nullopt;
    for (int i = 0; i <= layout_->lastLine && i < run::kLineEntries; ++i) {
        const run::RunLine& l = layout_->lines[static_cast<std::size_t>(i)];
        if (l.band == run::kFreeLine) continue;
        // The bottom row belongs to the line and the row above its top does not: bottom 50 with
        // height 10 holds 41 to 50.
        if (y <= l.bottom && y > l.bottom - l.height) return BandLineHit{i, l.band};
    }
    return std::nullopt;
}

}  // namespace kz::chart
