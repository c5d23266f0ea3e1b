#pragma once
// HtmlExportOptions: a report's settings for the HTML export (output file,
// page background, table border, where the report's pictures go and in
// which format, whether the page opens in the browser), with the block the
// HTML driver reads and the links from the exported page to its files.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drivers/kz_driver_abi.h"

namespace kz {

class HtmlExportOptions {
public:
    HtmlExportOptions();

    // The driver's block first: filled from the members below.
    KzHtmlOptions block{};

    std::string backgroundImage;
    std::uint32_t backgroundColour = 0xFFFFFF;  // red in the lowest byte
    std::string exportFile;
    std::string exportFolder;
    std::int32_t sameFolder = 0;  // 1: the pictures go into the export folder
    std::string imageFolder;
    std::int32_t openInBrowser = 1;
    std::int32_t copyImages = 1;      // 1: copy every picture, also one already in the format
    std::string imageFormat = "JPG";  // "GIF", "JPG" or "BMP", at most 3 characters

    // Copies the members and the three block members the user sets
    // (background kind, border on, border width).
    void CopyFrom(const HtmlExportOptions& other);
    // Whether any of the members CopyFrom copies differs (texts compared
    // with their case).
    bool IsDifferent(const HtmlExportOptions& other) const;
    // Makes the driver block agree with the members: the background picture
    // (cut to 260 characters), the border width (0 without a border) and the
    // colour's three components.
    void FillDriverBlock();
    // The image folder, a separator when it has none at its end, and the
    // name; answers whether a file of that path exists.
    bool PathInFolder(std::string_view fileName, std::string* path) const;
    // Makes the image folder's last level when nothing of that name is a
    // folder; a failure is not reported (copying into it fails later).
    void EnsureFolder() const;

    // The stored form (report-file record 145): the export type byte, then
    // the members in their fixed order, as a class-library archive.
    std::vector<std::uint8_t> Encode(std::uint8_t exportType) const;
    // Resets to the defaults, reads the members and fills the block: the
    // export type stored with them, or nothing for a short or garbled
    // record (the options are then the defaults).
    std::optional<std::uint8_t> Decode(std::span<const std::uint8_t> bytes);
};

// The link from one folder to another: relative when they share a first
// component (answers true), empty when the target has no components (true),
// else the target folder itself, as a "file://" address when it is absolute
// (false). Names with a backslash or a drive are Windows names: backslash
// separators, components without regard to case, "\\server" one component.
// Other names are Linux names: "/" separators, components compared exactly.
bool makeRelativeFolderLink(std::string_view baseFolder, std::string_view targetFolder, std::string* link);
// The link from the folder of the base file to the target file: the folder
// link followed by the target's file name.
bool makeRelativeLink(std::string_view baseFile, std::string_view targetFile, std::string* link);

// Where an HTML export writes its pictures, chart images and background,
// and in which format, as the driver block says: the image folder (a
// relative one taken from the page's folder; none: the page's folder), the
// format in capitals ("JPG" when none is set) and whether a picture already
// in the format is copied too.
struct HtmlImageTarget {
    std::filesystem::path folder;
    std::string format = "JPG";
    bool copyAll = true;
};
HtmlImageTarget htmlImageTarget(const KzHtmlOptions* options, std::string_view pageFile);
// The name of a picture's image file at its shown size: its file name
// without extension, " Zoom ", " Crop " or " Stretch " by its display mode
// (0 zoom, 1 crop, 2 stretch), "W x H" and the format as extension ("logo
// Zoom 120 x 60.JPG"); fallback stands for an empty name.
std::string exportPictureName(std::string_view fileName, int displayMode, int width, int height,
                              std::string_view format, std::string_view fallback);

}  // namespace kz
