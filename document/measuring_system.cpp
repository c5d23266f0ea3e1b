// The report's measures in its measuring system: converting them when the
// system changes, and the widths of fields fixed in the report's unit.
#include <algorithm>

#include "document/kz_doc.h"
#include "document/measure.h"
#include "model/composite.h"
#include "model/field_entry.h"

namespace kz {

namespace {

constexpr std::uint32_t kWidthInInches = 0x01, kWidthInCentimetres = 0x04;
constexpr int kHundredthsOfInch = 1, kHundredthsOfCm = 2;  // horizontal unit codes
constexpr int kVertInch = 0, kVertCm = 2;                  // vertical unit codes

std::uint16_t clamp16(std::int32_t v) { return static_cast<std::uint16_t>(std::clamp<std::int32_t>(v, 0, 65535)); }

}  // namespace

void CKzDoc::ChangeMeasuringSystem(std::uint8_t system) {
    const bool wasInches = measuringSystem == 1, inches = system == 1;
    measuringSystem = system;
    if (wasInches == inches) return;
    const int pitch = CharsPerInch();
    const bool landscape = settings[kz::kRsLandscape] != 0;
    auto horz = [&](std::int32_t& v) {
        v = doc::convertHorzMeasure(clamp16(v), inches ? kHundredthsOfInch : kHundredthsOfCm,
                                    inches ? kHundredthsOfCm : kHundredthsOfInch, pitch, landscape);
    };
    auto vert = [&](std::int32_t& v) {
        v = doc::convertVertMeasure(clamp16(v), inches ? kVertInch : kVertCm, inches ? kVertCm : kVertInch, landscape);
    };
    // The page: margins, record width and height (the paper is always in
    // tenths of a millimetre).
    vert(settings[kz::kRsTopMargin]);
    vert(settings[kz::kRsBottomMargin]);
    vert(settings[kz::kRsRecordHeight]);
    horz(settings[kz::kRsRightMargin]);
    horz(settings[kz::kRsLeftMargin]);
    horz(settings[kz::kRsRecordWidth]);
    // What new reports start with.
    vert(newReportDefaults.topMargin);
    vert(newReportDefaults.bottomMargin);
    horz(newReportDefaults.leftMargin);
    horz(newReportDefaults.rightMargin);
    // Pictures' sizes.
    for (auto& p : pictures) {
        std::int32_t w = static_cast<std::int32_t>(p.xinch), h = static_cast<std::int32_t>(p.yinch);
        horz(w);
        vert(h);
        p.xinch = static_cast<std::uint32_t>(w);
        p.yinch = static_cast<std::uint32_t>(h);
    }
    // Charts' sizes, in the charts' own record form.
    struct Conversion : doc::MeasureConversion {
        const decltype(horz)& h;
        const decltype(vert)& v;
        Conversion(const decltype(horz)& hh, const decltype(vert)& vv) : h(hh), v(vv) {}
        std::int32_t horizontal(std::int32_t value) const override {
            h(value);
            return value;
        }
        std::int32_t vertical(std::int32_t value) const override {
            v(value);
            return value;
        }
    } conversion(horz, vert);
    for (auto& c : charts) chartRecords->convertMeasures(c.record, conversion);
    // Band lines of a fixed height in the report's unit (1 is 1/720 inch).
    for (auto& line : bandLines)
        if (line.band != doc::kBandFree && line.heightUnit > 1) vert(line.fixedHeight);
    // Fields whose width is fixed in the old unit.
    if (recordModel_)
        for (const auto& e : recordModel_->fields) {
            if (!(e->useFlags & (kWidthInInches | kWidthInCentimetres))) continue;
            horz(e->measuredWidth);
            e->useFlags = (e->useFlags & ~(kWidthInInches | kWidthInCentimetres)) |
                          (inches ? kWidthInInches : kWidthInCentimetres);
        }
    UpdatePageLayout();
    modified = true;
}

void CKzDoc::TakeProgramMeasuringSystem() {
    // The measures of a report saved in the other system are converted to
    // the program's, as the settings ask the user to see them; the report
    // prints the same, so it is not changed by the user.
    // What new reports start with is in the program's system already.
    if (!programMeasuringSystem) return;
    const bool wasModified = modified;
    const doc::NewReportDefaults defaults = newReportDefaults;
    ChangeMeasuringSystem(*programMeasuringSystem);
    newReportDefaults = defaults;
    modified = wasModified;
}

void CKzDoc::setCharFieldWidth(FieldEntry& entry, int chars, bool reportUnit) {
    if (entry.fieldFlags & (kFfNumeric | kFfLogical | kFfDate | kFfDateTime | kFfTime)) return;
    const int width = std::clamp(chars, 0, 254);
    entry.useFlags &= ~(kWidthInInches | kWidthInCentimetres);
    entry.displayWidth = width;
    entry.measuredWidth = 0;
    if (!reportUnit) return;
    const bool inches = measuringSystem == 1;
    entry.measuredWidth = doc::convertHorzMeasure(
        static_cast<std::uint16_t>(width), inches ? kHundredthsOfInch : kHundredthsOfCm, 0, CharsPerInch(), false);
    entry.useFlags |= inches ? kWidthInInches : kWidthInCentimetres;
}

}  // namespace kz
