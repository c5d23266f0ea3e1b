/*
 * Carries a report's charts from their check to the page. The constructor validates each chart,
 * adds a layout object for each one accepted and sorts the value fields into record fields and
 * totals. The pre-pass reads all records once through PrePassHost, and accumulateChartValues hands
 * the values to the charts through feeds_. The shared values_ holds the collecting switch, the
 * pass number and the group breaks that decide what is taken. Pictures are built from the
 * collected data, then drawn at once or kept under a key and drawn later.
 */
#include "chart/report_charts.h"

#include <algorithm>
#include <list>

#include "chart/chart_picture.h"
#include "chart/chart_record.h"
#include "chart/chart_pre_pass.h"
#include "document/kz_doc.h"
#include "model/composite.h"
#include "run/pass/read_progress.h"

namespace kz::chart {

namespace {

// makePicture uses this to decide whether a chart's data is dropped once its picture is made.
bool drawnAfterData(int band) { return isGroupFooterBand(band) || band == kBandSummary; }

// The run's status lines for the pre-pass; a Cancel in the status window or
// in the "Printing" dialog stops it.
class PassStatus : public RunProgress {
public:
    explicit PassStatus(run::RunHost& host) : host_(host) {}
    void showStatus(const RunStatusLines& lines) override { host_.showStatus(lines); }
    bool cancelRequested() override { return host_.cancelRequested() || host_.checkCancel() != run::kRunning; }
    void endStatus() override { host_.endStatus(); }

private:
    run::RunHost& host_;
};

}  // namespace

// The pre-pass reads every record through the run's own record source,
// finding group breaks and keeping totals as the run would, so that title
// and group-header charts have their data before the report pass. The run
// status shows "Charting Pass" with its counts meanwhile.
class ReportCharts::PrePassHost : public ChartPassHost, private run::RecordCallback {
public:
    PrePassHost(ReportCharts& charts, run::RunHost& host)
        : c_(charts), status_(host), counts_(charts.model_, status_) {}

    void setCollecting(bool on) override { c_.values_.setCollecting(on); }
    void setPassNumber(int pass) override { c_.values_.setPassNumber(pass); }
    void startPass() override {
        // Counting stops at the first group without a field, so only an unbroken run from group 0
        // takes part.
        groups_ = 0;
        while (groups_ < 8 && c_.layout_.groups[static_cast<std::size_t>(groups_)].field >= 0) ++groups_;
        // Group values left from an earlier pass must not be compared with the first record of
        // this one.
        for (auto& b : buffers_) b.fill(0x1F);
        breaks_.fill(false);
        records_ = 0;
        resetTotals(-1);
        // values_ now points into this object; endPass must take the pointer back before the host
        // is destroyed.
        c_.values_.setBreaks(&breaks_);
        c_.source_.RewindToScopeStart();
        counts_.start(run::kStrChartingPass);
    }
    int nextRecord() override {
        // Cancelling is checked before the read, so a stopped pass takes no further record.
        if (counts_.afterRecord()) return run::kEngineCancelled;
        const int code = c_.source_.GetNextRecord(*this);
        return code == run::kEngineOk ? 0 : code;
    }
    void recordDelivered() override {
        ++records_;
        counts_.countSelected();
        // The breaks belong to one record; left set, they would end the same groups again at the
        // next.
        breaks_.fill(false);
    }
    void finishRecords() override {
        // The end of the data ends every group, so the last group's totals are passed on as well.
        // An empty report passes on nothing.
        for (int g = 0; g < groups_; ++g) breaks_[static_cast<std::size_t>(g)] = true;
        if (records_ > 0) c_.accumulateChartValues(true);
    }
    void endPass() override {
        c_.values_.setBreaks(nullptr);
        // Totals and source go back to their starting state, so that the report pass does not
        // count the records twice.
        resetTotals(-1);
        c_.source_.RewindToScopeStart();
        status_.endStatus();
    }

private:
    // A call of type 1 looks for group breaks and passes on the record before; a call of type 0
    // adds to one total. The second relies on breaks_ as the first has set them for the same
    // record.
    int OnRecordRead(int type, int field) override {
        run::RunFields& fields = c_.fields_;
        if (type == 1) {
            int level = -1;
            for (int g = 0; g < groups_ && level < 0; ++g)
                if (fields.compareWithBuffer(groupField(g), buffers_[static_cast<std::size_t>(g)].data()) != 0)
                    level = g;
            if (level >= 0) {
                // A change in an outer group also ends the groups inside it: with three groups, a
                // change in group 1 sets breaks 1 and 2 and leaves 0.
                for (int g = level; g < groups_; ++g) {
                    breaks_[static_cast<std::size_t>(g)] = true;
                    fields.copyToBuffer(groupField(g), buffers_[static_cast<std::size_t>(g)].data());
                }
            }
            // At the first record there is no earlier one to pass on, though its groups may count
            // as broken.
            if (records_ > 0) {
                // Must come before the reset, while the totals still hold the result of the group
                // that ended.
                c_.accumulateChartValues(false);
                if (level >= 0)
                    for (int g = level; g < groups_; ++g) resetTotals(g);
            }
        } else if (type == 0 && field >= 0 && field < fields.count() && fields.at(field).isTotal) {
            // A frequency of 2, being below kEveryRecord, adds to the total only at records where
            // group 2 broke.
            const int every = fields.at(field).total.frequency;
            if (every >= run::kEveryRecord || (every >= 0 && every < 8 && breaks_[static_cast<std::size_t>(every)]))
                fields.accumulate(field);
        }
        return run::kEngineOk;
    }
    int groupField(int g) const { return c_.layout_.groups[static_cast<std::size_t>(g)].field; }
    // The totals that restart with group g (every total when g is -1).
    void resetTotals(int g) {
        for (int i = 0; i < c_.fields_.count(); ++i)
            if (c_.fields_.at(i).isTotal && (g < 0 || c_.fields_.at(i).total.level == g)) c_.fields_.resetTotal(i);
    }

    ReportCharts& c_;
    PassStatus status_;
    // Built from status_, so it must stay declared after it.
    run::ReadProgress counts_;
    int groups_ = 0;
    int records_ = 0;
    std::array<bool, 8> breaks_{};
    // The last value seen of each group, against which the next record is compared.
    std::array<std::array<std::uint8_t, run::kGroupValueSize>, 8> buffers_{};
};

ReportCharts::ReportCharts(const CKzComposite& model, DocumentCharts charts, run::RunLayout& layout,
                           run::RunFields& fields, run::RecordSource& source, run::PageOutput& output)
    : charts_(std::move(charts)),
      model_(model),
      services_(model, &layout),
      layout_(layout),
      fields_(fields),
      source_(source),
      out_(output),
      values_(layout, fields, [&] {
          std::vector<bool> calculations(model.fields.size());
          for (std::size_t i = 0; i < model.fields.size(); ++i)
              calculations[i] = (model.fields[i]->fieldFlags & kFfCalculation) != 0;
          return calculations;
      }()) {
    pictures_.resize(charts_.entries.size());
    // Makes the flags as long as the entries, since both are indexed together from here on.
    charts_.needCorrection.resize(charts_.entries.size(), false);
    bool added = false;
    for (std::size_t i = 0; i < charts_.entries.size(); ++i) {
        ChartEntry& e = charts_.entries[i];
        ChartFrame frame = e.frame;
        frame.top = chartTop(e, layout_);
        // The bottom row is part of the frame: top 100 and height 20 give 119. A height of 0
        // counts as 1.
        frame.bottom = frame.top + std::max(e.height, 1) - 1;
        int line = e.bandLine;
        ChartCheck code =
            charts_.needCorrection[i] ? ChartCheck::FieldsMissing : e.chart->Validate(services_, frame, line);
        if (code != ChartCheck::Ok) {
            // Only the first refusal keeps its message. The remaining charts are still checked,
            // but a refused one gets no layout object.
            if (refusal_.empty()) refusal_ = chartRefusalMessage(code, e.chart->chartTitle);
            continue;
        }
        run::RunObject o;
        o.kind = run::ObjectKind::Chart;
        // The line may still be the stored one when Validate found no band there, so it is forced
        // into the table.
        o.line = std::clamp(line, 0, run::kLineEntries - 1);
        o.left = frame.left;
        o.right = std::max(frame.left, frame.right);
        o.top = frame.top;
        o.bottom = frame.bottom;
        // The chart's index in charts_.entries.
        o.image = static_cast<int>(i);
        layout_.objects.push_back(std::move(o));
        added = true;
        for (const ChartList& s : e.chart->series) {
            // The search below keeps each field once, so one shared by two series is not fed twice
            // for a record.
            for (int f : {s.valueField, s.hasSubCategory() ? s.subValueField : -1}) {
                if (f < 0 || f >= fields_.count()) continue;
                auto& list = fields_.at(f).isTotal ? totalFields_ : recordFields_;
                if (std::find(list.begin(), list.end(), f) == list.end()) list.push_back(f);
            }
        }
    }
    // Runs parallel to totalFields_: accumulateChartValues reads both with the same index.
    for (int f : totalFields_) totalLevels_.push_back(services_.fieldLevel(f));
    if (added) layout_.finish();
    std::vector<CKzChart*> collecting;
    for (std::size_t i = 0; i < charts_.entries.size(); ++i)
        if (!charts_.needCorrection[i]) collecting.push_back(charts_.entries[i].chart.get());
    feeds_.plan(collecting, values_);
}

ReportCharts::~ReportCharts() = default;

const KzChartPicture* ReportCharts::newestPicture(int chartIndex) const {
    if (chartIndex < 0 || chartIndex >= static_cast<int>(pictures_.size())) return nullptr;
    return pictures_[static_cast<std::size_t>(chartIndex)].get();
}

int ReportCharts::prePass(run::RunHost& runHost) {
    std::list<const CKzChart*> list;
    for (std::size_t i = 0; i < charts_.entries.size(); ++i)
        if (!charts_.needCorrection[i]) list.push_back(charts_.entries[i].chart.get());
    PrePassHost host(*this, runHost);
    // Any code other than 0, a cancel included, leaves collecting switched off below.
    const int code = chartPrePass(host, list);
    // The report pass collects for footer and summary charts.
    values_.setCollecting(code == 0);
    return code;
}

void ReportCharts::addRecordData(int field) { feeds_.feed(values_, field); }

void ReportCharts::accumulateChartValues(bool endOfReport) {
    // The values passed on are those of the record before this one (the
    // last of its groups when they break), as its footers show them; the
    // break levels found at this record tell which groups it ended.
    values_.setReadSaved(true);
    for (int f : recordFields_) feeds_.feed(values_, f);
    for (std::size_t i = 0; i < totalFields_.size(); ++i) {
        // A total is passed on only when its group ends: level 3 waits for a break of group 2, and
        // level 0, a page or report total, for the end of the report.
        const int level = totalLevels_[i];
        if (level == 0 ? endOfReport : values_.groupBroke(level - 1)) feeds_.feed(values_, totalFields_[i]);
    }
    // Switched back so that later reads see the current record again.
    values_.setReadSaved(false);
}

std::unique_ptr<KzChartPicture> ReportCharts::makePicture(int chartIndex) {
    if (chartIndex < 0 || chartIndex >= static_cast<int>(charts_.entries.size())) return nullptr;
    CKzChart& chart = *charts_.entries[static_cast<std::size_t>(chartIndex)].chart;
    ChartArrays arrays;
    // Data that cannot be built leaves this chart out for this record; the
    // run goes on.
    if (!chart.BuildSeriesArrays(values_, arrays)) return nullptr;
    auto picture = std::make_unique<KzChartPicture>();
    picture->drawing = describeChart(chart, std::move(arrays));
    // An empty callback means that drawing is not stopped.
    picture->drawing.stopDrawing = [stop = drawStop_] { return *stop && (*stop)(); };
    // Comes after the arrays are built, so the next group starts with no points. Charts in other
    // bands keep their data.
    if (drawnAfterData(chart.bandCode))
        for (int n = 0; n < static_cast<int>(chart.series.size()); ++n) chart.ResetSeriesAfterOutput(n);
    return picture;
}

bool ReportCharts::placePicture(int chartIndex, const KzChartPicture& picture, int x, int y) {
    // An output without the chart entry point skips the picture, and this counts as success.
    if (!out_.ordinals().has(run::Ordinal::Chart)) return true;
    const ChartEntry& e = charts_.entries[static_cast<std::size_t>(chartIndex)];
    KzChartRecord r{};
    r.picture = &picture;
    r.x = x;
    // Both edges belong to the frame: left 10 and right 109 give a width of 100.
    r.width = std::max(1, e.frame.right - e.frame.left + 1);
    r.height = pixelsTo720(layout_, std::max(e.height, 1));
    // The caller gives the top edge but the record takes the bottom one: y 200 with height 50
    // gives 250.
    r.y = y + r.height;
    return out_.chart(r);
}

bool ReportCharts::drawChart(int chartIndex, int x, int y) {
    std::unique_ptr<KzChartPicture> picture = makePicture(chartIndex);
    if (!picture) return true;
    // Only the newest picture is kept: the driver copies what it holds.
    auto& newest = pictures_[static_cast<std::size_t>(chartIndex)];
    // Stored before it is placed, so the pointer in the record refers to a picture that outlives
    // this call.
    newest = std::move(picture);
    return placePicture(chartIndex, *newest, x, y);
}

// Builds the picture now, from the data as it stands, for drawing later. The key is its index in
// kept_; -1 means no picture, and drawKeptChart accepts that and draws nothing.
int ReportCharts::keepChart(int chartIndex) {
    std::unique_ptr<KzChartPicture> picture = makePicture(chartIndex);
    if (!picture) return -1;
    kept_.emplace_back(chartIndex, std::move(picture));
    return static_cast<int>(kept_.size()) - 1;
}

bool ReportCharts::drawKeptChart(int key, int x, int y) {
    if (key < 0 || key >= static_cast<int>(kept_.size())) return true;
    const auto& [chartIndex, picture] = kept_[static_cast<std::size_t>(key)];
    return placePicture(chartIndex, *picture, x, y);
}

void ReportCharts::releaseKeptCharts() {
    // The last one of each chart stays its newest picture.
    for (auto& [chartIndex, picture] : kept_) pictures_[static_cast<std::size_t>(chartIndex)] = std::move(picture);
    // Keys start again at 0 after this, so those handed out earlier must no longer be used.
    kept_.clear();
}

void ReportCharts::resetAllChartData() {
    for (ChartEntry& e : charts_.entries) e.chart->ResetData();
    // Nothing more is collected until the switch is set again.
    values_.setCollecting(false);
}

namespace {

class ReportChartsMaker : public run::RunChartsMaker {
public:
    std::unique_ptr<run::RunCharts> make(CKzDoc& doc, CKzComposite& model, run::RunLayout& layout,
                                         run::RunFields& fields, run::RecordSource& source,
                                         run::PageOutput& output) override {
        if (doc.charts.empty()) return nullptr;
        // Needed only while the charts are loaded; ReportCharts makes its own services.
        const ReportChartServices services(model, &layout);
        return std::make_unique<ReportCharts>(model, loadDocumentCharts(doc, services), layout, fields, source, output);
    }
};

}  // namespace

run::RunChartsMaker& reportChartsMaker() {
    // Made at the first call and shared by all callers. It holds no state of its own.
    static ReportChartsMaker maker;
    return maker;
}

}  // namespace kz::chart
