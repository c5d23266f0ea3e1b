#pragma once
// The HTML export: one UTF-8 page holding the report's pages, each a table
// whose rows are the printed lines (a spacer row where the report moves
// down), each row's texts placed where the run put them in the report's
// fonts, sizes, styles and colours; lines and boxes drawn over the page.
// Background colour or picture and the table border come from the HTML
// options. Every text and attribute is escaped and links percent-encoded.
#include <compare>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "drivers/writers/export_page_output.h"
#include "export/html_page_objects.h"

namespace kz::exportw {

// Text for HTML: Windows-1252 bytes to UTF-8 with &, <, >, " and ' escaped;
// the kept blank as a non-breaking space. markup: the text is HTML already
// (an object marked to keep its angle brackets) and only changes its
// character set.
std::string htmlText(std::string_view ansi, int keptBlank = -1);
void appendHtmlText(std::string& out, std::string_view ansi, int keptBlank = -1, bool markup = false);
// A link for an attribute or a CSS url(): bytes outside the unreserved set
// and "/", ":", "#" percent-encoded (the text is taken as UTF-8 already).
std::string percentEncodeLink(std::string_view link);

// Chart pictures for the HTML page: the chart of a record written as an
// image file beside the page, and the link to it (the page's own folder is
// where relative links start). Without images charts do not show.
class HtmlChartImages {
public:
    virtual ~HtmlChartImages() = default;
    // number: the chart's count in the export, from 1.
    virtual std::optional<std::string> chartImage(const KzChartRecord& /*record*/, int /*number*/) {
        return std::nullopt;
    }
};
HtmlChartImages& noHtmlChartImages();

// Pictures for the HTML page: a picture of the run written as an image
// file (into the options' image folder, in their format) and the link to
// it from the page; embedded documents alike. Without files pictures do
// not show.
class HtmlPictureFiles {
public:
    virtual ~HtmlPictureFiles() = default;
    virtual std::optional<std::string> pictureFile(const KzPictureRecord& /*record*/) { return std::nullopt; }
    // The page's background picture copied or converted into the image
    // folder, and the link to the copy; none: the picture's own file is
    // linked.
    virtual std::optional<std::string> backgroundFile(const std::string& /*path*/) { return std::nullopt; }
    // An embedded document's picture as an image file in the image folder,
    // and the link to it.
    virtual std::optional<std::string> embeddedFile(const KzEmbeddedRecord& /*record*/) { return std::nullopt; }
};
HtmlPictureFiles& noHtmlPictureFiles();

class HtmlPageOutput : public ExportPageOutput {
public:
    HtmlPageOutput(KzPageContext& ctx, const fonts::FontProvider* provider,
                   HtmlChartImages& charts = noHtmlChartImages(), HtmlPictureFiles& pictures = noHtmlPictureFiles());
    bool chart(const KzChartRecord& record) override;

protected:
    bool beginOutput(const KzExportPage& page) override;
    bool beginPage(int number) override;
    bool writeLine(const ExportLine& line) override;
    bool writeGraphic(const KzLineBoxRecord& record, bool isBox) override;
    bool writePicture(const KzPictureRecord& record) override;
    bool writeEmbedded(const KzEmbeddedRecord& record) override;
    bool finishPage(int number) override;
    bool finishOutput() override;

private:
    void spacer(int height);
    // Whether a text of a line of the band placed at x is an object's that
    // is HTML already (and no other object's starts there).
    bool isMarkupAt(int band, int x) const;
    std::set<std::pair<int, int>> markup_, plain_;  // band and x of the page objects' texts
    struct StyleKey {
        int font = 0;
        std::uint32_t style = 0;
        int size = 0;
        std::uint32_t colour = 0;
        int lower = 0;
        auto operator<=>(const StyleKey&) const = default;
    };
    const std::string& pieceStyle(const TextPiece& piece);
    std::string makePieceStyle(const TextPiece& piece) const;
    int pageWidthPx() const;
    std::map<StyleKey, std::string> styles_;
    const std::pair<const StyleKey, std::string>* lastStyle_ = nullptr;
    std::string out_;
    std::string graphics_;  // the page's lines and boxes, written after its table
    int expectedY_ = 0;
    bool landscape_ = false;
    void image(const std::string& link, int x, int bottom, int width, int height);
    HtmlChartImages* charts_;
    HtmlPictureFiles* pictures_;
    int chartCount_ = 0;
};

}  // namespace kz::exportw
