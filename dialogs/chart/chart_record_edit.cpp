// A chart record under edit in the chart sheet.
#include "dialogs/chart/chart_record_edit.h"

#include "document/kz_doc.h"
#include "model/composite.h"
#include "run/pass/run_from_document.h"

namespace kz::chartsheet {

using namespace kz::chart;

ChartSheetSetup chartSheetSetupOf(const CKzDoc& doc, const ChartDefaults& defaults, const UnitMetrics& metrics,
                                  bool sortedNames) {
    ChartSheetSetup s;
    s.defaultFace = defaults.face.empty() ? "Arial" : defaults.face;
    s.defaultPalette = defaults.palette;
    s.metrics = metrics;
    if (const CKzComposite* model = doc.RecordModel()) {
        s.seriesLines = seriesFieldLines(*model, sortedNames);
        s.labelLines = comboFieldLines(*model, FieldKinds::NotLogical, sortedNames);
        s.numberLines = comboFieldLines(*model, FieldKinds::Numeric, sortedNames);
    }
    return s;
}

ChartRecordEdit::ChartRecordEdit(CKzDoc& doc, int index, ChartSheetSetup setup) : doc_(doc), index_(index) {
    if (index < 0 || index >= static_cast<int>(doc.charts.size())) return;
    if (readChartRecord(doc.charts[static_cast<std::size_t>(index)].record, entry_).error != ChartReadError::None)
        return;
    prepare(std::move(setup), false);
}

ChartRecordEdit::ChartRecordEdit(CKzDoc& doc, const ChartFrame& frame, ChartSheetSetup setup) : doc_(doc) {
    entry_.frame = frame;
    entry_.height = frame.bottom - frame.top + 1;
    entry_.flags = kStoredChartFlags;
    prepare(std::move(setup), true);
}

ChartRecordEdit::~ChartRecordEdit() = default;

void ChartRecordEdit::prepare(ChartSheetSetup setup, bool newChart) {
    const CKzComposite* model = doc_.RecordModel();
    if (!model) return;
    run::RunFields fields;
    // Without band lines the check finds no band: the chart is checked again
    // before every run.
    if (!run::buildRunLayout(doc_, *model, layout_, fields, nullptr, nullptr, drivers::noEmbeddedItems(),
                             setup.lineFonts))
        layout_ = run::RunLayout{};
    // A placed chart hangs from its line by its offset, wherever its stored
    // frame says it stood.
    if (!newChart) entry_.frame.top = chartTop(entry_, layout_);
    services_ = std::make_unique<ReportChartServices>(*model, &layout_);
    model_ = std::make_unique<ChartSheetModel>(entry_, newChart, std::move(setup));
}

void ChartRecordEdit::commit() {
    if (!valid()) return;
    model_->applyTo(entry_, *services_);
    // The band line of the chart's reference edge, its band code and level,
    // and the offset from that line that the stored record keeps.
    ChartFrame frame = entry_.frame;
    if (frame.bottom == -1) frame.bottom = frame.top + entry_.height - 1;
    int line = entry_.bandLine;
    (void)entry_.chart->Validate(*services_, frame, line);
    entry_.bandLine = static_cast<std::uint8_t>(std::clamp(line, 0, 255));
    if (line >= 0 && line < run::kLineEntries)
        entry_.bandOffset = layout_.lines[static_cast<std::size_t>(line)].bottom - frame.top;
    entry_.flags = (entry_.flags & ~0x4) | kStoredChartFlags;
    doc::ChartObject object;
    object.record = writeChartRecord(entry_);
    if (index_ >= 0 && index_ < static_cast<int>(doc_.charts.size())) {
        doc_.charts[static_cast<std::size_t>(index_)] = std::move(object);
    } else {
        doc_.charts.push_back(std::move(object));
        index_ = static_cast<int>(doc_.charts.size()) - 1;
    }
    if (model_->settings.modified || model_->newChart()) doc_.modified = true;
}

}  // namespace kz::chartsheet
