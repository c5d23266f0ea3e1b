/*
 * Carries out the designer's commands for sort order, text files and program settings, and copies
 * view options between the settings and the design view. A command is matched by handles, judged
 * by canAct and run by act, which opens a dialog. The settings dialogs end in the application's
 * shared settings; from there an accepted choice is passed on to the document, its model or the
 * view. Default and file settings are then written to the settings file here.
 */
#include "app/settings_commands.h"

#include <algorithm>
#include <filesystem>

#include "app/design_fonts.h"
#include "app/kz_app.h"
#include "app/main_frame.h"
#include "design/view/design_view.h"
#include "app/record_model_setup.h"
#include "app/status_prompt.h"
#include "dialogs/settings/default_settings_dialog.h"
#include "dialogs/settings/preferences_dialog.h"
#include "dialogs/data/sort_order_dialog.h"
#include "dialogs/data/text_file.h"
#include "dialogs/data/text_file_dialog.h"
#include "dialogs/settings/file_settings_dialog.h"
#include "dialogs/settings/settings_strings.h"
#include "document/kz_doc.h"
#include "document/template_reports.h"
#include "model/composite.h"
#include "platform/dialogs/message_helpers.h"
#include "platform/strings/string_table.h"
#include "platform/ui/text.h"
#include "services/settings_file.h"

namespace kz {

namespace {

fields::FieldListSettings listSettings(const UiSettings& ui) {
    fields::FieldListSettings s;
    // Clamped before the cast, so a setting of 7 becomes 2 and a negative one 0.
    s.lineText = fields::LineText(std::clamp(ui.fieldLists, 0, 2));
    s.sortNames = ui.sortFieldNames != 0;
    return s;
}

}  // namespace

void showViewPreferences(design::DesignView& view, const UiSettings& ui) {
    // A preference that is on still hides the bar while the contents fit; one that is off hides it
    // even when they do not.
    view.setHorizontalScrollBarPolicy(ui.scrBarHz ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(ui.scrBarVt ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    view.setColouredBands(ui.bandClr != 0);
}

void showSavedViewOptions(design::DesignView& view, const UiSettings& ui) {
    design::ViewOptions& options = view.commands().options;
    options.grid = ui.shGrd != 0;
    options.fieldNames = ui.fieldNames != 0;
    options.horizontalRuler = ui.shHzRul != 0;
    options.verticalRuler = ui.shVtRul != 0;
}

// The reverse of showSavedViewOptions for the same four options, so an option added to one belongs
// in the other as well. Only the settings in memory change here.
void keepViewOptions(design::DesignView& view, UiSettings& ui) {
    const design::ViewOptions& options = view.commands().options;
    ui.shGrd = options.grid ? 1 : 0;
    ui.fieldNames = options.fieldNames ? 1 : 0;
    ui.shHzRul = options.horizontalRuler ? 1 : 0;
    ui.shVtRul = options.verticalRuler ? 1 : 0;
}

bool SettingsCommands::handles(int id) const {
    return id == kCmdSortOrder || id == kCmdFileSettings || id == kCmdPreferences || id == kCmdDefaultSettings ||
           id == kCmdTextFile;
}

bool SettingsCommands::canAct(int id) const {
    const CKzDoc* doc = app_.document();
    if (!doc || doc->runActive || doc->previewOpen) return false;
    // The three settings commands need just a document that is neither running nor previewing;
    // sort order and text file also need an open report with a record model.
    if (id == kCmdFileSettings || id == kCmdPreferences || id == kCmdDefaultSettings) return true;
    return (id == kCmdSortOrder || id == kCmdTextFile) && doc->reportOpen && doc->RecordModel();
}

void SettingsCommands::act(int id) {
    CKzDoc* doc = app_.document();
    // canAct is asked again, so a command sent while it is unavailable has no effect, and the
    // branches below can rely on its conditions.
    if (!doc || !canAct(id)) return;
    if (id == kCmdSortOrder) {
        data::SortDialogOptions options;
        options.coloredGroups = app_.settings().ui.bandClr1 != 0;
        data::runSortOrderDialog(&frame_, *doc, listSettings(app_.settings().ui), fieldPrompt(*doc), options);
    }
    if (id == kCmdFileSettings) fileSettings(*doc);
    if (id == kCmdPreferences) preferences();
    if (id == kCmdDefaultSettings) defaultSettings(*doc);
    if (id == kCmdTextFile) textFile(*doc);
}

data::FieldPromptSink SettingsCommands::fieldPrompt(CKzDoc& doc) const {
    // The sink holds this object and the document by reference and must not outlive either. The
    // model is fetched anew at each call; without one the status text is cleared.
    return [this, &doc](int field) {
        CKzComposite* model = doc.RecordModel();
        frame_.SetStatusText(ui::toQt(model ? fieldListPrompt(doc, *model, field, app_.settings().ui) : std::string()));
    };
}

void SettingsCommands::textFile(CKzDoc& doc) {
    CKzComposite* model = doc.RecordModel();
    if (!model) return;
    data::TextFileModel chosen(doc, *model, app_.settings().defaults.memExt);
    if (!data::runTextFileDialog(&frame_, chosen, doc)) return;
    // The layout and the lists show the fields the change made or removed.
    model->SortObjectsByPosition(true);
    // The rebuild follows the sort, so the session takes the objects in their new order.
    if (design::DesignView* view = frame_.DesignView()) view->session().rebuild();
}

void SettingsCommands::defaultSettings(CKzDoc& doc) {
    DocSettings& s = app_.settings();
    layout::PaperList papers;
    papers.FillPaperSizeList();
    settings::DefaultSettingsModel model(s.defaults, papers, doc.measuringSystem != 1);
    // The dialog changes s.defaults through the model, so the old face and size are copied first;
    // without them a change could not be noticed below.
    const std::string face = s.defaults.faceName;
    const int points = s.defaults.pts;
    if (!settings::runDefaultSettingsDialog(&frame_, model, doc.content.fontFaces, !app_.kind.sql())) return;
    // A new default face or size that the font table has: the fonts are
    // built again and every object measured in them.
    if ((face != s.defaults.faceName || points != s.defaults.pts) && fonts) {
        fonts->RebuildFonts(doc, false);
        // The face is looked up after the rebuild, in the new table; a face it lacks skips the
        // measuring.
        if (doc.reportOpen && fonts->table().FindFontFace(s.defaults.faceName) >= 0) fonts->RecalcObjectWidths(doc);
    }
    doc.newReportDefaults = newReportDefaultsFrom(s.defaults);
    // The texts of logical values are the open report's too.
    if (doc.reportOpen && (doc.content.trueText != s.defaults.logT || doc.content.falseText != s.defaults.logF)) {
        // Both texts are in place before the width is updated, so that it fits the new ones. Only
        // a real difference gets here, so accepting the dialog unchanged does not mark the report
        // modified for this reason.
        doc.content.trueText = s.defaults.logT;
        doc.content.falseText = s.defaults.logF;
        doc.UpdateLogicalTextWidth();
        doc.modified = true;
    }
    doc.UpdatePageLayout();
    // A failed write is only reported: the new defaults are already in force and stay so for this
    // run.
    if (!settings::SaveDefaultSettings(SettingsFile(app_.libraryManager().settingsFile()), s.defaults,
                                       !app_.kind.sql()))
        errorBox(stringTableString(settings::kStrSettingsWriteFailed));
    if (design::DesignView* view = frame_.DesignView()) view->session().rebuild();
}

void SettingsCommands::preferences() {
    UiSettings& ui = app_.settings().ui;
    // The dialog edits a copy, so cancelling it leaves the shared settings as they were.
    settings::Preferences chosen = settings::preferencesOf(ui);
    const SettingsFile ini(app_.libraryManager().settingsFile());
    if (!settings::runPreferencesDialog(&frame_, chosen, ini, !app_.kind.sql())) return;
    // Stored first, because the memo editor flag and the view's bars and colours below are read
    // from ui, not from the copy.
    settings::storePreferences(chosen, ui);
    if (CKzDoc* doc = app_.document()) {
        doc->fileNewPreference = chosen.fileNew;
        // The memo editor chosen decides how the memos read from now on
        // end their lines, not only after the next start.
        if (CKzComposite* model = doc->RecordModel()) model->settings.memoEd = ui.memoEd != 0;
    }
    if (design::DesignView* view = frame_.DesignView()) {
        showViewPreferences(*view, ui);
        // The new band colours show only once the viewport is painted again.
        view->viewport()->update();
    }
}

void SettingsCommands::fileSettings(CKzDoc& doc) {
    DefaultSettings& defaults = app_.settings().defaults;
    settings::FileSettings chosen = settings::fileSettingsOf(defaults);
    settings::BrowseStarts starts;
    // A report at /data/sales/q1 makes the browse start in /data/sales; an empty report path gives
    // an empty folder.
    starts.reportFolder = std::filesystem::path(std::string(doc.Paths().get(kPathReportFile))).parent_path().string();
    const auto isDirectory = [](const std::string& folder) {
        // With an error code, a folder that is missing or cannot be examined answers false instead
        // of throwing.
        std::error_code ec;
        return std::filesystem::is_directory(folder, ec);
    };
    if (!settings::runFileSettingsDialog(&frame_, chosen, starts, isDirectory, app_.kind.sql())) return;
    // This has to come before the dictionary settings are worked out below, since those are read
    // from the shared settings and would otherwise reflect the old folders.
    settings::storeFileSettings(chosen, defaults);
    doc.dataDirectory = chosen.dataDir;
    doc.libraryDirectory = chosen.libDir;
    doc::setTemplateFolder(chosen.templateDir);
    doc.imageDirectory = chosen.imgDir;
    // A settings file that cannot be written is told: the choice lasts
    // only while the program runs.
    // The dictionary files written are those in use: a table named in the
    // settings file stays named.
    const ReportDictionarySettings dictionary = reportDictionarySettingsFrom(app_.settings(), {}, app_.kind.viewer());
    if (!settings::SaveFileSettings(SettingsFile(app_.libraryManager().settingsFile()), chosen,
                                    {dictionary.fieldTable, dictionary.fieldIndex}, app_.kind.sql()))
        errorBox(stringTableString(settings::kStrSettingsWriteFailed));
}

}  // namespace kz
