#pragma once
// The "HTML Export" property sheet's pages (Location, Background, Border)
// over a copy of the report's HTML export options, and what the sheet's
// ending does with that copy. The pages work their controls through a
// DialogHost; the Qt sheet around them is in html_sheet_dialog.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/html_options.h"
#include "platform/dialogs/sheet_page.h"

namespace kz {
class CKzExport;
}

namespace kz::exportdlg {

enum HtmlSheetItem : int {
    // Location.
    kIdHtmlFile = 1145,
    kIdHtmlFileBrowse = 1146,
    kIdImageFolder = 1147,
    kIdImageFolderBrowse = 1148,
    kIdSampleTag = 1149,
    kIdSameFolder = 1150,
    kIdImageFormat = 1151,
    kIdCopyImages = 1152,
    kIdOpenInBrowser = 1017,
    // Background.
    kIdBackgroundColourList = 201,
    kIdBackgroundImage = 202,
    kIdSampleFrame = 207,
    kIdBackgroundBrowse = 210,
    kIdBackgroundColour = 211,
    kIdBackgroundPicture = 212,
    // Border.
    kIdBorderNone = 203,
    kIdBorderWidth = 204,
    kIdBorderWidthEdit = 205,
};

// The folders the sheet's file dialogs start in ([Defaults] LibDir, ImgDir,
// DataDir) and the default picture extension (ImgExt).
struct HtmlSheetFolders {
    std::string reportFolder;
    std::string pictureFolder;
    std::string dataFolder;
    std::string pictureExtension;
};

// The drive and folder of a path, with its separator ("" for a bare name).
std::string htmlFolderOf(std::string_view path);
// The image folder that follows the export file: its drive, folder and
// name without extension, or (sameFolder) its drive and folder, without a
// separator at the end.
std::string derivedImageFolder(std::string_view exportFile, bool sameFolder);
// The Location page's sample: <img src = "LINKsample.FORMAT">.
std::string sampleImageTag(const HtmlExportOptions& options);
// The colour of the Background sample's text on a colour entry: each
// component inverted, white on Gray.
std::uint32_t sampleTextColour(int entry);
// The sheet's ending on its copy: the export file, the image folder and the
// background picture become full paths where they can be made.
void normaliseSheetOptions(HtmlExportOptions& options);

// The three pages over the sheet's copy of the options.
class HtmlExportSheet {
public:
    HtmlExportSheet(const HtmlExportOptions& reportOptions, HtmlSheetFolders folders);
    ~HtmlExportSheet();
    HtmlExportSheet(const HtmlExportSheet&) = delete;
    HtmlExportSheet& operator=(const HtmlExportSheet&) = delete;

    HtmlExportOptions options;
    std::vector<SheetPage*> pages();

private:
    class Location;
    class Background;
    class Border;
    HtmlSheetFolders folders_;
    Location* location_;
    Background* background_;
    Border* border_;
};

// The sheet's button ids as the sheet answers them: OK (the "Export"
// button), Close, anything else Cancel.
constexpr int kHtmlSheetExport = 1;
constexpr int kHtmlSheetClose = 12325;

// The dispatcher's part after the sheet ended: the copy normalised, then
// Export copies it into the report when it differs, Close always, each
// marking the report modified and refilling the driver block; Cancel drops
// it. Answers the OptionResult.
int endHtmlSheet(CKzExport& x, HtmlExportOptions& copy, int ending);

}  // namespace kz::exportdlg
