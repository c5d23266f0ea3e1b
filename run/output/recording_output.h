#pragma once
// A page output that records every call with its arguments and result,
// the line data decoded, for tests and the run's test program. It measures
// by a fixed model instead of fonts (a line 6/5 of the point size, of
// which 1/5 is descent; a character 6/10), keeps a page model (page length, the
// position down the page) and checks the calling contract: a cell outside
// an open line, a line opened twice, line and page calls outside a page,
// anything after the end of the output. Any ordinal can be removed, or its
// result forced for one call or for every call.
#include <map>
#include <string>
#include <vector>

#include "run/output/page_output.h"

namespace kz::run {

class RecordingOutput : public PageOutput {
public:
    // Page length and the bottom of the printable area, 1/720 inch.
    explicit RecordingOutput(int pageLength = 7920) : pageLength_(pageLength) {}

    // The ordinal is missing from now on.
    void remove(Ordinal o) { ordinals_.remove(o); }
    // The ordinal answers `result` at its n-th call (from 1), or at every
    // call when n is 0. Boolean ordinals take 0 as failure.
    void force(Ordinal o, int result, int call = 0) { forced_[o].push_back({call, result}); }

    const std::vector<std::string>& log() const { return log_; }
    std::string logText() const;
    const std::vector<std::string>& breaches() const { return breaches_; }
    int calls(Ordinal o) const;
    int pagesEnded() const { return pagesEnded_; }
    bool pageOpen() const { return pageOpen_; }
    // Only the calls of these ordinals are logged (all when empty).
    void logOnly(OrdinalSet set) { logOnly_ = set; }

    OrdinalSet ordinals() const override { return ordinals_; }
    void adjustStyle(int font, std::uint32_t& style) override;
    int lineHeight(int font, int style, int pointSize, bool notMapped) override;
    int charWidth(int ch, int font, int style, int pointSize) override;
    int widthToUnits(int hundredthsOfInch) override;
    bool openLine(int height, bool visible) override;
    bool closeLine(int descent, bool visible) override;
    int endPage(bool visible) override;
    std::optional<LineMetrics> measureLine(LineData data, bool notMapped) override;
    bool startJob(KzJobStart& job) override;
    int spaceLeft(int bottomMargin) override;
    bool endOutput(int status) override;
    bool startPage(int topMargin, bool visible) override;
    bool advance(int amount, bool visible) override;
    bool copyCell(LineData data) override;
    bool showPage() override;
    bool realizePalette(int image) override;
    bool bandDone(int band, bool visible) override;
    bool box(const KzLineBoxRecord& record) override;
    bool picture(const KzPictureRecord& record) override;
    bool line(const KzLineBoxRecord& record) override;
    bool embedded(const KzEmbeddedRecord& record) override;
    bool chart(const KzChartRecord& record) override;
    bool previewScrolled() override;
    int position() override;
    bool paintPage(const KzRect* clip) override;
    bool nextPage(KzWindow* window, int runState) override;
    int startExport(const KzExportPage& page, const char* device, const char* driverName) override;
    void bandStarted(int band, int previous, int colour) override;

    // The fixed measuring model (sizes in tenths of a point).
    static int modelHeight(int pointSize) { return pointSize * 6 / 5; }
    static int modelDescent(int pointSize) { return pointSize / 5; }
    static int modelCharWidth(int pointSize) { return pointSize * 6 / 10; }

private:
    struct Forced {
        int call;
        int result;
    };
    // Counts the call and answers the forced result, if any.
    std::optional<int> enter(Ordinal o);
    void record(Ordinal o, const std::string& text);
    void breach(const std::string& what);
    void needPage(const char* call);
    bool lineCall(Ordinal o, bool natural, const std::string& text);
    std::string boxText(const KzLineBoxRecord& r) const;

    OrdinalSet ordinals_ = OrdinalSet::all();
    OrdinalSet logOnly_;
    std::map<Ordinal, std::vector<Forced>> forced_;
    std::map<Ordinal, int> calls_;
    std::vector<std::string> log_;
    std::vector<std::string> breaches_;
    int pageLength_;
    int y_ = 0;
    int top_ = 0;
    bool pageOpen_ = false;
    bool lineOpen_ = false;
    int lineHeight_ = 0;
    bool ended_ = false;
    int pagesEnded_ = 0;
};

}  // namespace kz::run
