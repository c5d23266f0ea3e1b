// The option dialogs of the built-in export types. Every dialog ends the
// same way: Export and Close check the file name and store the settings
// (Export then runs the export), Cancel stores nothing. A refused name or
// separator leaves every stored value as it was.
#include "dialogs/export/option_dialogs.h"

#include <strings.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include "dialogs/export/export_dialog_texts.h"
#include "document/kz_doc.h"
#include "export/kz_export.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "platform/dialogs/file_dialog.h"
#include "platform/dialogs/help_topics.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "services/file_locations.h"
#include "services/text_helpers.h"

namespace kz::exportdlg {

namespace {

// One procedure serves seven kinds of export, with factsOf supplying what differs: the template,
// the slot of the stored file name, the caption, the help topic and the file filter. Init fills
// the controls from the export settings and the document's paths. Export and Close both go through
// store(), which checks the name and separator first, then writes the path and settings and marks
// the document modified if something differs. optionDialogFor ties a type number to its template
// and procedure, and runOptionDialog turns the ending into an option result.
constexpr std::size_t kMaxName = 260;

enum class Kind { Text, Xbase, Worksheet, DataFile, WordMerge, RichText, ResultSet };

// factsOf fills this by position, so a member added or moved here has to be matched in each of its
// cases.
struct KindFacts {
    const char* templateName;
    std::size_t slot;
    unsigned captionId;  // 0: the template's caption
    int helpContext;     // 0: Help hidden
    const char* defaultExtension;
    std::string filter;
};

std::string allFiles() { return "All Files (*.*)|*.*|"; }

KindFacts factsOf(Kind k) {
    switch (k) {
    case Kind::Text:
        return {"IDD_TEXT_EXPORT",
                kPathTextExport,
                0,
                1116,
                "txt",
                messageText(kStrTextFilesFilter) + "|*.txt|" + allFiles()};
    case Kind::Xbase:
        return {"IDD_XBASE_EXPORT",
                kPathXbaseExport,
                0,
                1115,
                "dbf",
                messageText(kStrXbaseFilesFilter) + "|*.dbf|" + allFiles()};
    case Kind::Worksheet:
        return {"IDD_WORKSHEET_EXPORT",
                kPathWorksheetExport,
                0,
                1115,
                "txt",
                messageText(kStrWorksheetFilesFilter) + "|*.xls|" + allFiles()};
    case Kind::DataFile:
        // Data file and Word merge share one template. The caption id tells them apart on the
        // screen, and initDelimited disables what a merge file does not offer.
        return {"IDD_CSV_EXPORT",
                kPathDataFileExport,
                kStrDataFileCaption,
                1107,
                "txt",
                "Text Data Files (*.csv)|*.csv|" + allFiles()};
    case Kind::WordMerge:
        return {"IDD_CSV_EXPORT",
                kPathWordMergeExport,
                kStrWordMergeCaption,
                1107,
                "txt",
                messageText(kStrTabFilesFilter) + "|*.txt|Comma-separated Files (*.csv)|*.csv|" + allFiles()};
    case Kind::RichText:
        return {"IDD_RTF_EXPORT",
                kPathRichTextExport,
                0,
                1106,
                "txt",
                messageText(kStrRichTextFilesFilter) + "|*.rtf|" + allFiles()};
    case Kind::ResultSet:
        return {"IDD_RTF_EXPORT",
                kPathXbaseExport,
                kStrExportResultSetTitle,
                0,
                "txt",
                messageText(kStrDatabaseFilesFilter) + "|*.dbf|" + allFiles()};
    }
    // Reached only for a value outside the enumeration; the template name is then null.
    return {};
}

std::optional<Kind> kindOfType(int type) {
    switch (type) {
    case 0: return Kind::Text;
    case 1: return Kind::Xbase;
    case 2: return Kind::Worksheet;
    case 5: return Kind::RichText;
    case 6: return Kind::DataFile;
    case 7: return Kind::WordMerge;
    case 10: return Kind::ResultSet;
    // Numbers without a case, such as 3 or 4, have no dialog here, and runOptionDialog answers
    // them with kOptionCancel.
    default: return std::nullopt;
    }
}

// Decides whether init fills the band list. fillBands treats a kind that is neither Xbase nor
// Worksheet as delimited, so a new kind added here needs its own stored band there.
bool hasBandList(Kind k) {
    return k == Kind::Xbase || k == Kind::Worksheet || k == Kind::DataFile || k == Kind::WordMerge;
}

std::string cut(std::string s, std::size_t n) {
    if (s.size() > n) s.resize(n);
    return s;
}

// One open option dialog: the settings it edits and what it shows.
class OptionProcedure {
public:
    // The document pointer is dereferenced here, so it must be set; optionDialogFor checks it
    // before creating the procedure.
    OptionProcedure(CKzExport& x, Kind kind, bool colouredBands)
        : x_(x), doc_(*x.document), kind_(kind), facts_(factsOf(kind)), colouredBands_(colouredBands) {}

    bool handle(DialogHost& h, DialogEvent event, int id, std::intptr_t value) {
        if (event == DialogEvent::Init) {
            init(h);
            return true;
        }
        switch (id) {
        case kIdExport: store(h, true); return true;
        case kIdClose: store(h, false); return true;
        case kIdCancel: h.endDialog(kIdCancel); return true;
        case kIdHelp: helpTopics().showTopic(facts_.helpContext); return true;
        case kIdBrowse: browse(h); return true;
        case kIdAnsi:
        // Each pair of buttons is kept exclusive by hand: the one clicked goes on and its partner
        // goes off.
        case kIdDos: pick(h, id, id == kIdAnsi ? kIdDos : kIdAnsi); return true;
        case kIdEveryLine:
        case kIdOncePerBand: pick(h, id, id == kIdEveryLine ? kIdOncePerBand : kIdEveryLine); return true;
        // This setting follows the check box on each click, so storeSettings has no line for it.
        case kIdIgnoreMargins: x_.textIgnoreMargins = h.isChecked(kIdIgnoreMargins) ? 1 : 0; return true;
        case kIdComma:
        case kIdTab:
        case kIdFixed:
        case kIdCharacter: fileTypeChosen(h, id); return true;
        default: (void)value; return false;
        }
    }

private:
    bool viewer() const { return doc_.viewerMode; }
    void markModified() {
        if (!viewer()) doc_.modified = true;
    }
    // Anything but Word merge gets the data file options, so the call is meaningful only for the
    // two delimited kinds.
    DelimitedExportOptions& delimited() { return kind_ == Kind::WordMerge ? x_.mergeFileOptions : x_.dataFileOptions; }

    void init(DialogHost& h) {
        if (facts_.captionId != 0) h.setCaption(messageText(facts_.captionId));
        // Hiding the button also means that a kind without a topic does not ask for help context
        // 0.
        if (facts_.helpContext == 0) h.showItem(kIdHelp, false);
        h.setItemLimit(kIdFileName, 261);
        h.setItemText(kIdFileName, doc_.Paths().get(facts_.slot));
        if (hasBandList(kind_)) fillBands(h);
        switch (kind_) {
        case Kind::Text: {
            const bool ansi = x_.textExportFlags & kTextAnsiCharset;
            const bool perBand = x_.textExportFlags & kTextBreakPerBand;
            h.setChecked(kIdAnsi, ansi);
            h.setChecked(kIdDos, !ansi);
            h.setChecked(kIdOncePerBand, perBand);
            h.setChecked(kIdEveryLine, !perBand);
            h.setChecked(kIdIgnoreMargins, x_.textIgnoreMargins != 0);
            break;
        }
        case Kind::DataFile:
        case Kind::WordMerge: initDelimited(h); break;
        default: break;
        }
        h.setFocusItem(kIdFileName);
    }

    void fillBands(DialogHost& h) {
        const CKzComposite* model = doc_.RecordModel();
        // The stored value is a band code, not a row, and is matched against the code list below.
        const std::uint8_t stored = kind_ == Kind::Xbase       ? x_.xbaseExportBand
                                    : kind_ == Kind::Worksheet ? x_.worksheetExportBand
                                                               : delimited().band;
        h.clearList(kIdBandList);
        int selected = -1;
        for (std::size_t i = 0; i < kExportBandCodes.size(); ++i) {
            const int code = kExportBandCodes[i];
            std::optional<std::string> groupField;
            // Group headers are 20-27 and footers 70-77; the summary's 110 is no group.
            const int group = code >= 70 && code <= 77 ? code - 70 : code >= 20 && code <= 27 ? code - 20 : -1;
            if (group >= 0) {
                // Code 72 gives group 2, the third entry of groups. A group without a usable field
                // leaves groupField empty, and the band is then named from its code alone.
                const int f = doc_.groups[static_cast<std::size_t>(group)].field;
                if (f >= 0 && model && f < static_cast<int>(model->fields.size()))
                    groupField = model->fields[static_cast<std::size_t>(f)]->name;
            }
            h.addListItem(kIdBandList, bandName(code, groupField));
            if (colouredBands_) h.setListItemColour(kIdBandList, static_cast<int>(i), exportBandColour(code));
            // A stored code that is not in the list leaves the selection at -1. selectedBand then
            // finds no row, and storing keeps the old code.
            if (code == stored) selected = static_cast<int>(i);
        }
        h.setCurrentIndex(kIdBandList, selected);
    }

    void initDelimited(DialogHost& h) {
        DelimitedExportOptions& o = delimited();
        const bool merge = kind_ == Kind::WordMerge;
        // Word merge offers comma and tab only: a stored fixed-width or
        // character-separated file shows (and stores) as comma separated.
        std::uint8_t type = o.fileType;
        // o refers to the live settings, so the type changes here already. When the dialog is
        // stored later, this change is no longer a difference and does not mark the document
        // modified.
        if (merge && (type == 3 || type == 4)) type = o.fileType = 1;
        h.setItemLimit(kIdSeparator, static_cast<int>(kMaxSeparatorLength));
        if (!merge) h.setItemText(kIdSeparator, cut(o.separator, kMaxSeparatorLength));
        const int ids[] = {kIdComma, kIdTab, kIdFixed, kIdCharacter};
        // File types count from 1 in the order of ids: type 2 matches at i = 1 and checks Tab.
        for (int i = 0; i < 4; ++i) h.setChecked(ids[i], type == i + 1);
        h.setChecked(kIdFieldNames, o.fieldNames());
        // For a merge file the box is shown clear and disabled, so storing clears the DOS flag
        // too.
        h.setChecked(kIdDosCharset, !merge && o.dosCharset());
        h.enableItem(kIdSeparator, !merge && type == 4);
        if (merge) {
            h.enableItem(kIdFixed, false);
            h.enableItem(kIdCharacter, false);
            h.enableItem(kIdDosCharset, false);
        }
    }

    void pick(DialogHost& h, int on, int off) {
        h.setChecked(on, true);
        h.setChecked(off, false);
    }

    void fileTypeChosen(DialogHost& h, int id) {
        // Checking one button and clearing the other three in a single pass keeps exactly one file
        // type set.
        for (int other : {kIdComma, kIdTab, kIdFixed, kIdCharacter}) h.setChecked(other, other == id);
        h.enableItem(kIdSeparator, id == kIdCharacter);
        if (id == kIdCharacter) h.setFocusItem(kIdSeparator);
    }

    void browse(DialogHost& h) {
        FileDialogRequest r;
        // The output is most often a file that does not exist yet: the
        // dialog takes any name (and asks nothing of an existing one, the
        // export itself asks before a file is replaced).
        r.mode = FileDialogRequest::Mode::Save;
        r.title = messageText(kStrSpecifyExportFile);
        r.filter = facts_.filter;
        r.defaultExtension = kind_ == Kind::Xbase ? "dbf" : facts_.defaultExtension;
        // Xbase starts from the file last chosen through this dialog, which is remembered
        // separately; the other kinds start from the name now in the edit field.
        r.initialName = kind_ == Kind::Xbase ? x_.xbaseChosenFile : cut(h.itemText(kIdFileName), kMaxName);
        const FileDialogAnswer a = fileDialogs().ask(r);
        // A cancelled file dialog leaves both the edit field and the remembered Xbase name alone.
        if (!a.path) return;
        if (kind_ == Kind::Xbase) x_.xbaseChosenFile = *a.path;
        h.setItemText(kIdFileName, *a.path);
    }

    void refuseName(DialogHost& h, const std::string& name) {
        showMessage(kMsgError, messageText(kStrCannotOpenFile, {std::string_view(exportFileShown(name))}));
        h.setFocusItem(kIdFileName);
    }

    // The store step: nothing is stored until every check has passed.
    void store(DialogHost& h, bool exporting) {
        const std::string typed = cut(h.itemText(kIdFileName), kMaxName);
        std::string full;
        // full receives the complete path only if the name is accepted. An empty name skips the
        // check and leaves full empty, which the path step below relies on.
        if (!typed.empty() && !exportNameUsable(typed, &full)) {
            refuseName(h, typed);
            return;
        }
        // Only Export needs a name. Close with an empty field goes on, and the path stored earlier
        // is kept.
        if (typed.empty() && exporting) {
            refuseName(h, typed);
            return;
        }
        // An empty separator is refused only when exporting; Close stores it as it is.
        if ((kind_ == Kind::DataFile || kind_ == Kind::WordMerge) && exporting && h.isChecked(kIdCharacter) &&
            h.itemText(kIdSeparator).empty()) {
            showMessage(kMsgError, messageText(kStrSeparatorRequired));
            h.setFocusItem(kIdSeparator);
            return;
        }
        if (!full.empty()) {
            // Only a name without any extension gets one: SALES becomes SALES.DBF for Xbase and
            // SALES.XLS for Worksheet, while SALES.DAT stays.
            if ((kind_ == Kind::Xbase || kind_ == Kind::Worksheet) && files::extensionPart(full).empty())
                full += kind_ == Kind::Xbase ? ".DBF" : ".XLS";
            const std::string_view stored = doc_.Paths().get(facts_.slot);
            // The comparison ignores case, so a change from sales.dbf to SALES.DBF is stored below
            // but does not mark the document modified. Equal lengths are checked first, and they
            // bound the comparison, since a string_view need not end in a zero. It has to run
            // before set() replaces the stored path.
            if (stored.size() != full.size() || ::strncasecmp(full.c_str(), stored.data(), full.size()) != 0)
                markModified();
            doc_.Paths().set(facts_.slot, full);
        }
        storeSettings(h);
        // A dialog that ends with 0 reads as rejected: Export ends with its id.
        h.endDialog(exporting ? kIdExport : kIdClose);
    }

    template <class T>
    void storeValue(T& member, T value) {
        if (member != value) markModified();
        member = value;
    }

    std::optional<std::uint8_t> selectedBand(const DialogHost& h) const {
        const int row = h.currentIndex(kIdBandList);
        // With no row selected there is no value, and the callers then leave the stored band
        // alone.
        if (row < 0 || row >= static_cast<int>(kExportBandCodes.size())) return std::nullopt;
        return kExportBandCodes[static_cast<std::size_t>(row)];
    }

    void storeSettings(DialogHost& h) {
        switch (kind_) {
        case Kind::Text: {
            // Built from zero, so with neither box checked the result is 0, which init shows as
            // DOS and a break on every line.
            std::uint8_t flags = 0;
            if (h.isChecked(kIdAnsi)) flags |= kTextAnsiCharset;
            if (h.isChecked(kIdOncePerBand)) flags |= kTextBreakPerBand;
            storeValue(x_.textExportFlags, flags);
            break;
        }
        case Kind::Xbase:
            if (auto b = selectedBand(h)) storeValue(x_.xbaseExportBand, *b);
            break;
        case Kind::Worksheet:
            if (auto b = selectedBand(h)) storeValue(x_.worksheetExportBand, *b);
            break;
        case Kind::DataFile:
        case Kind::WordMerge: {
            // A copy collects the changes, so the options are compared and stored once as a whole.
            // What the dialog does not set keeps its old value.
            DelimitedExportOptions o = delimited();
            // Comma is the fallback: if none of the other three is checked, the type is 1.
            o.fileType = h.isChecked(kIdCharacter) ? 4 : h.isChecked(kIdFixed) ? 3 : h.isChecked(kIdTab) ? 2 : 1;
            o.flags = static_cast<std::uint8_t>((h.isChecked(kIdFieldNames) ? kDelimitedFieldNames : 0) |
                                                (h.isChecked(kIdDosCharset) ? kDelimitedDosCharset : 0));
            // The separator is skipped for a merge file, because init does not load it into the
            // edit field and reading it back would lose the stored one.
            if (kind_ == Kind::DataFile) o.separator = cut(h.itemText(kIdSeparator), kMaxSeparatorLength);
            if (auto b = selectedBand(h)) o.band = *b;
            storeValue(delimited(), o);
            break;
        }
        // Rich text and the result set have no settings beyond the file name, which store() has
        // already written.
        default: break;
        }
    }

    CKzExport& x_;
    CKzDoc& doc_;
    Kind kind_;
    KindFacts facts_;
    bool colouredBands_;  // [Preferences] BandClr: each band line in its band's colour
};

}  // namespace

bool exportNameUsable(const std::string& typed, std::string* fullPath) {
    // CON is refused in any mix of upper and lower case.
    if (typed.empty() || ::strcasecmp(typed.c_str(), "CON") == 0) return false;
    const std::filesystem::path native = files::resolvePath(typed);
    // A name that does not exist yet makes stat fail and passes this test; an existing folder or
    // device is refused.
    struct stat st {};
    // Only a regular file is ever replaced by an export.
    if (::stat(native.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return false;
    // A result of 0 means that the file cannot be created.
    if (checkFileCreatable(typed, nullptr) == 0) return false;
    std::error_code ec;
    // A relative name is completed with the current folder and then tidied as text:
    // /out/./a/../b.txt becomes /out/b.txt.
    const std::filesystem::path full = std::filesystem::absolute(native, ec).lexically_normal();
    if (ec) return false;
    // The caller's string is written only on success, and a caller that wants just the answer can
    // pass null.
    if (fullPath) *fullPath = files::fromNativePath(full);
    return true;
}

std::uint32_t exportBandColour(int band) {
    // Red goes into the lowest byte: rgb(255, 176, 128) gives 0x0080B0FF.
    const auto rgb = [](std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | g << 8 | b << 16; };
    switch (band) {
    case 5: return rgb(255, 176, 176);    // title
    case 110: return rgb(255, 208, 255);  // summary
    case 60: return rgb(224, 240, 208);   // record
    case 20: return rgb(255, 176, 128);
    case 70: return rgb(128, 160, 128);
    case 21: return rgb(208, 208, 0);
    case 71: return rgb(128, 208, 128);
    // Of the codes not named above, the footers from 72 on get light green and the headers from 22
    // on get yellow.
    default: return band >= 70 ? rgb(208, 255, 208) : rgb(255, 255, 0);  // the other groups
    }
}

std::optional<OptionDialog> optionDialogFor(CKzExport& x, int type, bool colouredBands) {
    const auto kind = kindOfType(type);
    if (!kind || !x.document) return std::nullopt;
    // The procedure lives as long as the returned function or a copy of it, but it keeps only a
    // reference to x, so x has to outlive them all.
    auto p = std::make_shared<OptionProcedure>(x, *kind, colouredBands);
    // The facts are a temporary here. The template name stays valid after them because it points
    // to a string literal.
    return OptionDialog{factsOf(*kind).templateName,
                        [p](DialogHost& h, DialogEvent e, int id, std::intptr_t v) { return p->handle(h, e, id, v); }};
}

int runOptionDialog(CKzExport& x, int type, bool colouredBands) {
    const auto d = optionDialogFor(x, type, colouredBands);
    if (!d) return kOptionCancel;
    const int result = runDialog(d->templateName, d->proc);
    // Any ending other than the Export and Close ids, including 0, counts as Cancel.
    return result == kIdExport ? kOptionExport : result == kIdClose ? kOptionClose : kOptionCancel;
}

}  // namespace kz::exportdlg
