/*
 * Adapts the viewer's settings and the report's export entries to the callbacks of the shared
 * export type dialog. The entry point first merges the settings' entries, then lends both objects
 * to a services object that lives only for the dialog call. List, type lookup and run all work on
 * that one entries object.
 */
#include "app/viewer_export_dialogs.h"

#include <QApplication>

#include "app/designer_export.h"
#include "dialogs/export/export_type_dialog.h"
#include "dialogs/export/html_sheet.h"
#include "dialogs/export/html_sheet_dialog.h"
#include "document/export_entries.h"
#include "export/export_library.h"

namespace kz {

namespace {

class ViewerExportDialogs : public exportdlg::ExportDialogServices {
public:
    ViewerExportDialogs(const DocSettings& settings, doc::ExportEntries& entries)
        : settings_(settings), entries_(entries) {}
    bool viewer() const override { return true; }
    bool colouredBands() const override { return settings_.ui.bandClr != 0; }
    int runHtmlSheet(CKzExport& x) override {
        const DefaultSettings& d = settings_.defaults;
        return exportdlg::runHtmlExportSheet(QApplication::activeWindow(), x,
                                             {d.libDir, d.imgDir, d.dataDir, d.imgExt});
    }
    std::vector<std::string> exportEntryLines() override {
        std::vector<std::string> lines;
        // Empty slots are skipped, so with slot 0 empty, slot 1 becomes row 0: a row number is not
        // necessarily an entry index.
        for (int i = 0; i < expr::kExportEntryCount; ++i)
            if (const doc::LiveExportEntry* e = entries_.GetExportEntry(i))
                lines.push_back(e->name + "\t" + e->library);
        return lines;
    }
    int exportEntryType(const std::string& line) override { return entries_.FindExportEntryType(line); }
    bool runExportEntry(int index) override {
        const doc::LiveExportEntry* e = entries_.GetExportEntry(index);
        if (!e) return false;
        // Copies, so the strings passed on stay valid even if the call changes the entry.
        const std::string library = e->library;
        const std::string name = e->name;
        // WasExportRun is asked only after the interactive call succeeds; both must be true.
        return RunInteractiveExport(entries_, index, library, name, QApplication::activeWindow()) &&
               entries_.WasExportRun();
    }

private:
    const DocSettings& settings_;
    doc::ExportEntries& entries_;
};

}  // namespace

bool runViewerExportDialog(CKzExport& x, const DocSettings& settings, doc::ExportEntries& entries) {
    // Must precede the dialog, whose list is read from entries alone.
    addSettingsExportEntries(entries, settings);
    ViewerExportDialogs services(settings, entries);
    return exportdlg::runExportTypeDialog(x, services);
}

}  // namespace kz
