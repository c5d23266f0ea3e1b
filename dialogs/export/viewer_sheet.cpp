// The viewer-file export sheet's pages.
#include "dialogs/export/viewer_sheet.h"

#include <strings.h>

#include <algorithm>
#include <filesystem>

#include "dialogs/export/export_dialog_texts.h"
#include "dialogs/export/option_dialogs.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "export/kz_export.h"
#include "platform/codepage/codepage.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"

namespace kz::exportdlg {

namespace {

constexpr std::size_t kMaxPath = 260;
constexpr unsigned kStrNeedHtmlExtension = 353;
constexpr unsigned kStrHtmlDocumentCreated = 354;
constexpr unsigned kStrErrorWriting = 1066;
constexpr unsigned kStrIntegerRange = 61713;
constexpr const char* kSection = "Defaults";

// Cuts by bytes to the same limit that init sets on the name and address controls, so nothing
// longer reaches the checks or the settings.
std::string cut(std::string s) {
    if (s.size() > kMaxPath) s.resize(kMaxPath);
    return s;
}

// The file name without folder and extension.
std::string stemOf(std::string_view path) {
    std::string_view name = files::fileNamePart(path);
    // Only the last dot splits the name: "out/sales.q1.pdi" gives "sales.q1", and a name without a
    // dot comes back whole.
    const std::size_t dot = name.rfind('.');
    return std::string(dot == std::string_view::npos ? name : name.substr(0, dot));
}

// A trailing dot counts as an extension, so a name typed as "sales." does not get ".pdi" added.
bool hasExtension(std::string_view path) { return !files::extensionPart(path).empty() || path.ends_with('.'); }

// True only for an existing regular file. A folder, a missing name or a failed lookup gives false,
// and the error_code overload keeps the lookup from throwing.
bool fileReadable(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(files::toNativePath(name), ec);
}

bool sameNoCase(std::string_view a, std::string_view b) { return codepage::equalNoCase(a, b); }

}  // namespace

// ---- Input File -------------------------------------------------------

class ViewerExportSheet::InputFile : public SheetPage {
public:
    InputFile(CKzExport& x, const SettingsFile& settings, ViewerSheetServices& services)
        : x_(x), settings_(settings), services_(services) {}
    std::string templateName() const override { return "24464"; }
    int helpContext() const override { return 1118; }

    void init(DialogHost& h) override {
        CKzDoc& doc = *x_.document;
        const std::string stored(doc.Paths().get(kPathViewerFileExport));
        // A path stored in the report wins over the default. The default is joined without adding
        // a separator, so PdiDir has to end in one: "out/" and the stem "sales" give
        // "out/sales.pdi".
        name_ = !stored.empty()
                    ? stored
                    : settings_.getString(kSection, "PdiDir", "", kMaxPath) + stemOf(doc.reportName) + ".pdi";
        h.setItemLimit(kIdViewerFileName, static_cast<int>(kMaxPath));
        h.setItemText(kIdViewerFileName, name_);
        h.setChecked(kIdExportOleObjects, (x_.viewerExportFlags & 1) != 0);
        // Without embedded objects the box is disabled, and exportNow then leaves the flag as it
        // was.
        h.enableItem(kIdExportOleObjects, services_.hasEmbeddedObjects());
    }

    void command(DialogHost& h, int id, std::intptr_t /*value*/) override {
        if (id == kIdViewerExport) exportNow(h);
    }

    // The name is not checked when the page is left; apply does that.
    bool leave(DialogHost& /*h*/) override { return true; }

    // Nothing is stored until the name has passed both checks, so a false return leaves the
    // report's path and the settings untouched. exportNow calls this as well and goes on only when
    // it returns true.
    bool apply(DialogHost& h) override {
        CKzDoc& doc = *x_.document;
        const std::string typed = cut(h.itemText(kIdViewerFileName));
        if (typed.empty()) {
            h.setFocusItem(kIdViewerFileName);
            return false;
        }
        std::string full;
        if (!exportNameUsable(typed, &full)) {
            showMessage(kMsgError, messageText(kStrCannotOpenFile, {std::string_view(typed)}));
            h.setFocusItem(kIdViewerFileName);
            return false;
        }
        // The comparison needs the old path, so it comes before set. A change of case alone does
        // not mark the report as modified, and in viewer mode no change does.
        if (!sameNoCase(doc.Paths().get(kPathViewerFileExport), full) && !doc.viewerMode) doc.modified = true;
        doc.Paths().set(kPathViewerFileExport, full);
        name_ = typed;
        if (!hasExtension(files::fileNamePart(name_))) name_ += ".pdi";
        h.setItemText(kIdViewerFileName, name_);
        // The folder becomes the default for reports without a stored path, on this page and on
        // the Object Tag page.
        settings_.writeString(kSection, "PdiDir", std::string(files::directoryPart(full)));
        return true;
    }

private:
    void exportNow(DialogHost& h) {
        CKzDoc& doc = *x_.document;
        if (services_.hasEmbeddedObjects()) {
            // Only bit 0 belongs to this box and the other bits pass through: 6 becomes 7 when it
            // is ticked, 7 becomes 6 when it is cleared. The flag is set before the name check, so
            // it stays set even if apply refuses the name.
            const std::int32_t flags =
                h.isChecked(kIdExportOleObjects) ? (x_.viewerExportFlags | 1) : (x_.viewerExportFlags & ~1);
            if (flags != x_.viewerExportFlags && !doc.viewerMode) doc.modified = true;
            x_.viewerExportFlags = flags;
        }
        // Has to come before the short page, which takes its name from the full path that apply
        // has just stored.
        if (!apply(h)) return;
        // The page goes beside the file the export writes: the name as the
        // check found it (an existing file matched without regard to case),
        // not as typed, so that the page's link and the mailed page agree.
        if (x_.mailViaMapi) writeShortPage(std::string(doc.Paths().get(kPathViewerFileExport)));
        services_.runExport();
        h.setFocusItem(kIdViewerFileName);
    }

    // The short page beside a viewer file that is mailed; a page that
    // cannot be written is not reported (the export runs regardless).
    static void writeShortPage(const std::string& viewerFile) {
        const QuickViewerPage page = quickViewerPage(viewerFile);
        // The question appears only when the page exists. Any answer but Yes keeps the old page,
        // and the caller still goes on to the export.
        if (fileReadable(page.pageName) &&
            showMessage(kMsgQuestionYes, messageText(kStrFileExists, {std::string_view(page.pageName)})) != kIdYes)
            return;
        files::writeFileAtomic(files::toNativePath(page.pageName), page.text);
    }

    CKzExport& x_;
    // Refers to the sheet's own settings_, so a page must not outlive its sheet.
    const SettingsFile& settings_;
    ViewerSheetServices& services_;
    // The name as the control shows it; the checked full path is kept in the document's Paths
    // instead.
    std::string name_;
};

// ---- Object Tag -------------------------------------------------------

class ViewerExportSheet::ObjectTag : public SheetPage {
public:
    ObjectTag(CKzExport& x, const SettingsFile& settings, ViewerSheetServices& services)
        : x_(x), settings_(settings), services_(services) {}
    std::string templateName() const override { return "25464"; }
    int helpContext() const override { return 1119; }

    void init(DialogHost& h) override {
        CKzDoc& doc = *x_.document;
        ViewerPageSettings& s = page_;
        s.controlAddress = settings_.getString(kSection, "ControlLoc", "kzprview.cab", kMaxPath);
        s.inputAddress = settings_.getString(kSection, "InputLoc", "", kMaxPath);
        s.imageAddress = settings_.getString(kSection, "ImageLoc", "", kMaxPath);
        s.htmlDocument = settings_.getString(kSection, "PdiDir", "", kMaxPath);
        s.widthPercent = viewerPercent(settings_.getString(kSection, "ViewerCtrlWidth", "85", 16));
        s.heightPercent = viewerPercent(settings_.getString(kSection, "ViewerCtrlHeight", "85", 16));
        const std::string viewerFile(doc.Paths().get(kPathViewerFileExport));
        std::string stem;
        // A stored viewer file sets both proposals: "out/sales.pdi" with InputLoc "web/" gives the
        // input address "web/sales.pdi" and the page "out/sales.htm". The parts are joined as they
        // are, so each folder has to bring its trailing separator. The PdiDir value read above
        // stays in use only when no file is stored.
        if (!viewerFile.empty()) {
            s.htmlDocument = std::string(files::directoryPart(viewerFile));
            s.inputAddress += std::string(files::fileNamePart(viewerFile));
            stem = stemOf(viewerFile);
        } else {
            stem = stemOf(doc.reportName);
            s.inputAddress += stem + ".pdi";
        }
        s.htmlDocument += stem + ".htm";
        for (int id : {kIdControlAddress, kIdHtmlDocument, kIdInputAddress, kIdImageAddress})
            h.setItemLimit(id, static_cast<int>(kMaxPath));
        show(h);
    }

    void command(DialogHost& h, int id, std::intptr_t /*value*/) override {
        if (id == kIdCreateHtmlDocument) create(h);
        if (id == kIdPreviewHtmlDocument) preview(h);
    }

    // Fails on a percentage out of range. The addresses are copied but not checked here; that
    // waits for apply, create or preview.
    bool leave(DialogHost& h) override { return take(h); }

    // take runs first because checkAddresses looks at page_, not at the controls. Nothing is
    // written until both have passed. Width and height are stored only here; create keeps just the
    // addresses.
    bool apply(DialogHost& h) override {
        if (!take(h) || !checkAddresses(h)) return false;
        writeAddresses();
        settings_.writeString(kSection, "ViewerCtrlWidth", std::to_string(page_.widthPercent));
        settings_.writeString(kSection, "ViewerCtrlHeight", std::to_string(page_.heightPercent));
        show(h);
        return true;
    }

private:
    // Puts page_ back into the controls, so the user sees the values as they were taken: a width
    // typed as "085" returns as "85".
    void show(DialogHost& h) {
        h.setItemText(kIdControlAddress, page_.controlAddress);
        h.setItemText(kIdHtmlDocument, page_.htmlDocument);
        h.setItemText(kIdInputAddress, page_.inputAddress);
        h.setItemText(kIdImageAddress, page_.imageAddress);
        h.setItemText(kIdWidthPercent, std::to_string(page_.widthPercent));
        h.setItemText(kIdHeightPercent, std::to_string(page_.heightPercent));
    }

    bool percent(DialogHost& h, int id, int& member) {
        const std::string text = h.itemText(id);
        // At most three digits reach std::stoi, so it can neither throw nor overflow. Empty text,
        // a sign or a letter becomes 0 and gets the same range message. "095" passes as 95, while
        // "9" and "96" are refused and leave member unchanged.
        const bool digits = !text.empty() && text.size() <= 3 &&
                            std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
        const int value = digits ? std::stoi(text) : 0;
        if (value < 10 || value > 95) {
            showMessage(kMsgError, messageText(kStrIntegerRange, {std::string_view("10"), std::string_view("95")}));
            h.setFocusItem(id);
            return false;
        }
        member = value;
        return true;
    }

    // The addresses are taken over even when a percentage fails. The && stops at the first bad
    // percentage, so only one message appears and the focus stays on that control.
    bool take(DialogHost& h) {
        page_.controlAddress = cut(h.itemText(kIdControlAddress));
        page_.htmlDocument = cut(h.itemText(kIdHtmlDocument));
        page_.inputAddress = cut(h.itemText(kIdInputAddress));
        page_.imageAddress = cut(h.itemText(kIdImageAddress));
        return percent(h, kIdWidthPercent, page_.widthPercent) && percent(h, kIdHeightPercent, page_.heightPercent);
    }

    bool checkAddresses(DialogHost& h) {
        // The result doubles as the string number of the message, with 0 for no objection. It also
        // picks the control to focus: the control address for kStrViewerControlUrl, the input
        // address for any other number.
        const unsigned refusal = CheckViewerUrls(page_);
        if (refusal == 0) return true;
        showMessage(kMsgError, messageText(refusal));
        h.setFocusItem(refusal == kStrViewerControlUrl ? kIdControlAddress : kIdInputAddress);
        return false;
    }

    // The addresses kept for the next page; the input address up to its
    // folder only.
    void writeAddresses() {
        // Either kind of slash ends the folder: "web/data/sales.pdi" is kept as "web/data/", and a
        // bare "sales.pdi" as an empty string. init appends a file name to this value, so the old
        // one must not be stored with it.
        const std::size_t slash = page_.inputAddress.find_last_of("/\\");
        settings_.writeString(kSection, "HTMLPageDir", page_.htmlDocument);
        settings_.writeString(kSection, "InputLoc",
                              slash == std::string::npos ? std::string() : page_.inputAddress.substr(0, slash + 1));
        settings_.writeString(kSection, "ControlLoc", page_.controlAddress);
        settings_.writeString(kSection, "ImageLoc", page_.imageAddress);
    }

    void create(DialogHost& h) {
        if (!take(h)) return;
        // Lowercasing lets "PAGE.HTM" pass, and "page.html" passes because it contains ".htm".
        // Position 0 means there is no name before the extension, which is refused like a missing
        // one.
        const std::size_t at = codepage::lower(page_.htmlDocument).find(".htm");
        if (at == std::string::npos || at == 0) {
            showMessage(kMsgError, messageText(kStrNeedHtmlExtension));
            h.setFocusItem(kIdHtmlDocument);
            return;
        }
        // Asked before the addresses are checked, so after a Yes the old page can still remain if
        // checkAddresses objects.
        if (fileReadable(page_.htmlDocument) &&
            showMessage(kMsgQuestionYes, messageText(kStrFileExists, {std::string_view(page_.htmlDocument)})) !=
                kIdYes) {
            h.setFocusItem(kIdHtmlDocument);
            return;
        }
        if (!checkAddresses(h)) return;
        const std::optional<std::string> text = BuildViewerPageText(page_);
        if (!text) return;
        if (files::writeFileAtomic(files::toNativePath(page_.htmlDocument), *text)) {
            // The addresses are remembered only once the page has been written; a failed write
            // leaves the settings alone.
            writeAddresses();
            showMessageCaptioned(kMsgInformation, messageText(kStrHtmlDocumentCreated), services_.programCaption());
        } else {
            showMessage(kMsgError, messageText(kStrErrorWriting, {std::string_view(page_.htmlDocument)}));
            h.setFocusItem(kIdHtmlDocument);
        }
        show(h);
    }

    void preview(DialogHost& h) {
        // Makes the same size and address checks as create, but skips the page name's extension
        // and stores no settings, since the text only goes to the preview dialog.
        if (!take(h) || !checkAddresses(h)) return;
        if (const std::optional<std::string> text = BuildViewerPageText(page_)) previewHtmlDocument(*text);
        show(h);
    }

    CKzExport& x_;
    const SettingsFile& settings_;
    ViewerSheetServices& services_;
    // Working copy of the controls, filled by init and refreshed by take; the checks, the page
    // text and the stored settings are all drawn from it.
    ViewerPageSettings page_;
};

// ---- the sheet --------------------------------------------------------

ViewerExportSheet::ViewerExportSheet(CKzExport& x, SettingsFile settings, ViewerSheetServices& services)
    : settings_(std::move(settings)),
      input_(new InputFile(x, settings_, services)),
      tag_(new ObjectTag(x, settings_, services)) {}

// The pages are deleted in this file because the header only declares their classes. settings_,
// which both refer to, is destroyed after this body has run.
ViewerExportSheet::~ViewerExportSheet() {
    delete input_;
    delete tag_;
}

// The sheet keeps ownership, so the pointers are valid only while it lives.
std::vector<SheetPage*> ViewerExportSheet::pages() { return {input_, tag_}; }

void previewHtmlDocument(const std::string& text) {
    // The text is captured by value, so the procedure holds its own copy and does not depend on
    // the caller's string.
    runDialog("10057", [text](DialogHost& h, DialogEvent e, int /*id*/, std::intptr_t /*v*/) {
        if (e == DialogEvent::Init) h.setItemText(kIdPreviewText, text);
        return false;
    });
}

}  // namespace kz::exportdlg
