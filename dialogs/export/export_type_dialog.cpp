// The export type dialog: the list of offered types, the mail choice, and
// Edit, which runs the chosen type's option dialog and ends the list when
// that dialog exported.
#include "dialogs/export/export_type_dialog.h"

#include <memory>

#include "dialogs/export/option_dialogs.h"
#include "document/kz_doc.h"
#include "export/kz_export.h"
#include "platform/dialogs/help_topics.h"
#include "platform/strings/message_text.h"

namespace kz::exportdlg {

namespace {

constexpr int kHelpContext = 1065;
// "DEXPDLG" ends with this when the export is to run: a dialog that ends
// with 0 reads as rejected.
constexpr int kEndExportNow = 1001;

// State of one run of the dialog. Row i of the list stands for lines_[i], so the rows must be
// added in the order of lines_ and neither may change alone.
class TypeProcedure {
public:
    TypeProcedure(CKzExport& x, ExportDialogServices& services) : x_(x), services_(services) {}

    bool handle(DialogHost& h, DialogEvent event, int id, std::intptr_t value) {
        if (event == DialogEvent::Init) {
            init(h);
            return true;
        }
        switch (id) {
        case kIdTypeList:
            // A double click acts as Edit. Other notifications of the list only decide again
            // whether the mail box applies, which takes a built-in type.
            if (value == kListDoubleClick)
                edit(h);
            else
                h.enableItem(kIdSendViaMail, builtinSelected(h));
            return true;
        case kIdSendViaMail:
            x_.mailViaMapi = builtinSelected(h) && h.isChecked(kIdSendViaMail);
            h.enableItem(kIdMailOptions, x_.mailViaMapi);
            return true;
        case kIdMailOptions: {
            const std::string line = selectedLine(h);
            // The second argument is burstAllowed. It is decided by the line's text: "Text" and
            // "HTML" must match whole, while "Rich" need only begin the line.
            services_.runMailOptions(x_, line == "Text" || line.starts_with("Rich") || line == "HTML");
            return true;
        }
        case kIdEdit: edit(h); return true;
        case kIdCloseList:
            x_.mailViaMapi = false;
            h.endDialog(kIdCloseList);
            return true;
        case kIdDlgHelp: helpTopics().showTopic(kHelpContext); return true;
        default: return false;
        }
    }

private:
    void init(DialogHost& h) {
        x_.mailViaMapi = false;
        lines_ = exportTypeLines(x_);
        for (std::string& line : services_.exportEntryLines()) lines_.push_back(std::move(line));
        h.clearList(kIdTypeList);
        // An entry's line carries its library after a tab; the list shows
        // the name alone, as a box whose tab stop lies past its edge would.
        for (const std::string& line : lines_) h.addListItem(kIdTypeList, line.substr(0, line.find('\t')));
        // The first row stays selected when no line gives the report's current type.
        int selected = 0;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            const int builtin = exportTypeOfLine(x_, lines_[i]);
            // A built-in name is tried first; only a line that is none of those is looked up among
            // the export entries.
            const int type = builtin >= 0 ? builtin : services_.exportEntryType(lines_[i]);
            if (type == normalisedExportType(x_.exportType)) {
                selected = static_cast<int>(i);
                break;
            }
        }
        h.setCurrentIndex(kIdTypeList, lines_.empty() ? -1 : selected);
        if (services_.viewer()) h.showItem(kIdDlgHelp, false);
        const bool mail = services_.mailAvailable();
        h.showItem(kIdSendViaMail, mail);
        h.showItem(kIdMailOptions, mail);
        h.setChecked(kIdSendViaMail, false);
        // Needs lines_ and the current row, so it must come after the list is filled and the
        // selection set.
        h.enableItem(kIdSendViaMail, builtinSelected(h));
        h.enableItem(kIdMailOptions, false);
    }

    std::string selectedLine(const DialogHost& h) const {
        const int row = h.currentIndex(kIdTypeList);
        // The test for a negative row comes before the cast: -1, no selection, would otherwise
        // become a huge index. Such rows give an empty line, on which edit() does nothing.
        return row >= 0 && row < static_cast<int>(lines_.size()) ? lines_[static_cast<std::size_t>(row)]
                                                                 : std::string();
    }
    bool builtinSelected(const DialogHost& h) const { return exportTypeOfLine(x_, selectedLine(h)) >= 0; }

    void edit(DialogHost& h) {
        const std::string line = selectedLine(h);
        if (line.empty()) return;
        // Worked out afresh because selecting an export entry disables the mail box without
        // clearing its check mark; the mark alone would leave mailing on for a type that is not
        // built in.
        x_.mailViaMapi = services_.mailAvailable() && builtinSelected(h) && h.isChecked(kIdSendViaMail);
        const bool builtin = builtinSelected(h);
        const int result = runTypeOptions(x_, line, services_);
        // A built-in type's dialog that was closed or cancelled leaves the list open for another
        // choice.
        if (result == kOptionExport) h.endDialog(kEndExportNow);
        // A library that exported closes the list.
        if (!builtin && result == kOptionClose) h.endDialog(kIdCloseList);
    }

    CKzExport& x_;
    ExportDialogServices& services_;
    std::vector<std::string> lines_;
};

}  // namespace

// One shared instance that lives until the program ends, so the reference can serve as a default
// argument.
ExportDialogServices& noExportDialogServices() {
    static ExportDialogServices none;
    return none;
}

std::vector<std::string> exportTypeLines(const CKzExport& x) {
    std::vector<std::string> lines;
    for (const ExportTypeRow& row : x.exportTypes)
        if (isOfferedExportType(row)) lines.push_back(messageText(row.nameId));
    return lines;
}

// Uses the same filter as exportTypeLines, so each line made there finds a type again. With two
// offered types of one name, the earlier row of the table wins.
int exportTypeOfLine(const CKzExport& x, const std::string& line) {
    for (const ExportTypeRow& row : x.exportTypes)
        if (isOfferedExportType(row) && messageText(row.nameId) == line) return row.type;
    return -1;
}

int runTypeOptions(CKzExport& x, const std::string& line, ExportDialogServices& services) {
    const int type = exportTypeOfLine(x, line);
    if (type < 0) {
        const int entryType = services.exportEntryType(line);
        // An unknown line is turned down before exportType is touched, so the report keeps its
        // type.
        if (entryType < kFirstExportEntryType) return kOptionCancel;
        x.exportType = static_cast<std::uint8_t>(entryType);
        // The entry's index is its type less the first entry type: with entries starting at 100,
        // type 103 runs entry 3.
        return services.runExportEntry(entryType - kFirstExportEntryType) ? kOptionClose : kOptionCancel;
    }
    x.exportType = static_cast<std::uint8_t>(type);
    switch (type) {
    case 0: {
        // Ignore margins is stored when clicked; it counts only for an
        // export that runs.
        const std::int32_t kept = x.textIgnoreMargins;
        const int result = runOptionDialog(x, type, services.colouredBands());
        if (result != kOptionExport) x.textIgnoreMargins = kept;
        return result;
    }
    case 8: return services.runHtmlSheet(x);
    case 9: return services.runViewerSheet(x);
    default: return runOptionDialog(x, type, services.colouredBands());
    }
}

DialogProc exportTypeProcedure(CKzExport& x, ExportDialogServices& services) {
    // Copies of the returned procedure share this one object and its lines_, which lives as long
    // as the last copy. It refers to x and services, so both must outlive it.
    auto p = std::make_shared<TypeProcedure>(x, services);
    return [p](DialogHost& h, DialogEvent e, int id, std::intptr_t v) { return p->handle(h, e, id, v); };
}

bool runExportTypeDialog(CKzExport& x, ExportDialogServices& services) {
    // Only the export ending counts as true; Close ends with kIdCloseList and gives false.
    return runDialog("DEXPDLG", exportTypeProcedure(x, services)) == kEndExportNow;
}

}  // namespace kz::exportdlg
