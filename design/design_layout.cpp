#include "design/design_layout.h"

#include <algorithm>

#include "chart/chart_record.h"
#include "chart/kz_chart.h"
#include "chart/report_chart_services.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "run/pass/run_from_document.h"

namespace kz::design {

Rect normalised(int x1, int y1, int x2, int y2) {
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

UnitMetrics layoutMetricsOf(const CKzDoc& doc) {
    UnitMetrics m;
    // A resolution of 0 stored in a damaged report reads as the usual 96.
    m.pixelsPerInchX = doc.content.screen.x > 0 ? doc.content.screen.x : 96;
    m.pixelsPerInchY = doc.content.screen.y > 0 ? doc.content.screen.y : 96;
    m.charsPerInch = doc.CharsPerInch() > 0 ? doc.CharsPerInch() : 10;
    m.linesPerInch = 6;
    return m;
}

namespace {

Source sourceOf(const run::RunObject& o) {
    switch (o.kind) {
    case run::ObjectKind::Field: return Source::Field;
    case run::ObjectKind::Text: return Source::Text;
    case run::ObjectKind::Line:
    case run::ObjectKind::Box: return Source::LineBox;
    case run::ObjectKind::Picture: return Source::Picture;
    default: return Source::Embedded;
    }
}

}  // namespace

bool DesignLayout::build(const CKzDoc& doc, const CKzComposite& model, std::string* error,
                         drivers::EmbeddedItems& items, const fonts::FontProvider* pageFonts) {
    objects_.clear();
    metrics_ = layoutMetricsOf(doc);
    run::RunFields fields;
    // The run's own build, its objects in the report's faces as the page
    // job hands them to the driver: the screen shows the positions the run
    // composes from, each line as tall as the page measures it.
    if (!run::buildRunLayout(doc, model, run_, fields, error, nullptr, items, pageFonts)) return false;
    objects_.reserve(run_.objects.size());
    for (const run::RunObject& o : run_.objects) {
        if (o.kind == run::ObjectKind::Chart) continue;  // added from their records below
        DesignObject d;
        d.run = o;
        d.ref = {sourceOf(o), o.kind == run::ObjectKind::Field ? o.field : o.source};
        d.rect = {o.left, o.top, std::max(o.right, o.left), std::max(o.bottom, o.top)};
        // Text has no height of its own in the run's layout: it stands on
        // its band line, so it is shown and hit over the line's extent.
        if (!d.graphic() && o.bottom <= o.top) {
            d.rect.top = lineTop(o.line);
            d.rect.bottom = lineBottom(o.line);
            // On a line of fixed height one raised above the bottom stands
            // on its own report line.
            if (run_.lines[static_cast<std::size_t>(o.line)].heightUnit != 0 && o.bottom - o.descent < d.rect.bottom) {
                d.rect.bottom = o.bottom - o.descent;
                d.rect.top = std::max(d.rect.top, d.rect.bottom - linePixels() + 1);
            }
        }
        if (o.kind == run::ObjectKind::Field && o.field >= 0 && o.field < static_cast<int>(model.fields.size())) {
            const FieldEntry* e = model.fields[static_cast<std::size_t>(o.field)].get();
            if (e->isDuplicate() && model.GetFieldEntry(e->sourceIndex)) e = model.GetFieldEntry(e->sourceIndex);
            d.sizable = e->isMemo() || (e->valueType() & (kFfDate | kFfLogical)) == 0;
        }
        objects_.push_back(std::move(d));
    }
    addCharts(doc);
    return true;
}

void DesignLayout::addCharts(const CKzDoc& doc) {
    // Each chart at its frame; a record that does not read is not shown
    // (the report reader refused such reports already).
    for (std::size_t i = 0; i < doc.charts.size(); ++i) {
        chart::ChartEntry e;
        if (chart::readChartRecord(doc.charts[i].record, e).error != chart::ChartReadError::None) continue;
        DesignObject d;
        d.run.kind = run::ObjectKind::Chart;
        d.run.line = std::clamp<int>(e.bandLine, 0, run::kLineEntries - 1);
        d.run.left = e.frame.left;
        d.run.top = chart::chartTop(e, run_);
        d.run.right = std::max(e.frame.right, e.frame.left);
        d.run.bottom = d.run.top + std::max(e.height, 1) - 1;
        // The chart belongs to the band line that holds its reference edge
        // (its top, or its bottom when it stands on it), as a run finds it;
        // the line it hangs from may lie above that.
        if (const CKzComposite* model = doc.RecordModel()) {
            const int edge = e.chart && e.chart->anchor != 0 ? d.run.bottom : d.run.top;
            if (auto hit = chart::ReportChartServices(*model, &run_).bandLineAt(edge)) d.run.line = hit->line;
        }
        d.run.source = static_cast<int>(i);
        d.ref = {Source::Chart, static_cast<int>(i)};
        d.rect = {d.run.left, d.run.top, d.run.right, d.run.bottom};
        objects_.push_back(std::move(d));
    }
}

int DesignLayout::find(const ObjectRef& ref) const {
    for (int i = 0; i < count(); ++i)
        if (objects_[static_cast<std::size_t>(i)].ref == ref) return i;
    return -1;
}

const run::RunLine& DesignLayout::line(int l) const {
    return run_.lines[static_cast<std::size_t>(std::clamp(l, 0, run::kLineEntries - 1))];
}
int DesignLayout::lineTop(int l) const { return line(l).bottom - line(l).height + 1; }
int DesignLayout::lineBottom(int l) const { return line(l).bottom; }

int DesignLayout::lineAtY(int y) const {
    if (y < 0) return 0;
    for (int i = 0; i < run::kLineEntries; ++i)
        if (y <= run_.lines[static_cast<std::size_t>(i)].bottom) return i;
    return run::kLineEntries - 1;
}

int DesignLayout::columnWidth() const { return std::max(1, columnPixels(metrics_)); }
int DesignLayout::linePixels() const { return std::max(1, kz::linePixels(metrics_)); }
int DesignLayout::width() const { return columnsToPixels(metrics_, 254); }
int DesignLayout::height() const { return run_.lines[run::kLineEntries - 1].bottom + 1; }
int DesignLayout::snapX(int x) const { return snapXToColumn(metrics_, x); }

}  // namespace kz::design
