/*
 * Holds the HTML export's settings, stores and restores them, and derives from them what the
 * driver and the pages need: the driver block, links between folders, and the place and name of
 * each picture file. The members are the source and most of the block is a copy of them, so
 * FillDriverBlock has to run after a change and before a driver reads the block. Names may be in
 * Windows or native form; isWindowsName picks the rules for each.
 */
#include "export/html_options.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "services/archive_codec.h"

namespace kz {

namespace {

std::string_view trimmed(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// One backslash or a drive is enough, so "pics\a" counts as a Windows name while "/srv/pics" does
// not.
bool isWindowsName(std::string_view s) { return s.find('\\') != std::string_view::npos || files::hasDrive(s); }

// Components of a folder name; empty ones do not count. A Windows network
// name's first component is the two backslashes and the server.
std::vector<std::string_view> components(std::string_view path, bool windows) {
    std::vector<std::string_view> out;
    std::size_t i = 0;
    const auto sep = [windows](char c) { return windows ? files::isSeparator(c) : c == '/'; };
    if (windows && files::isUncPath(path)) {
        // The search starts after the two leading backslashes, which would otherwise end the
        // component at once: "\\srv\share\a" gives "\\srv", "share" and "a".
        std::size_t end = 2;
        while (end < path.size() && !sep(path[end])) ++end;
        out.push_back(path.substr(0, end));
        i = end;
    }
    while (i < path.size()) {
        while (i < path.size() && sep(path[i])) ++i;
        std::size_t end = i;
        while (end < path.size() && !sep(path[end])) ++end;
        if (end > i) out.push_back(path.substr(i, end - i));
        i = end;
    }
    return out;
}

// The native name of a stored folder or file name.
std::filesystem::path nativeOf(std::string_view name) {
    return isWindowsName(name) ? files::resolvePath(name) : std::filesystem::path(std::string(name));
}

// Keeps at most size - 1 bytes and always ends the text, so a 261-byte field holds 260. The size
// must not be 0, or size - 1 would wrap round.
void copyCut(char* dst, std::size_t size, std::string_view src) {
    const std::size_t n = std::min(src.size(), size - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}

}  // namespace

// The block is filled last because its border width and colours are worked out from the values set
// before.
HtmlExportOptions::HtmlExportOptions() {
    block.backgroundKind = 1;
    block.borderOn = 0;
    block.borderSetting = 1;
    FillDriverBlock();
}

// Of the block, only the three fields that are settings in their own right are copied. The derived
// ones, such as borderWidth, keep their old values until FillDriverBlock runs.
void HtmlExportOptions::CopyFrom(const HtmlExportOptions& o) {
    block.backgroundKind = o.block.backgroundKind;
    block.borderOn = o.block.borderOn;
    block.borderSetting = o.block.borderSetting;
    backgroundImage = o.backgroundImage;
    backgroundColour = o.backgroundColour;
    exportFile = o.exportFile;
    exportFolder = o.exportFolder;
    sameFolder = o.sameFolder;
    imageFolder = o.imageFolder;
    openInBrowser = o.openInBrowser;
    copyImages = o.copyImages;
    imageFormat = o.imageFormat;
}

// Compares the same fields that CopyFrom copies, so a derived block field that is out of date does
// not count as a change.
bool HtmlExportOptions::IsDifferent(const HtmlExportOptions& o) const {
    return block.backgroundKind != o.block.backgroundKind || block.borderOn != o.block.borderOn ||
           block.borderSetting != o.block.borderSetting || backgroundImage != o.backgroundImage ||
           backgroundColour != o.backgroundColour || exportFile != o.exportFile || exportFolder != o.exportFolder ||
           sameFolder != o.sameFolder || imageFolder != o.imageFolder || openInBrowser != o.openInBrowser ||
           copyImages != o.copyImages || imageFormat != o.imageFormat;
}

void HtmlExportOptions::FillDriverBlock() {
    copyCut(block.backgroundPath, sizeof block.backgroundPath, backgroundImage);
    // No folder: the pictures go beside the page.
    copyCut(block.imageFolder, sizeof block.imageFolder, sameFolder ? std::string() : imageFolder);
    copyCut(block.imageFormat, sizeof block.imageFormat, imageFormat);
    block.copyImages = copyImages;
    // The setting survives while the border is off: a setting of 5 gives width 5 with borderOn set
    // and 0 without it.
    block.borderWidth = block.borderOn ? block.borderSetting : 0;
    // Red is in the lowest byte: 0xFF8040 gives red 64, green 128 and blue 255.
    block.red = static_cast<std::int32_t>(backgroundColour & 0xFF);
    block.green = static_cast<std::int32_t>((backgroundColour >> 8) & 0xFF);
    block.blue = static_cast<std::int32_t>((backgroundColour >> 16) & 0xFF);
}

// The path is handed back whether or not the file exists; the answer only tells which. The
// separator follows the folder's own form, "pics" giving "pics/a.gif" and "C:\pics" giving
// "C:\pics\a.gif". An empty folder leaves the bare file name.
bool HtmlExportOptions::PathInFolder(std::string_view fileName, std::string* path) const {
    std::string out = imageFolder;
    if (!out.empty() && !files::isSeparator(out.back())) out += isWindowsName(out) ? '\\' : '/';
    out += fileName;
    const bool exists = files::findExisting(out).has_value();
    *path = std::move(out);
    return exists;
}

void HtmlExportOptions::EnsureFolder() const {
    std::string_view folder = imageFolder;
    if (folder.empty()) return;
    // A folder that is only a separator is the root and must keep it.
    if (files::isSeparator(folder.back()) && folder.size() > 1) folder.remove_suffix(1);
    if (isWindowsName(folder)) {
        if (auto found = files::findExisting(folder); found && files::isDirectory(*found)) return;
    }
    const std::filesystem::path native = nativeOf(folder);
    if (files::isDirectory(native)) return;
    ::mkdir(native.c_str(), 0777);  // the last level only; a failure shows when a picture is copied
}

// The order of the fields is the stored format, led by the export type. Decode reads them in the
// same order, so a change here needs the same change there.
std::vector<std::uint8_t> HtmlExportOptions::Encode(std::uint8_t exportType) const {
    ArchiveWriter w;
    w.u8(exportType)
        .i32(block.backgroundKind)
        .i32(block.borderOn)
        .i32(block.borderSetting)
        .str(backgroundImage)
        .u32(backgroundColour)
        .str(exportFile)
        .str(exportFolder)
        .i32(sameFolder)
        .str(imageFolder)
        .i32(openInBrowser)
        .i32(copyImages)
        .str(imageFormat);
    return w.bytes();
}

// The object goes back to the defaults first and the fields are read into a separate one, so a
// damaged record leaves plain defaults and no half-read mixture.
std::optional<std::uint8_t> HtmlExportOptions::Decode(std::span<const std::uint8_t> bytes) {
    *this = HtmlExportOptions{};
    ArchiveReader r(bytes);
    HtmlExportOptions o;
    const std::uint8_t type = r.u8();
    o.block.backgroundKind = r.i32();
    o.block.borderOn = r.i32();
    o.block.borderSetting = r.i32();
    o.backgroundImage = r.str();
    o.backgroundColour = r.u32();
    o.exportFile = r.str();
    o.exportFolder = r.str();
    o.sameFolder = r.i32();
    o.imageFolder = r.str();
    o.openInBrowser = r.i32();
    o.copyImages = r.i32();
    o.imageFormat = r.str();
    if (r.bad()) return std::nullopt;
    *this = std::move(o);
    // The record holds no derived fields, so the block is rebuilt from the members just read.
    FillDriverBlock();
    return type;
}

// True means a relative link, false a full one. From "/a/b/c" to "/a/d" one component is shared,
// so two steps up and the rest give "../../d/". A link that is not empty ends in a separator,
// ready for a file name.
bool makeRelativeFolderLink(std::string_view baseFolder, std::string_view targetFolder, std::string* link) {
    const std::string_view b = trimmed(baseFolder);
    const std::string_view t = trimmed(targetFolder);
    link->clear();
    // One Windows name makes both sides split by Windows rules and compare without regard to case.
    const bool windows = isWindowsName(b) || isWindowsName(t);
    const char sep = windows ? '\\' : '/';
    auto bl = components(b, windows);
    auto tl = components(t, windows);
    std::size_t common = 0;
    while (common < bl.size() && common < tl.size() &&
           (windows ? codepage::equalNoCase(bl[common], tl[common]) : bl[common] == tl[common]))
        ++common;
    if (common > 0) {
        for (std::size_t i = common; i < bl.size(); ++i) *link += windows ? "..\\" : "../";
        for (std::size_t i = common; i < tl.size(); ++i) {
            *link += tl[i];
            *link += sep;
        }
        return true;
    }
    // With no target folder the link stays empty and counts as relative.
    if (tl.empty()) return true;
    std::string folder(t);
    if (!files::isSeparator(folder.back())) folder += sep;
    if (windows) {
        if (folder.find(':') != std::string::npos || files::isUncPath(folder)) folder = "file:///" + folder;
    } else if (folder.front() == '/') {
        folder = "file://" + folder;
    }
    *link = std::move(folder);
    return false;
}

// From "/a/b/page.htm" to "/a/img/x.gif" the link is "../img/x.gif". The target must not be a view
// into *link, which is cleared before the file name is read.
bool makeRelativeLink(std::string_view baseFile, std::string_view targetFile, std::string* link) {
    const std::string_view baseFolder = files::directoryPart(trimmed(baseFile));
    const std::string_view target = trimmed(targetFile);
    const std::string_view targetFolder = files::directoryPart(target);
    const bool relative = makeRelativeFolderLink(baseFolder, targetFolder, link);
    *link += files::fileNamePart(target);
    return relative;
}

// Without options the target keeps its default format and copyAll, and the pictures go beside the
// page.
HtmlImageTarget htmlImageTarget(const KzHtmlOptions* o, std::string_view pageFile) {
    HtmlImageTarget t;
    if (o) {
        std::string format(o->imageFormat, strnlen(o->imageFormat, sizeof o->imageFormat));
        // The cast matters: toupper is undefined for a negative char.
        for (char& c : format) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        if (!format.empty()) t.format = format;
        t.copyAll = o->copyImages != 0;
    }
    const std::filesystem::path page = nativeOf(pageFile);
    const std::string folder = o ? std::string(o->imageFolder, strnlen(o->imageFolder, sizeof o->imageFolder)) : "";
    const std::filesystem::path pageFolder = page.has_parent_path() ? page.parent_path() : std::filesystem::path(".");
    if (folder.empty()) {
        t.folder = pageFolder;
    } else {
        const std::filesystem::path native = nativeOf(folder);
        // A relative folder is taken from the page's folder, not the working one: "pics" for
        // "/out/r.htm" gives "/out/pics".
        t.folder = native.is_absolute() ? native : pageFolder / native;
    }
    return t;
}

// Mode and size are part of the name, so one picture shown at two sizes gets two files: "logo.bmp"
// in mode 1 at 120 by 80 as GIF gives "logo Crop 120 x 80.GIF".
std::string exportPictureName(std::string_view fileName, int displayMode, int width, int height,
                              std::string_view format, std::string_view fallback) {
    std::string stem(files::fileNamePart(fileName));
    // Only the last extension goes, "a.b.bmp" leaving "a.b"; a name like ".bmp" leaves nothing and
    // takes the fallback.
    if (const auto dot = stem.rfind('.'); dot != std::string::npos) stem.resize(dot);
    if (stem.empty()) stem = fallback;
    const char* mode = displayMode == 1 ? " Crop " : displayMode == 2 ? " Stretch " : " Zoom ";
    return stem + mode + std::to_string(width) + " x " + std::to_string(height) + "." + std::string(format);
}

}  // namespace kz
