#pragma once
// The HTML export's chart images: each chart the run draws is written as a
// PNG file of its own size (96 pixels an inch) into the image folder, named
// "Chart %08x %d.png" after a hash of the page's file name and the chart's
// number in the export, and linked from the page relative to the page's
// folder. A chart whose image cannot be written does not show.
#include <filesystem>
#include <optional>
#include <string>

#include "drivers/writers/html_page_writer.h"

namespace kz::exportw {

class ChartImageFiles : public HtmlChartImages {
public:
    // page: the HTML file being exported; imageFolder: where the images go
    // (empty: beside the page).
    ChartImageFiles(std::filesystem::path page, std::filesystem::path imageFolder);
    std::optional<std::string> chartImage(const KzChartRecord& record, int number) override;

    // The image's file name for a page and a chart number.
    static std::string imageName(const std::filesystem::path& page, int number);

private:
    std::filesystem::path page_;
    std::filesystem::path folder_;
};

}  // namespace kz::exportw
