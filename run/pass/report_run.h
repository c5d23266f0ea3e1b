#pragma once
// A report run to its last page: copies, the record pass, group breaks with
// their footers (inner first) and headers (outer first), totals, page
// breaks with page header and footer, the title and the summary, each band
// output line by line, its lines composed from the objects' values and
// texts, with pictures, lines and boxes drawn as driver records. Records
// come from a RecordSource; output goes to a PageOutput.
#include <algorithm>
#include <array>
#include <bitset>
#include <chrono>
#include <deque>
#include <optional>
#include <cstdint>
#include <string>
#include <vector>

#include "model/run_progress.h"
#include "run/layout/run_layout.h"
#include "run/output/output_text_measure.h"
#include "run/output/page_output.h"
#include "run/pass/record_source.h"
#include "run/pass/run_charts.h"
#include "run/pass/run_fields.h"
#include "run/pass/run_images.h"
#include "run/value_formatter.h"
#include "run/word_wrap.h"

namespace kz::run {

// Run states.
inline constexpr int kRunning = 0;
inline constexpr int kRestartPass = 2;
inline constexpr int kStopped = -1;
inline constexpr int kFailed = -2;
inline constexpr int kCancelled = -3;

// A page number no report reaches: no end page, or (as the start page) no
// page shown.
inline constexpr int kNoPageLimit = 999999999;

struct RunSettings {
    int topMargin = 720;  // 1/720 inch
    int bottomMargin = 720;
    int startPage = 1;
    int endPage = kNoPageLimit;
    int copies = 1;                     // report copies (the print job's collated count)
    int copiesField = -1;               // field whose value gives each record's copies
    int copiesCap = 1000;               // the most copies a data value may ask for
    bool compress = false;              // empty record and group lines take no height
    bool summaryKeepsPageFrame = true;  // the summary's pages have page header and footer
    bool fontsNotMapped = false;
    // The viewers' run of a selection that finds no record: a report whose
    // first line is a title line, or that has a summary, still prints its
    // title and summary once, every field blank (the viewer's /H turns it
    // off; the designers show "No records found" instead).
    bool blankReportWithoutRecords = false;
    int recordsAcross = 1;  // records printed side by side
    int recordHeight = 0;   // labels: each record (or row across) this high, 1/720 inch; 0 none
    int pageColumns = 1;    // columns of records down the page, side by side (labels down, then across)
    int cellWidth = 0;      // layout pixels from one record's column to the next
    FormatSettings format;
    WrapSettings wrap;
    // A burst export (mailed in parts): the field whose value each record
    // band output makes the part's send-to address; none when not bursting.
    std::optional<int> burstSendToField;
    // A burst export: the group level (from 0) whose breaks, and those of
    // the groups outside it, end a part and start the next; -1 none.
    int burstLevel = -1;
};

// The parts of a burst export: the output of the part a group closes ends,
// and the next part's output starts, before the new group's first record.
class BurstParts {
public:
    virtual ~BurstParts() = default;
    // Ends the part in progress and starts the next one's output; false
    // when the next part cannot start (the run fails).
    virtual bool nextPart() { return true; }
    // The send-to address of a record output into the current part.
    virtual void sendTo(const std::string& /*address*/) {}
};

// What the run tells its surroundings; the status lines and cancel of its
// preparation (the record sort) come through the RunProgress side.
class RunHost : public RunProgress {
public:
    ~RunHost() override = default;
    // A message box by string-table id, its text filled.
    virtual void message(unsigned /*id*/, const std::string& /*text*/) {}
    // A line of the run status (capped copies and the like).
    virtual void status(const std::string& /*text*/) {}
    // Pumps events; answers the run state they set (0 to go on). The run
    // asks at most every 20 ms.
    virtual int checkCancel() { return kRunning; }
    // A burst export's send-to list, as the record band output last left
    // it: one address.
    virtual void burstSendTo(const std::string& /*address*/) {}
    // A copy the run makes itself begins (copy from 1); told only when the
    // run makes two or more, for the "Printing" dialog's copy line.
    virtual void copyStarted(int /*copy*/, int /*copies*/) {}
};
RunHost& noRunHost();

// Design pixels of the layout, vertically, in 1/720 inch.
int pixelsTo720(const RunLayout& layout, int pixels);

// ShiftLinePositions: line data with the x of its position, right-edge and
// centre records moved by dx (a line that moved to another page column).
std::string ShiftLinePositions(std::string_view data, int dx);

class ReportRun : public RecordCallback {
public:
    ReportRun(RunLayout& layout, RunFields& fields, RecordSource& source, PageOutput& output,
              RunSettings settings = RunSettings(), RunHost& host = noRunHost());

    // RunReport: every copy; answers the run state.
    int RunReport();
    // RunSampleReport: one page of the layout without data (the sample
    // run); answers the run state.
    int RunSampleReport();
    // The report's charts (none by default).
    void setCharts(RunCharts& charts) { charts_ = &charts; }
    // The images its pictures draw (by default each its picture number).
    void setImages(RunImages& images) { images_ = &images; }
    // A burst export's parts: each break of the settings' burst level
    // starts a new part, with the title, page numbers from 1, the page
    // header and the headers of every group; no part has the summary.
    void setBurstParts(BurstParts& parts) { parts_ = &parts; }

    int runState() const { return runState_; }
    int pageNumber() const { return pageNumber_; }
    int recordsPrinted() const { return recordsPrinted_; }
    bool outputProduced() const { return outputProduced_; }

    int OnRecordRead(int type, int field) override;
    int breakingLevel() const override { return breakFound_ ? breakLevel_ : -1; }

private:
    // ---- the pass (report_run.cpp)
    void RunRecordPass();
    int GetCopyCount();
    void InitRunGroups();
    bool DetectGroupBreaks();
    bool OutputBreakBands();
    // ---- burst parts (run_parts.cpp)
    bool partDue() const;
    // OutputPartChange: the finished group's footers and page footer end
    // its part; the next part starts with a page header and every group's
    // header. True when the run stops.
    bool OutputPartChange();
    bool OutputGroupFooters();
    bool OutputGroupHeaders(int mode);
    // ---- groups that change the page (run_groups.cpp)
    // What the breaking levels ask of the page: a new page, its number
    // reset, a footer or header in place of the page's.
    void NoteGroupPageEffects();
    void ClearGroupPageEffects();
    void ResetLevelTotals(int level);
    void RestartPageTotals();
    bool levelBreaks(int level) const;
    // TellGroupBreaks: the record source hears the breaking levels when
    // they changed.
    void TellGroupBreaks();
    bool LookaheadPossible() const;
    bool LookAheadForFooters();
    int ReadAheadRecord();
    // ReportReadError: the run's error box for a read that failed with an
    // engine code, in the record source's words when it has them.
    void ReportReadError(int code);
    void fail626(int state);
    // GroupLevelOfField: the group level whose field the field is, -1 none.
    int GroupLevelOfField(int field) const;
    // ResetRepeatSuppression: group fields of a level (all when negative)
    // print again.
    void ResetRepeatSuppression(int level);
    // checkRunCancel: the host's events, at most every 20 ms.
    int CheckCancel();
    // ---- pages (run_pages.cpp)
    bool OutputTitle();
    bool StartPageWithHeader();
    bool EndPage(bool last);
    // BreakPage: footer, end of page, the next page with its header; the
    // new page is numbered 1 when a group asks for it.
    bool BreakPage(bool resetPageNumber = false);
    // The page's top in place of the page header when a group header
    // takes its place: the breaking groups' headers on a group's first
    // page, those of the replacing groups on a continued page.
    bool OutputReplacedPageHeader();
    bool SummaryPageBreak(int band, bool force);
    bool OutputSummary();
    // OutputBlankReport: the title and the summary of a copy that found no
    // record, with blank values, on a page of their own making.
    void OutputBlankReport();
    bool WontFitOnPage(int height, int reserve);
    int SpaceLeftAbove(int reserve);
    // PadToRecordHeight: the rest of a label's fixed height advanced over;
    // false when the run stops.
    bool PadToRecordHeight();
    // OutputLine: a line of text, or a blank line advanced over. A blank
    // line inside a box (spanned) that does not fit breaks the page like a
    // line of text, so that the box goes on over the next page; any other
    // blank line that does not fit is dropped.
    int OutputLine(int band, const std::string& data, bool text, int height, bool spanned = false);
    bool visible() const { return sample_ || pageNumber_ >= settings_.startPage; }
    // ---- bands (run_bands.cpp)
    int OutputBand(int band);
    int BandHeight(int band);
    // The first of the band's trailing blank lines (last + 1 when none):
    // lines that print and hold nothing, up from the band's last. With
    // marked the print marks of the band's output decide which lines print,
    // else the lines' conditions.
    int TrailingBlankFrom(int band, int first, int last, bool marked);
    // ClosesBoxOn: a line or box opened on a printing line above ends on
    // this line, so the line is no blank one: it is where the box closes.
    bool ClosesBoxOn(int line, int band, bool marked);
    // FlowsInside: text on the lines a line or box spans, above its last
    // one, still flows on: the box closes below its last row.
    bool FlowsInside(const RunObject& box) const;
    // SpannedByBox: a box of the band that starts on a printing line above
    // reaches down to this line.
    bool SpannedByBox(int line, int band) const;
    int LineOutputHeight(int line, int band);
    bool ShouldPrintLine(int line, int band);
    const std::vector<std::uint8_t>& GetBandValue(int field, int band) const;
    // BurstSendTo: the send-to address of the record being output.
    void BurstSendTo();
    bool showsSaved(int band) const;
    void OutputPendingGraphics(int band, int line, int lineHeight);
    // The layout's pictures, charts, lines and boxes, and the bands that
    // have them: a printed line looks for waiting ones among these alone.
    void noteGraphics();
    // A picture or embedded document whose line ended at the vertical
    // position y (1/720 inch), placed by its bottom, moved right by offset.
    void drawPicture(const RunObject& o, int y, int offset, int image);
    // PictureImage: the image a picture draws for the current record (a
    // picture field's is the one its value names).
    int PictureImage(const RunObject& o) const;
    void ClosePendingBoxesAtPageBottom();
    // A line or box from top to bottom (1/720 inch), moved right by offset.
    bool drawLineBox(RunObject& o, int top, int bottom, int edges, int offset = 0);
    // LineBoxTop: the top of a line or box whose first line just ended at
    // y, that line lineHeight high.
    int LineBoxTop(const RunObject& o, int y, int lineHeight) const;
    // CloseLineBox: draws a line or box whose last line just ended at y,
    // from top (or, on one line, as its line places it) down, moved right
    // by offset.
    void CloseLineBox(RunObject& o, int top, bool oneLine, int y, int lineHeight, int offset);
    // ---- horizontal page columns (run_columns.cpp)
    bool pageColumnsOn() const { return settings_.pageColumns > 1; }
    // The x offset of a band's objects in the current page column.
    int pageColumnOffset(int band) const;
    // The next column of the page in place of a new page; false when the run stops.
    bool NextPageColumn();
    // The headers of groups that repeat at the top of a continued page or column.
    bool RepeatGroupHeaders();
    // ---- records across (run_across.cpp)
    bool acrossOn() const { return settings_.recordsAcross > 1; }
    // A record line of the current column goes to its cell.
    void BufferRecordColumnLine(const std::string& data, bool text, int height, int descent);
    // OutputRecordColumnLines: the buffered row, each line with the cells of
    // every column; false when the run stops.
    bool OutputRecordColumnLines();
    // Whether the break found ends the row of records across: some breaking
    // level has header or footer lines, starts a page or ends a part.
    bool BreakEndsAcrossRow() const;
    // The pictures due on a record line go with the current column's cell,
    // and so do the lines and boxes that open or close on it.
    void KeepColumnGraphics(int line);
    // The lines and boxes of the record whose last line did not print
    // close on its last line.
    void CloseColumnLinesBoxes();
    // ---- the sample run (run_sample.cpp)
    // A field's text in the sample run: its picture or its fill letter.
    std::string SampleFieldText(const RunObject& o);
    // ---- line composition (run_compose.cpp)
    int leftOf(const RunObject& o) const { return std::max(0, o.left) + cellOffset_ + columnOffset_; }
    int rightOf(const RunObject& o) const { return std::max(0, o.right) + cellOffset_ + columnOffset_; }
    // ComposeBandLine: one output line of a band whose lines start at
    // firstLine: the objects of the line, beside the next rows of text still
    // flowing from lines above and the objects that waited below it. Answers
    // 1 no object, 0 objects but nothing printed, 2 printed; -1 failure;
    // height is the tallest fixed height of the lines whose objects printed.
    int ComposeBandLine(int line, int band, int firstLine, std::string& out, int& height);
    // WaitsBelowFlow: the object stays below flowing text (or an object held
    // below it) that overlaps its columns, among the objects [a, b).
    bool WaitsBelowFlow(RunObject& o, int a, int b);
    // CountPrintingLines: the printing band lines from..to-1.
    int CountPrintingLines(int to, int from) const;
    bool composeField(RunObject& o, int band, bool joined, std::string& out, bool& continues);
    // VerticalOffsetRecord: record 10 placing an object within a line of
    // fixed height.
    void VerticalOffsetRecord(const RunObject& o, std::string& out) const;
    // WrapRowFits: another row of a wrapped field still fits in its line of
    // fixed height.
    bool WrapRowFits(const RunObject& o) const;

    RunLayout& layout_;
    RunFields& fields_;
    RecordSource& source_;
    PageOutput& out_;
    RunSettings settings_;
    RunHost& host_;
    // The driver's measure: fonts' styles as they show, measured fields cut
    // to their width, wrapped lines of measured width.
    OutputTextMeasure measure_;
    ValueFormatter formatter_;
    WordWrap wrap_;

    std::chrono::steady_clock::time_point lastCancelCheck_{};
    OrdinalSet has_;                               // the output's ordinals, read once per run
    std::array<int, kLineEntries> heightCache_{};  // line heights without compression, -1 unknown
    int runState_ = kRunning;
    int copy_ = 0;
    int pageNumber_ = 1;
    int recordsPrinted_ = 0;
    bool outputProduced_ = false;
    bool pageEmpty_ = true;
    bool pageOpen_ = false;
    bool lastPageReached_ = false;
    bool told626_ = false;
    int engineCode_ = 0;
    int groupCount_ = 0;
    std::vector<int> fieldGroupLevels_;  // by field: the group level it is the field of, -1 none
    std::vector<int> graphics_;          // the layout's graphic objects, in layout order
    std::bitset<256> graphicBands_;      // the bands that have any
    int breakLevel_ = -1;
    int toldBreaks_ = -1;  // the breaking levels the source last heard, -1 none yet
    bool breakFound_ = false;
    std::array<std::array<std::uint8_t, kGroupValueSize>, 8> groupValues_{};
    bool footerBreak_ = false;  // the page footer shows saved values
    // Groups that change the page (reset its number, a footer or header in
    // place of the page's): what the current break asks for.
    bool groupPageEffect_ = false;
    bool pageNumberResetPending_ = false;
    bool headerReplacesPending_ = false;
    bool pageHeaderReplaced_ = false;  // some group's header takes the page header's place
    bool breakHeadersOut_ = false;     // the new page's top already holds the breaking headers
    bool groupPageStarted_ = false;    // the break already started the group's page
    bool headersPageMade_ = false;     // the new page a breaking header asked for is started
    bool footerAtFoot_ = false;        // a group footer holds the page footer's place on this page
    bool groupFooterAtFoot_ = false;   // such a footer is being output: no fit test
    bool inBreakBands_ = false;        // group footers print with saved values
    int pageFooterHeight_ = 0;
    int previousBand_ = 0;  // the band output last
    int bandLinesOut_ = 0;
    bool summaryOmitsFooter_ = false;
    int lastLineHeight_ = 0;
    // The lowest bottom of the charts the band being output drew (1/720
    // inch, -1 none) and the page they are on: the band ends below them.
    int chartBottom_ = -1;
    int chartBottomPage_ = 0;
    bool lookahead_ = false;     // the footer lookahead is on for this run
    bool lookingAhead_ = false;  // a record is being read ahead     // height and descent of the last line output
    std::string pendingSuffix_;  // the last formatted field's trailing decorations
    // Records across: the row's cells by record line, then column.
    struct AcrossCell {
        std::string data;
        int height = 0, descent = 0;
        bool text = false;
        std::vector<std::pair<int, int>> pictures;  // objects (and their images) drawn once the row's line is out
        std::vector<std::pair<int, int>> charts;    // chart objects and their kept pictures, likewise
        std::vector<int> opens, closes;             // lines and boxes that start or end on the row's line
    };
    std::vector<int> acrossOpen_;  // the record's lines and boxes opened and not yet closed
    std::vector<std::vector<AcrossCell>> acrossRows_;
    int acrossCell_ = 0;                   // the column the next record goes to
    int recordLine_ = 0;                   // the record line being output
    int cellOffset_ = 0;                   // X0: the current column's offset
    int columnOffset_ = 0;                 // the current page column's offset for the band composed
    int pageColumn_ = 1;                   // the page column being filled (from 1)
    int columnTop_ = 0;                    // where the columns start: below the page header
    int recordHeightUsed_ = 0;             // height the current record (or row across) took
    std::deque<std::string> lineBuffers_;  // line data by band-output depth
    int bandDepth_ = 0;
    RunValues lookaheadSaved_;  // the values before a read ahead
    std::array<std::array<std::uint8_t, kGroupValueSize>, 8> lookaheadGroupValues_{};
    unsigned cancelCalls_ = 0;
    bool sample_ = false;
    RunCharts* charts_ = &noRunCharts();
    RunImages* images_ = &noRunImages();  // the sample run: every line prints, fields show samples
    BurstParts* parts_ = nullptr;
    bool partEnding_ = false;    // the footers that end a part are being output
    bool partStarting_ = false;  // a new part's first page is being started
    static constexpr int kHeightUnknown = -2;
    std::array<int, 256> bandHeights_{};  // heights of bands that never change, by band code
    int recordHeight_ = kHeightUnknown;   // the current record's band height
    bool recordInHand_ = false;           // the pass has read a record (its first one on)
    // The headers of the levels that break, with the record band of the
    // record that opens the group, fit above the page footer.
    bool HeadersFitWithRecord(bool& newPage);
    bool BandHasPrintingNewPageLine(int band);
    int RecordBandHeight() {
        if (recordHeight_ == kHeightUnknown) recordHeight_ = BandHeight(kRecord);
        return recordHeight_;
    }
};

}  // namespace kz::run
