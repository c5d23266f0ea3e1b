#pragma once
// What the page-style export drivers share: composing as the page driver
// does (its measuring, page model and lines) and the output the host made.
// A format writes its file in the hooks: the start of the output, each
// closed line with its spans, lines and boxes, pictures and embedded
// documents, the end of each page and of the output.
#include <memory>
#include <string>
#include <vector>

#include "drivers/compose/composing_output.h"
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

using compose::lineDataInRange;

class ExportPageOutput : public compose::ComposingOutput {
public:
    // provider null: the fixed font model of a machine without its fonts.
    ExportPageOutput(KzPageContext& ctx, const fonts::FontProvider* provider);
    ~ExportPageOutput() override;

    // The ordinals every export output has.
    static run::OrdinalSet supported();
    run::OrdinalSet ordinals() const override { return supported(); }

    int startExport(const KzExportPage& page, const char* device, const char* driverName) override;
    bool startPage(int topMargin, bool visible) override;
    bool bandDone(int band, bool visible) override;
    int endPage(bool visible) override;
    bool endOutput(int status) override;
    bool box(const KzLineBoxRecord& record) override;
    bool line(const KzLineBoxRecord& record) override;
    bool picture(const KzPictureRecord& record) override;
    // An embedded document shows as a picture of it where a format has
    // pictures.
    bool embedded(const KzEmbeddedRecord& record) override;
    // A chart shows as a picture of it where a format has pictures.
    bool chart(const KzChartRecord& record) override;
    bool realizePalette(int) override { return true; }
    void bandStarted(int band, int previous, int colour) override;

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
    virtual bool writeEmbedded(const KzEmbeddedRecord& /*record*/) { return true; }
    virtual bool writeChart(const KzChartRecord& /*record*/) { return true; }
    virtual bool finishPage(int /*number*/) { return true; }
    // The end of a good output: the file's tail. Not called after a failure.
    virtual bool finishOutput() { return true; }

    OutputSink& sink() { return sink_; }
    int leftMargin() const { return leftMargin_; }  // hundredths of an inch

private:
    bool lineClosed(int top, int height, int descent, std::string_view data) override;

    OutputSink sink_;
    bool started_ = false;
    bool ended_ = false;
    bool good_ = false;
    int pages_ = 0;
    int leftMargin_ = 0;
    std::vector<LineSpan> spans_;
};

}  // namespace kz::exportw
