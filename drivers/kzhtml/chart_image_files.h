#pragma once
// The HTML export's chart images: each chart the run draws is written as an
// image file of its own size (96 pixels an inch) in the HTML options' image
// format into their image folder (made when missing; beside the page
// without one), named "Chart %08x %d.<format>" after a hash of the page's
// file name and the chart's number in the export, and linked from the page
// relative to the page's folder. A chart whose image cannot be written does
// not show.
#include <filesystem>
#include <optional>
#include <string>

#include "drivers/writers/html_page_writer.h"

namespace kz::exportw {

class ChartImageFiles : public HtmlChartImages {
public:
    // ctx: the export's page context (its output file and HTML options),
    // read when a chart comes.
    explicit ChartImageFiles(const KzPageContext& ctx) : ctx_(&ctx) {}
    std::optional<std::string> chartImage(const KzChartRecord& record, int number) override;

    // The image's file name for a page, a chart number and a format.
    static std::string imageName(const std::filesystem::path& page, int number, const std::string& format);

private:
    const KzPageContext* ctx_;
};

}  // namespace kz::exportw
