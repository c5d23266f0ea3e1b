// The HTML export sheet's pages and its ending.
#include "dialogs/export/html_sheet.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>

#include "dialogs/export/export_dialog_texts.h"
#include "dialogs/export/option_dialogs.h"
#include "document/kz_doc.h"
#include "export/kz_export.h"
#include "platform/codepage/codepage.h"
#include "platform/dialogs/color_table.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "services/file_locations.h"

namespace kz::exportdlg {

namespace {

constexpr std::size_t kMaxPath = 260;
constexpr int kHtmlSheetHelp = 1117;
constexpr unsigned kStrHtmlImageDirectory = 7031;
constexpr unsigned kStrHtmlFileFilter = 7032;
constexpr unsigned kStrHtmlFileTitle = 7033;
// The first of three consecutive ids, 7041 to 7043, that the Location page reads for its format
// list.
constexpr unsigned kStrFirstFormat = 7041;
constexpr unsigned kStrPictureFilter = 209;
constexpr unsigned kStrPictureFileTitle = 177;
constexpr unsigned kStrIntegerRange = 61713;
constexpr int kGrayEntry = 7;

std::string cut(std::string s, std::size_t n = kMaxPath) {
    if (s.size() > n) s.resize(n);
    return s;
}

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// One backslash anywhere decides for backslashes; a path with no separator at all gets "/".
char separatorOf(std::string_view path) { return path.find('\\') != std::string_view::npos ? '\\' : '/'; }

std::string withSeparator(std::string folder) {
    // An empty folder stays empty: adding a separator would turn "no folder" into the root.
    if (!folder.empty() && !isSeparator(folder.back())) folder += separatorOf(folder);
    return folder;
}

// Matches the whole name only, in either case: "con" is caught, "con.htm" is not. The size test
// comes first because a string_view need not end in a null.
bool isCon(std::string_view name) { return name.size() == 3 && ::strncasecmp(name.data(), "CON", 3) == 0; }

std::string trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return std::string(s);
}

// The full path of a file that can be made or replaced.
std::optional<std::string> creatableFullPath(const std::string& name) {
    if (name.empty() || checkFileCreatable(name, nullptr) == 0) return std::nullopt;
    std::error_code ec;
    // A relative name is completed from the current directory and its dots are resolved as text,
    // without asking the disk: in /home/u, "out/../a.htm" becomes "/home/u/a.htm".
    const std::filesystem::path full = std::filesystem::absolute(files::resolvePath(name), ec).lexically_normal();
    if (ec) return std::nullopt;
    return files::fromNativePath(full);
}

}  // namespace

std::string htmlFolderOf(std::string_view path) {
    const std::size_t at = path.find_last_of("/\\");
    // The separator stays on the result, so folder plus name gives the path again: "out/a.htm"
    // gives "out/", and a bare "a.htm" gives an empty folder.
    if (at != std::string_view::npos) return std::string(path.substr(0, at + 1));
    // A drive alone ("C:name").
    if (path.size() >= 2 && path[1] == ':') return std::string(path.substr(0, 2));
    return {};
}

std::string derivedImageFolder(std::string_view exportFile, bool sameFolder) {
    std::string folder = htmlFolderOf(exportFile);
    if (sameFolder) {
        // The size test keeps a lone "/" as the root instead of emptying it.
        if (folder.size() > 1 && isSeparator(folder.back())) folder.pop_back();
        return folder;
    }
    std::string_view name = exportFile.substr(folder.size());
    // The dot is searched for in the name alone, so one in a folder does no harm: "v1.2/report"
    // stays whole, "out/report.htm" gives "out/report", and "a.b.htm" gives "a.b".
    const std::size_t dot = name.rfind('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return folder + std::string(name);
}

std::string sampleImageTag(const HtmlExportOptions& options) {
    std::string link;
    // With images in the export file's own folder the link stays empty and the tag names just the
    // file, such as "sample.JPG".
    if (!options.sameFolder) makeRelativeFolderLink(options.exportFolder, options.imageFolder, &link);
    return "<img src = \"" + link + "sample." + options.imageFormat + "\">";
}

std::uint32_t sampleTextColour(int entry) {
    if (entry < 0 || entry > 15) return 0;
    if (entry == kGrayEntry) return 0xFFFFFF;
    // The inverse of the background colour. The mask removes the top byte that the inversion sets:
    // 0xFF0000 gives 0x00FFFF. Entry 7 is not inverted but answers white, and an entry outside 0
    // to 15 answers black.
    return ~kColorTable[entry].rgb & 0xFFFFFF;
}

// Turns the paths into full ones where the file can be created; a path that fails the test stays
// as entered. The export file goes first because a shared image folder is taken from its folder.
void normaliseSheetOptions(HtmlExportOptions& o) {
    if (auto full = creatableFullPath(o.exportFile)) {
        o.exportFile = *full;
        o.exportFolder = htmlFolderOf(*full);
        if (o.sameFolder) o.imageFolder = o.exportFolder;
    }
    if (o.sameFolder) {
        o.imageFolder = o.exportFolder;
    } else if (!o.imageFolder.empty()) {
        // The test works on files, so a folder is tried with a made-up file name in it. In
        // /home/u, "img" is tried as "img/sample.jpg" and comes back as "/home/u/img/", now with a
        // closing separator.
        const std::string probe = withSeparator(o.imageFolder) + "sample.jpg";
        if (auto full = creatableFullPath(probe)) o.imageFolder = htmlFolderOf(*full);
    }
    if (auto full = creatableFullPath(o.backgroundImage)) o.backgroundImage = *full;
}

// ---- Location ---------------------------------------------------------

class HtmlExportSheet::Location : public SheetPage {
public:
    Location(HtmlExportOptions& o, const HtmlSheetFolders& f) : o_(o), folders_(f) {}
    std::string templateName() const override { return "10055"; }
    int helpContext() const override { return kHtmlSheetHelp; }

    void init(DialogHost& h) override {
        // Filling the format list tells of its changes: they are no edits
        // to take from the still empty fields.
        showing_ = true;
        // No format stored: the export writes JPG, which the page shows.
        if (o_.imageFormat.empty()) o_.imageFormat = "JPG";
        h.clearList(kIdImageFormat);
        std::vector<std::string> formats;
        for (unsigned id = kStrFirstFormat; id < kStrFirstFormat + 3; ++id) formats.push_back(messageText(id));
        // After sorting, a row no longer tells its string id, so the stored format has to be found
        // by its text.
        std::sort(formats.begin(), formats.end());
        for (const std::string& f : formats) h.addListItem(kIdImageFormat, f);
        formatIndex_ = -1;
        // Compares only as many characters as the stored format has, ignoring case, so "jp" would
        // select "JPG". Without a match formatIndex_ stays -1 and show() writes the stored text
        // into the field instead.
        for (std::size_t i = 0; i < formats.size() && !o_.imageFormat.empty(); ++i)
            if (::strncasecmp(formats[i].c_str(), o_.imageFormat.c_str(), o_.imageFormat.size()) == 0) {
                formatIndex_ = static_cast<int>(i);
                break;
            }
        h.setItemLimit(kIdImageFormat, 3);
        h.setItemLimit(kIdHtmlFile, static_cast<int>(kMaxPath));
        h.setItemLimit(kIdImageFolder, static_cast<int>(kMaxPath));
        // Both settings are fixed here whatever the report stored, and their boxes are hidden.
        // show() puts these values into the boxes and take() reads them back from there, so the
        // hidden boxes still have to be set.
        o_.sameFolder = 0;
        o_.copyImages = 1;
        h.showItem(kIdSameFolder, false);
        h.showItem(kIdCopyImages, false);
        enableFolder(h);
        // Only an empty image folder is filled in; one that the report already has is kept.
        if (o_.imageFolder.empty() && !o_.exportFile.empty())
            o_.imageFolder = derivedImageFolder(o_.exportFile, o_.sameFolder != 0);
        showing_ = false;
        show(h);
    }

    void command(DialogHost& h, int id, std::intptr_t /*value*/) override {
        // Guards against notifications caused by the page's own writes; acting on them would run
        // take() on half-filled fields and overwrite the options.
        if (showing_) return;
        switch (id) {
        case kIdHtmlFile: nameEdited(h); break;
        case kIdHtmlFileBrowse: browseFile(h); break;
        case kIdSameFolder: sameFolderClicked(h); break;
        case kIdImageFolderBrowse: browseFolder(h); break;
        case kIdImageFolder:
        case kIdImageFormat:
            take(h, false);
            showSample(h);
            break;
        default: break;
        }
    }

    // Leaving the page checks the name and can be refused. The other calls of take() pass false,
    // so a half-typed name raises no message, except for the reserved name that isCon() finds.
    bool leave(DialogHost& h) override { return take(h, true); }
    void finish(DialogHost& h) override { take(h, false); }

private:
    void enableFolder(DialogHost& h) {
        h.enableItem(kIdImageFolder, o_.sameFolder == 0);
        h.enableItem(kIdImageFolderBrowse, o_.sameFolder == 0);
    }

    void show(DialogHost& h) {
        showing_ = true;
        h.setItemText(kIdHtmlFile, o_.exportFile);
        h.setItemText(kIdImageFolder, o_.imageFolder);
        h.setChecked(kIdOpenInBrowser, o_.openInBrowser != 0);
        h.setChecked(kIdSameFolder, o_.sameFolder != 0);
        h.setChecked(kIdCopyImages, o_.copyImages != 0);
        // The row found by init() is used once and then reset, so that later calls show the format
        // as text, including one the user typed that is not in the list.
        if (formatIndex_ >= 0) {
            h.setCurrentIndex(kIdImageFormat, formatIndex_);
            formatIndex_ = -1;
        } else {
            h.setItemText(kIdImageFormat, o_.imageFormat);
        }
        showing_ = false;
        showSample(h);
    }

    void showSample(DialogHost& h) { h.setItemText(kIdSampleTag, sampleImageTag(o_)); }

    // The page's fields into the options; with the name check a name that
    // cannot be written keeps the page.
    bool take(DialogHost& h, bool nameCheck) {
        o_.exportFile = cut(h.itemText(kIdHtmlFile));
        o_.imageFolder = cut(h.itemText(kIdImageFolder));
        // A leading "." and blanks are no part of the format.
        std::string format = trimmed(h.itemText(kIdImageFormat));
        if (!format.empty() && format.front() == '.') format.erase(0, 1);
        // At most three characters are kept: " .jpeg " is trimmed, loses its dot and ends as
        // "jpe".
        o_.imageFormat = cut(format, 3);
        o_.openInBrowser = h.isChecked(kIdOpenInBrowser) ? 1 : 0;
        o_.sameFolder = h.isChecked(kIdSameFolder) ? 1 : 0;
        o_.copyImages = h.isChecked(kIdCopyImages) ? 1 : 0;
        o_.exportFolder = htmlFolderOf(o_.exportFile);
        const bool passes = !isCon(o_.exportFile) && exportNameUsable(o_.exportFile, nullptr);
        // The fields have already been copied into the options at this point; a refusal holds the
        // page but does not restore the old values.
        if (!passes && (nameCheck || isCon(o_.exportFile))) {
            showMessage(kMsgError, messageText(kStrCannotOpenFile, {std::string_view(exportFileShown(o_.exportFile))}));
            h.setFocusItem(kIdHtmlFile);
            return false;
        }
        if (o_.sameFolder) o_.imageFolder = o_.exportFolder;
        return true;
    }

    void nameEdited(DialogHost& h) {
        // An image folder the user set no longer follows the name.
        if (o_.imageFolder != derivedImageFolder(o_.exportFile, o_.sameFolder != 0)) return;
        take(h, false);
        o_.imageFolder = derivedImageFolder(o_.exportFile, o_.sameFolder != 0);
        show(h);
    }

    void browseFile(DialogHost& h) {
        take(h, false);
        std::string derived = derivedImageFolder(o_.exportFile, o_.sameFolder != 0);
        // The derived folder has no closing separator, but the image folder may have one, as it
        // does after an earlier Browse. Adding it here lets "out/a/" count as still following
        // "out/a.htm".
        if (!o_.imageFolder.empty() && isSeparator(o_.imageFolder.back())) derived = withSeparator(derived);
        const bool follows = o_.imageFolder.empty() || codepage::equalNoCase(o_.imageFolder, derived);
        FileDialogRequest r;
        r.mode = FileDialogRequest::Mode::Save;
        r.title = messageText(kStrHtmlFileTitle);
        r.filter = messageText(kStrHtmlFileFilter);
        r.defaultExtension = "htm";
        r.initialDirectory = folders_.reportFolder;
        r.initialName = o_.exportFile;
        const FileDialogAnswer a = fileDialogs().ask(r);
        // A cancelled dialog changes neither the file nor the folder.
        if (!a.path) return;
        o_.exportFile = cut(*a.path);
        o_.exportFolder = htmlFolderOf(o_.exportFile);
        if (o_.sameFolder)
            o_.imageFolder = o_.exportFolder;
        else if (follows)
            o_.imageFolder = withSeparator(derivedImageFolder(o_.exportFile, false));
        show(h);
    }

    void sameFolderClicked(DialogHost& h) {
        // The box must be read first: enableFolder() and the choice of folder below both go by the
        // new sameFolder, and the folder itself comes from the exportFolder that take() sets.
        take(h, false);
        enableFolder(h);
        o_.imageFolder = o_.sameFolder ? o_.exportFolder : derivedImageFolder(o_.exportFile, false);
        show(h);
    }

    void browseFolder(DialogHost& h) {
        const std::string start = h.itemText(kIdImageFolder);
        const auto chosen =
            browseForFolder(messageText(kStrHtmlImageDirectory), start.empty() ? folders_.dataFolder : start);
        if (!chosen) return;
        // The write is kept from counting as an edit; take() then reads the field once, with the
        // new folder in place.
        showing_ = true;
        h.setItemText(kIdImageFolder, cut(*chosen));
        showing_ = false;
        take(h, false);
        showSample(h);
    }

    HtmlExportOptions& o_;
    const HtmlSheetFolders& folders_;
    bool showing_ = false;
    int formatIndex_ = -1;
};

// ---- Background -------------------------------------------------------

class HtmlExportSheet::Background : public SheetPage {
public:
    Background(HtmlExportOptions& o, const HtmlSheetFolders& f) : o_(o), folders_(f) {}
    std::string templateName() const override { return "10053"; }
    int helpContext() const override { return kHtmlSheetHelp; }

    void init(DialogHost& h) override {
        h.setItemLimit(kIdBackgroundImage, static_cast<int>(kMaxPath));
        // Filling the list selects its first line on the way: that is no
        // choice of the user's and must not replace the stored colour.
        showing_ = true;
        h.clearList(kIdBackgroundColourList);
        for (const ColorEntry& c : kColorTable) h.addListItem(kIdBackgroundColourList, messageText(c.textId));
        showing_ = false;
        show(h);
        // radioState() begins by reading the controls back into the options, so show() must have
        // filled them first. Passing false keeps the focus where it is while the page opens.
        radioState(h, false);
    }

    void command(DialogHost& h, int id, std::intptr_t /*value*/) override {
        if (showing_) return;
        switch (id) {
        case kIdBackgroundColour:
        case kIdBackgroundPicture: radioState(h, true); break;
        case kIdBackgroundColourList:
        case kIdBackgroundImage: take(h); break;
        case kIdBackgroundBrowse: browse(h); break;
        default: break;
        }
    }

    bool leave(DialogHost& h) override {
        take(h);
        return true;
    }
    void finish(DialogHost& h) override { take(h); }

private:
    void show(DialogHost& h) {
        showing_ = true;
        h.setCurrentIndex(kIdBackgroundColourList, colorIndexOf(o_.backgroundColour));
        h.setItemText(kIdBackgroundImage, o_.backgroundImage);
        // A backgroundKind of 0 means the picture; other values select the colour, and take()
        // stores that as 1.
        h.setChecked(kIdBackgroundPicture, o_.block.backgroundKind == 0);
        h.setChecked(kIdBackgroundColour, o_.block.backgroundKind != 0);
        showing_ = false;
    }

    void take(DialogHost& h) {
        o_.block.backgroundKind = h.isChecked(kIdBackgroundPicture) ? 0 : 1;
        const int entry = h.currentIndex(kIdBackgroundColourList);
        // Without a selected row the index is out of range and the stored colour stays.
        if (entry >= 0 && entry < 16) o_.backgroundColour = kColorTable[entry].rgb;
        o_.backgroundImage = cut(h.itemText(kIdBackgroundImage));
    }

    void radioState(DialogHost& h, bool moveFocus) {
        take(h);
        const bool colour = o_.block.backgroundKind != 0;
        h.enableItem(kIdBackgroundColourList, colour);
        h.enableItem(kIdBackgroundImage, !colour);
        h.enableItem(kIdBackgroundBrowse, !colour);
        if (moveFocus) h.setFocusItem(colour ? kIdBackgroundColourList : kIdBackgroundImage);
    }

    void browse(DialogHost& h) {
        // Takes over what was typed before the dialog opens, so that it starts from the current
        // name and show() afterwards does not bring back older values.
        take(h);
        FileDialogRequest r;
        r.mode = FileDialogRequest::Mode::Open;
        r.title = messageText(kStrPictureFileTitle);
        r.filter = messageText(kStrPictureFilter);
        r.defaultExtension = folders_.pictureExtension;
        r.initialName = o_.backgroundImage;
        // The default picture folder is offered only when no image is named yet.
        if (o_.backgroundImage.empty()) r.initialDirectory = folders_.pictureFolder;
        const FileDialogAnswer a = fileDialogs().ask(r);
        if (!a.path) return;
        o_.backgroundImage = cut(*a.path);
        show(h);
    }

    HtmlExportOptions& o_;
    const HtmlSheetFolders& folders_;
    bool showing_ = false;
};

// ---- Border -----------------------------------------------------------

class HtmlExportSheet::Border : public SheetPage {
public:
    explicit Border(HtmlExportOptions& o) : o_(o) {}
    std::string templateName() const override { return "10054"; }
    int helpContext() const override { return kHtmlSheetHelp; }

    void init(DialogHost& h) override {
        h.setItemLimit(kIdBorderWidthEdit, 3);
        h.setChecked(kIdBorderNone, o_.block.borderOn == 0);
        h.setChecked(kIdBorderWidth, o_.block.borderOn != 0);
        h.setItemText(kIdBorderWidthEdit, std::to_string(o_.block.borderSetting));
        // Comes after the buttons are set, because the width field is enabled according to them.
        radioState(h, false);
    }

    void command(DialogHost& h, int id, std::intptr_t /*value*/) override {
        // Typing in the width field is not acted on here; the number is read and checked when the
        // page is left or the sheet finishes.
        if (id == kIdBorderNone || id == kIdBorderWidth) radioState(h, id == kIdBorderWidth);
    }

    bool leave(DialogHost& h) override { return take(h); }
    void finish(DialogHost& h) override { take(h); }

private:
    bool take(DialogHost& h) {
        o_.block.borderOn = h.isChecked(kIdBorderWidth) ? 1 : 0;
        const std::string text = trimmed(h.itemText(kIdBorderWidthEdit));
        int width = 0;
        // The limit of three digits keeps std::stoi within range, so it cannot throw. Text that is
        // empty, longer or not all digits leaves the width at 0, which the range test below
        // refuses: "100" passes, while "0", "-5" and "101" do not.
        const bool digits = !text.empty() && text.size() <= 3 &&
                            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        if (digits) width = std::stoi(text);
        if (width < 1 || width > 100) {
            showMessage(kMsgError, messageText(kStrIntegerRange, {std::string_view("1"), std::string_view("100")}));
            h.setFocusItem(kIdBorderWidthEdit);
            // borderSetting keeps its last accepted value, though borderOn has already been
            // stored.
            return false;
        }
        o_.block.borderSetting = width;
        return true;
    }

    void radioState(DialogHost& h, bool moveFocus) {
        const bool on = h.isChecked(kIdBorderWidth);
        h.enableItem(kIdBorderWidthEdit, on);
        if (on && moveFocus) h.setFocusItem(kIdBorderWidthEdit);
    }

    HtmlExportOptions& o_;
};

// ---- the sheet --------------------------------------------------------

HtmlExportSheet::HtmlExportSheet(const HtmlExportOptions& reportOptions, HtmlSheetFolders folders)
    : folders_(std::move(folders)),
      location_(new Location(options, folders_)),
      background_(new Background(options, folders_)),
      border_(new Border(options)) {
    // The pages hold references to options and to folders_ and do not read them while being
    // constructed, so copying the report's values in afterwards is enough. The pages edit this
    // copy; the report changes only in endHtmlSheet().
    options.CopyFrom(reportOptions);
}

// The sheet owns its three pages.
HtmlExportSheet::~HtmlExportSheet() {
    delete location_;
    delete background_;
    delete border_;
}

// The pointers are lent, not given: they are valid only as long as the sheet, and the caller must
// not delete them.
std::vector<SheetPage*> HtmlExportSheet::pages() { return {location_, background_, border_}; }

int endHtmlSheet(CKzExport& x, HtmlExportOptions& copy, int ending) {
    // Done before the comparison below, so a name typed in short form counts as unchanged if its
    // full path equals the stored one.
    normaliseSheetOptions(copy);
    auto keep = [&] {
        // Viewing does not mark the document as modified, though the options are still copied.
        if (x.document && !x.document->viewerMode) x.document->modified = true;
        x.htmlOptions.CopyFrom(copy);
        // Follows the copy so that it runs on the new options rather than the old ones.
        x.htmlOptions.FillDriverBlock();
    };
    if (ending == kHtmlSheetExport) {
        // Exporting with unchanged options leaves the document unmodified, whereas Close stores
        // the copy and sets the mark without comparing.
        if (x.htmlOptions.IsDifferent(copy)) keep();
        return kOptionExport;
    }
    if (ending == kHtmlSheetClose) {
        keep();
        return kOptionClose;
    }
    // With other endings the edited copy is dropped and the report keeps its options.
    return kOptionCancel;
}

}  // namespace kz::exportdlg
