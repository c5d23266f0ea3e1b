#pragma once
// The rich-text export: each composed line a paragraph of exactly its
// height, its texts placed by tab stops at their run positions (right and
// centre tabs for aligned texts), fonts and colours from the report, a page
// break where the report's pages end, and lines and boxes as drawing shapes
// placed on the page. The colour table is known only at the end, so the
// body goes to an unnamed scratch file and is copied after the header when
// the output ends.
#include <optional>
#include <string>
#include <vector>

#include "drivers/writers/export_page_output.h"

namespace kz::exportw {

// Pictures for the rich-text page: a picture of the run as PNG bytes of its
// shown part at its shown size. Without them pictures do not show.
class RtfPictures {
public:
    virtual ~RtfPictures() = default;
    virtual std::optional<std::string> pngOf(const KzPictureRecord& /*record*/) { return std::nullopt; }
    // An embedded document's picture at its frame's size.
    virtual std::optional<std::string> pngOf(const KzEmbeddedRecord& /*record*/) { return std::nullopt; }
    // A chart drawn at its place's size.
    virtual std::optional<std::string> pngOf(const KzChartRecord& /*record*/) { return std::nullopt; }
};
RtfPictures& noRtfPictures();

class RtfPageOutput : public ExportPageOutput {
public:
    RtfPageOutput(KzPageContext& ctx, const fonts::FontProvider* provider, RtfPictures& pictures = noRtfPictures());
    ~RtfPageOutput() override;

protected:
    bool beginOutput(const KzExportPage& page) override;
    bool beginPage(int number) override;
    bool writeLine(const ExportLine& line) override;
    bool writeGraphic(const KzLineBoxRecord& record, bool isBox) override;
    // A picture: a picture frame shape placed on the page holding its PNG.
    bool writePicture(const KzPictureRecord& record) override;
    // An embedded document: its picture in a frame alike.
    bool writeEmbedded(const KzEmbeddedRecord& record) override;
    // A chart: its picture in a frame alike.
    bool writeChart(const KzChartRecord& record) override;
    bool finishPage(int number) override;
    bool finishOutput() override;

private:
    int colourIndex(std::uint32_t colour);
    void body(std::string_view text);
    // A picture frame of PNG bytes: x, width in layout pixels, bottom and
    // height in 1/720 inch.
    void pictureFrame(const std::string& png, int x, int bottom, int width, int height);
    void shape(int shapeType, int left, int top, int right, int bottom, const KzLineBoxRecord& r, bool filled);
    void text(std::string_view bytes);
    std::string header();

    struct TabStop {
        int twips;
        const char* kind;  // "" left, "\\tqr", "\\tqc"
        bool operator<(const TabStop& o) const { return twips < o.twips; }
    };

    RtfPictures* pictures_;
    OutputSink body_;  // an unnamed scratch file
    std::vector<TabStop> tabs_;
    std::vector<std::uint32_t> colours_;
    std::string pendingShapes_;
    std::string out_;
    bool pageBreak_ = false;
    int expectedY_ = 0;                             // where the previous paragraph ended, 1/720 inch
    int paperWidth_ = 12240, paperHeight_ = 15840;  // twips
};

}  // namespace kz::exportw
