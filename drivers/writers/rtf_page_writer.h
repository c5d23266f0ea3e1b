#pragma once
// The rich-text export: each composed line a paragraph of exactly its
// height, its texts placed by tab stops at their run positions (right and
// centre tabs for aligned texts), fonts and colours from the report, a page
// break where the report's pages end, and lines and boxes as drawing shapes
// placed on the page. The colour table is known only at the end, so the
// body goes to a scratch file and follows the header when the output ends.
#include <cstdio>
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
    bool finishPage(int number) override;
    bool finishOutput() override;

private:
    int colourIndex(std::uint32_t colour);
    void body(std::string_view text);
    void shape(int shapeType, int left, int top, int right, int bottom, const KzLineBoxRecord& r, bool filled);
    void text(std::string_view bytes);
    std::string header();

    RtfPictures* pictures_;
    std::FILE* body_ = nullptr;
    bool bodyFailed_ = false;
    std::vector<std::uint32_t> colours_;
    std::string pendingShapes_;
    std::string out_;
    bool pageBreak_ = false;
    int expectedY_ = 0;                             // where the previous paragraph ended, 1/720 inch
    int paperWidth_ = 12240, paperHeight_ = 15840;  // twips
};

}  // namespace kz::exportw
