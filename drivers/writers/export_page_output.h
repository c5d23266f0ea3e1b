#pragma once
// What the page-style export drivers share: measuring as the page driver
// does, the page model (position down the page, space left), the line
// being composed, and the output the host made. A format writes its file
// in the hooks: the start of the output, each closed line with its spans,
// lines and boxes, pictures, the end of each page and of the output.
#include <memory>
#include <string>
#include <vector>

#include "drivers/writers/export_fonts.h"
#include "drivers/writers/line_spans.h"
#include "drivers/writers/output_sink.h"
#include "run/output/page_output.h"

namespace kz::exportw {

// A closed line as the formats get it.
struct ExportLine {
    int top = 0;            // 1/720 inch from the top of the page
    int height = 0;         // above the baseline
    int descent = 0;        // below it
    int band = 0;           // the band code the line belongs to
    std::string_view data;  // the composed line data
    const std::vector<LineSpan>* spans = nullptr;
};

// Whether line data reads whole with every argument in range: fonts below
// the count, sizes, positions, colours, lowering within a page.
bool lineDataInRange(std::string_view data, int fontCount, int pageLength);

class ExportPageOutput : public run::PageOutput {
public:
    ExportPageOutput(KzPageContext& ctx, const fonts::FontProvider* provider);
    ~ExportPageOutput() override;

    // The ordinals every export output has.
    static run::OrdinalSet supported();
    run::OrdinalSet ordinals() const override { return supported(); }

    void adjustStyle(int font, std::uint32_t& style) override;
    int lineHeight(int font, int style, int pointSize, bool notMapped) override;
    int charWidth(int ch, int font, int style, int pointSize) override;
    int widthToUnits(int hundredthsOfInch) override;
    std::optional<run::LineMetrics> measureLine(run::LineData data, bool notMapped) override;

    int startExport(const KzExportPage& page, const char* device, const char* driverName) override;
    bool startPage(int topMargin, bool visible) override;
    bool openLine(int height, bool visible) override;
    bool copyCell(run::LineData data) override;
    bool closeLine(int descent, bool visible) override;
    bool advance(int amount, bool visible) override;
    int spaceLeft(int bottomMargin) override;
    int position() override { return y_; }
    bool bandDone(int band, bool visible) override;
    int endPage(bool visible) override;
    void endOutput(int status) override;
    bool box(const KzLineBoxRecord& record) override;
    bool line(const KzLineBoxRecord& record) override;
    bool picture(const KzPictureRecord& record) override;
    // Charts show only where a format has pictures of them: true outside
    // a page's failure.
    bool chart(const KzChartRecord& record) override;
    bool realizePalette(int) override { return true; }
    void bandStarted(int band, int previous, int colour) override;

    // Whether the line data reads whole with every argument in range.
    bool checkLine(std::string_view data) const;
    int pageLength() const;
    int pagesWritten() const { return pages_; }
    // After the end of the output: whether the whole file was written.
    bool outputGood() const { return ended_ && good_; }

protected:
    // The hooks; false stops the run (a write that failed).
    virtual bool beginOutput(const KzExportPage& page) = 0;
    virtual bool beginPage(int /*number*/) { return true; }
    virtual bool writeLine(const ExportLine& line) = 0;
    virtual bool writeGraphic(const KzLineBoxRecord& /*record*/, bool /*isBox*/) { return true; }
    virtual bool writePicture(const KzPictureRecord& /*record*/) { return true; }
    virtual bool finishPage(int /*number*/) { return true; }
    // The end of a good output: the file's tail. Not called after a failure.
    virtual bool finishOutput() { return true; }

    KzPageContext& context() { return *ctx_; }
    ExportFonts& fonts() { return fonts_; }
    const ExportFonts& fonts() const { return fonts_; }
    OutputSink& sink() { return sink_; }
    int defaultFont() const;
    int leftMargin() const { return leftMargin_; }  // hundredths of an inch

private:
    KzPageContext* ctx_;
    ExportFonts fonts_;
    OutputSink sink_;
    bool started_ = false;
    bool ended_ = false;
    bool good_ = false;
    bool pageOpen_ = false;
    bool pageVisible_ = false;
    bool lineOpen_ = false;
    int y_ = 0;
    int lineTop_ = 0;
    int lineHeight_ = 0;
    int pages_ = 0;
    int band_ = 0;
    int leftMargin_ = 0;
    std::string lineData_;
    std::vector<LineSpan> spans_;
};

}  // namespace kz::exportw
