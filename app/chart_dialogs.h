#pragma once
// The designer's chart dialogs over the open report: the chart sheet of
// Format > Properties on a chart (and of a chart just outlined), and
// Options > Chart Settings, the defaults new charts start from, kept in
// the settings file.
#include "chart/kz_chart.h"
#include "dialogs/chart/chart_record_edit.h"
#include "platform/dialogs/command_target.h"

class QWidget;

namespace kz {

class CKzDoc;
class DocSettings;

// The chart defaults of the program's settings (Arial and palette 0 without them).
chartsheet::ChartDefaults programChartDefaults();

// Runs the chart sheet on doc.charts[index]; true when it was confirmed
// (the record then holds the new settings).
bool editChartProperties(QWidget* owner, CKzDoc& doc, int index);
// Runs the sheet on a new chart in the outlined frame (layout pixels); the
// index of the chart appended, or -1 when cancelled (nothing added).
int insertChartWithSheet(QWidget* owner, CKzDoc& doc, const chart::ChartFrame& frame);

// Options > Chart Settings: the chart defaults sheet; OK keeps its face
// (at most 31 characters) and palette in the settings and writes both to
// the settings file's [Defaults] ChartFontBase and ChartPalette at once.
class ChartCommands : public CommandTarget {
public:
    static constexpr int kCmdChartSettings = 32025;
    ChartCommands(QWidget* owner, DocSettings& settings) : owner_(owner), settings_(settings) {}
    bool handles(int id) const override { return id == kCmdChartSettings; }
    bool canAct(int id) const override { return id == kCmdChartSettings; }
    void act(int id) override;

private:
    QWidget* owner_;
    DocSettings& settings_;
};

}  // namespace kz
