#pragma once
// The report document: the band-line, group and sort tables, the layout
// objects and the report's settings, with the File commands that open and
// save reports.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/export_settings_store.h"
#include "document/chart_record_codec.h"
#include "document/embedded_item_record.h"
#include "document/file_locator.h"
#include "document/library_chooser.h"
#include "document/old_report_fonts.h"
#include "document/function_libraries.h"
#include "document/outcome.h"
#include "document/report_data.h"
#include "platform/dialogs/dialog_runner.h"
#include "platform/drivers/driver_module.h"
#include "document/work_blocks.h"
#include "model/model_host.h"
#include "platform/storage/compound_file.h"
#include "services/intl_settings.h"
#include "services/library_engine.h"
#include "services/versioned_library.h"

namespace kz {
class CKzComposite;
class CKzExport;  // the export settings (export/)
class CKzRepIO;
class DataDictionaryUpkeep;
class DocFieldDeletion;  // document/doc_field_deletion.h
namespace expr {
class ModelEvalServices;
}
}  // namespace kz

namespace kz::doc {

class ScriptHost;
struct ScriptResult;

// Band codes.
enum BandCode : std::uint8_t {
    kBandTitle = 5,
    kBandPageHeader = 10,
    kBandGroupHeader1 = 20,  // 20 to 27
    kBandRecord = 60,
    kBandGroupFooter1 = 70,  // 70 to 77
    kBandSummary = 110,
    kBandPageFooter = 120,
    kBandFree = 255,
};

// One entry of the band-line table.
struct BandLine {
    std::uint8_t band = kBandFree;
    std::int32_t conditionField = -1;
    std::uint8_t flags = 0;  // 0x04 selected in the band view
    std::uint8_t printWhen = 0;
    std::uint8_t spare = 0;
    std::uint8_t heightUnit = 0;  // 0 automatic
    std::int32_t fixedHeight = 0;
    std::int32_t height = 0;  // screen pixels
    std::int32_t baseline = 0;
    std::int32_t bottom = 0;
    std::optional<std::uint8_t> scanTable;
};

inline constexpr int kBandLineEntries = 257;
inline constexpr int kMaxBandLinesInUse = 256;

// One level of the group table.
struct GroupLevel {
    std::int32_t field = -1;
    std::uint8_t flags1 = 0;  // 0x10 header page-level, 0x08 footer page-level
    std::uint8_t flags2 = 0;
};

// An embedded object of the report: its sub-storage kept whole, and the
// report-object record kept in it (a storage without one is carried through
// but not on the layout).
struct EmbeddedObject {
    kz::storage::Element storage;
    std::optional<EmbeddedItemRecord> record;
};

// What a new report starts with: the margins in the report's unit, the
// pitch ([Defaults] TopM, BotM, LeftM, RightM, RulPit) and the paper
// (page measures in tenths of a millimetre).
struct NewReportDefaults {
    std::int32_t topMargin = 50, bottomMargin = 50, leftMargin = 50, rightMargin = 50;
    std::int32_t pageLength = 2794, pageWidth = 2159;
    int pitch = 10;
    // What logical values print as ([Defaults] LogT and LogF).
    std::string trueText = "T", falseText = "F";
};

// The kinds of new report (NewReport).
enum class NewReportMode {
    Instant = 2,      // a record line of the master table's fields (a failure goes on as Blank)
    Blank = 3,        // no fields placed; the system fields defined
    FromScript = 10,  // built from the text report definition in the script slot
};

// What a report library is opened for (OpenReportLibrary).
enum class LibraryUse { Read, Save, Change };

// File kinds by name.
bool isReportLibraryName(std::string_view path);
bool isTemplateLibraryName(std::string_view path);
bool isTemplateLibraryPath(std::string_view path);
bool isDbfFileName(std::string_view path);
bool isTextFileName(std::string_view path);
bool isReportSetName(std::string_view path);
bool isCompoundFile(const std::filesystem::path& path);

// Checks of a field entry before it is used as a band-line condition, a
// sort field or a group field.
bool isConditionFieldAllowed(const kz::CKzComposite& model, int fieldIndex);
bool isSortFieldAllowed(const kz::CKzComposite& model, int fieldIndex);
bool isGroupFieldAllowed(const kz::CKzComposite& model, int fieldIndex);
// A numeric field of a table: not a total, not gone, not calculated.
bool isPlainNumericField(const kz::CKzComposite& model, int fieldIndex);

// The master alias made unique against a related table's alias: fewer than
// 8 characters get "_"; else the letters A to Z try positions 7 down to 1.
std::string makeMasterAliasUnique(std::string_view alias);

// Shortens a path for a status line or title (C:\A\B\FILE.TXT -> C:\A\...\FILE.TXT).
std::string abbreviatePath(std::string_view path, std::size_t bufferSize = 261);

}  // namespace kz::doc

namespace kz {

// CKzDoc: the report document, the one of a designer or viewer process. It
// owns the record model, the report reader and writer (CKzRepIO), the export
// settings, the band-line table, the group and sort tables, the layout
// objects and the report-library engine. Opening or making a report never
// creates a new document; the same object is emptied and refilled. It is
// its record model's host once connected (app/record_model_setup.h).
class CKzDoc : public ModelHost {
public:
    CKzDoc();
    ~CKzDoc() override;
    CKzDoc(const CKzDoc&) = delete;
    CKzDoc& operator=(const CKzDoc&) = delete;

    // ---- what the document owns -------------------------------------
    // The record model: the report's tables and field entries.
    CKzComposite* RecordModel() const { return recordModel_; }
    // The application's set-up step hands the record model over; the
    // document frees it with the deleter when it ends.
    void SetRecordModel(CKzComposite* model, std::function<void(CKzComposite*)> deleter);
    // The record model opened its master table: path slot 0 takes it.
    void setMasterTablePath(const std::string& path) override;
    std::string masterTablePath() const override { return content.masterPath; }
    bool quietDataOpen() const override { return quietData; }
    // The group and sort order as the record model reads them, and the
    // groups' break bits cleared.
    ReportOrder reportOrder() const override;
    void clearGroupBreaks() override;
    // The report reader and writer, with the summary properties.
    CKzRepIO* RepIO() const { return repIO_.get(); }
    // The export settings, handed over (and freed) like the record model.
    CKzExport* Export() const { return export_; }
    void SetExport(CKzExport* exportSettings, std::function<void(CKzExport*)> deleter);
    // Where the report's export settings are reset, read and stored (the
    // export settings object, once handed over).
    void SetExportSettingsStore(ExportSettingsStore& store);
    ExportSettingsStore& ExportStore() const { return *exportStore_; }

    // The report's settings words and its path slots.
    doc::ReportSettings& Settings() { return settings; }
    // The report-library engine: its block cache and last error serve every
    // library the program opens (report libraries, function libraries).
    LibraryEngine& Library() { return library_; }
    doc::ReportPaths& Paths() { return paths; }

    // ---- messages and dialogs ---------------------------------------
    // The program's message box (types 0 to 8); beeps first and answers
    // the button's id.
    int MessageDialog(int type, std::string_view text);
    // The message box with a string-table text.
    int MessageDialogId(int type, unsigned textId);
    // Runs a dialog by template name through the user interface's dialog
    // runner: the dialog's result, -1 when it cannot be shown.
    int DoDialogParam(std::string_view templateName, const DialogProc& proc, std::intptr_t initValue);
    int DoDialog(std::string_view templateName, const DialogProc& proc) { return DoDialogParam(templateName, proc, 0); }

    // ---- band-line table ----------------------------------------------
    // Sets lastBandLine to the last line in use (the line before the first
    // free one).
    void UpdateLastBandLine();
    // Clears a line's condition, flags, fixed height and scan table; its
    // band stays.
    void ResetBandLine(int index);
    // Makes lines up to index part of the table (free lines before it take
    // the last line's band): true when a line was added.
    bool EnsureBandLine(std::uint8_t band, int index);
    // The first line of the band (after: the line after its last), or where
    // it would go; false when there is no room.
    bool FindBandLinePos(std::uint8_t band, int* index, bool after) const;
    // Moves entries index..last down one place; the caller renumbers the
    // objects through the hook below and fills the new entry.
    void InsertBandLine(int index);
    // Whether a line in use prints on the condition of field entry id.
    bool BandLinesUseField(std::int32_t id) const;
    // Page header and footer, and group bands printed at page level.
    bool IsPageLevelBand(std::uint8_t band) const;
    // Empties the layout: every line free, groups, sorts and layout objects
    // gone; the report counts as modified.
    void ResetReportLayout();
    // Whether the band-line conditions, sort fields and group fields may
    // still be used (asked before a field entry is redefined).
    bool ConditionFieldsValid() const;
    bool SortGroupFieldsValid() const;
    // Called by InsertBandLine with the inserted index so that the layout
    // moves objects on lines >= index down one line.
    std::function<void(int index, int lastLine)> onBandLineInserted;

    // ---- report identifier, title -----------------------------------
    // A new report identifier: ten random letters and digits.
    void MakeReportId();
    // The report identifier; empty until one is made.
    std::string_view ReportId() const { return std::string_view(reportId.data(), reportId[0] ? reportId.size() : 0); }

    // ---- page layout (measures) ----------------------------------------
    // Sets lineColumns to the characters across the page between the
    // margins: answers the margins' width in characters.
    int UpdateLineColumns();
    // Works out the margins, record height and width in the layout's units
    // from the page settings (the results below), and lineColumns; then the
    // widths of fields fixed in the report's unit.
    void UpdatePageLayout();
    // The measures part of UpdatePageLayout alone (a report just read: its
    // fields are not in the record model yet).
    void UpdatePageMeasures();
    // A change of measuring system (1 inches, else centimetres): the page
    // settings, the default margins, pictures' sizes and band lines' fixed
    // heights are converted to the new unit; nothing happens when it is the
    // same.
    void ChangeMeasuringSystem(std::uint8_t system);
    // After a load: the report's measures in the program's measuring system.
    void TakeProgramMeasuringSystem();
    // A character or memo field's width: in characters (keepFree), or also
    // measured in the report's unit with that unit's bit set. Other types
    // are left alone. The data engine calls it when a table opens.
    void setCharFieldWidth(FieldEntry& entry, int chars, bool reportUnit) override;
    // The report's pitch, 10 when not set.
    int CharsPerInch() const { return charsPerInch == 0 ? 10 : charsPerInch; }
    // Deletes the file of sorted records and forgets its path.
    void DiscardSortFile();

    // A new report's page settings from newReportDefaults (nothing is kept
    // from the report before): margins, paper, six lines per inch, one copy,
    // record width 3 inches, pitch; then the page layout worked out again.
    void InitReportDefaults();
    // The record model's display width of logical values: the longer of the
    // report's own true and false texts (at most 15 characters each), so
    // fields and results made from now on show them whole.
    void UpdateLogicalTextWidth();
    // Where a field entry's alignment is held (its format word, by type):
    // 0 left, 1 centre, 2 right; the type's own when the word says none
    // (numbers right, the rest left).
    int GetObjectAlignment(int fieldIndex) const;

    // ---- File menu commands -------------------------------------------
    // Save: into the report file it came from; a report from a library or
    // without a file goes on as Save As. Declined when Save As is cancelled.
    Outcome OnSaveReport();
    // Save As: asks with the installed file-save dialog (platform
    // file_dialog.h) for a file until one is chosen that is not a report
    // library; an existing file is replaced only when the user says so.
    // Failed when no dialog can be shown.
    Outcome OnSaveReportAs();
    // SaveReport: saves where the report came from, as the library
    // dialogs do before they list another library: a report file by Save
    // (or Save As with saveAs); a report of a library that can be written
    // into the library under a name the library save dialog asks for
    // (SaveToLibraryDialog); anything else by Save As.
    Outcome SaveReport(bool saveAs);
    // SaveToLibraryDialog: stores the report as an entry of its library
    // (slot 4). With askName the library save dialog asks for the entry's
    // name (and may choose another library): Declined when cancelled; the
    // report then goes by that name and library. A report that holds
    // embedded documents asks first, as they cannot be kept in a library.
    Outcome SaveToLibraryDialog(bool askName);
    // Open: asks with the installed file-open dialog for a report file or
    // a report library (a library opens its only report), after asking to
    // save a changed report. Failed when no dialog can be shown or the open
    // failed (message shown); Declined when the user cancelled.
    Outcome OpenReportDialog();
    // Before the report is closed or replaced: asks to save a changed
    // report. Done: go on (saved, unchanged or not to be saved); Declined:
    // keep it (cancelled, or a run or the preview holds it); Failed: the
    // save failed.
    Outcome SaveModified();

    // ---- new reports -----------------------------------------------------
    // Makes a new report on the master table (empty: none). Asks to save a
    // changed report first (Declined: the user kept it); when the report
    // cannot be made no report is open afterwards (Failed).
    Outcome NewReport(doc::NewReportMode mode, const std::string& masterPath);
    // Reads MasterTable of section Report of a wizard script into slot 0
    // (and the script's path into slot 15): false when the script is
    // missing (message shown) or names no table.
    bool ReadScriptMasterTable(const std::filesystem::path& script, std::string* master);
    // Opens a report library for a report. Format 5 (or 0, the previous
    // format, for reading) is accepted; an error box names the file when it
    // cannot be opened. The library or null.
    LibraryFile* OpenReportLibrary(const std::filesystem::path& path, doc::LibraryUse use, bool* oldFormat);

    // ---- reports: files ---------------------------------------------
    // A new empty report: layout emptied, summary reset, counts as modified.
    void NewEmptyReport();
    // Loads a report file (compound file). Declined: the file is in use and
    // the user did not take a copy; Failed: message shown, no report open.
    Outcome OpenReportFile(const std::filesystem::path& path);
    // Saves to a report file through a temporary file beside it (Failed:
    // message shown; the old file stays whole).
    Outcome SaveReportFile(const std::filesystem::path& path);
    // Loads the entry `name` of a report library (Failed: message shown, no
    // report open).
    Outcome OpenLibraryReport(const std::filesystem::path& library, std::string_view name);
    // The report library a stored path names, found where it moved: the
    // path itself (drive letters, backslashes, shares and case mapped), then
    // its file name in the library folder and in the data directory, then
    // the user through the file locator. Nowhere: the path unchanged, so
    // that the open names it in its message.
    std::string FindLibraryFile(const std::string& stored);
    // Saves the report into a library entry (Failed: message shown; the
    // library keeps its old entry).
    Outcome SaveLibraryReport(const std::filesystem::path& library, std::string_view name);
    // Closes the open report: its file lock released and the report
    // forgotten; full also empties the content and the layout. In the SQL
    // designer the report's data-source connection goes with it.
    void CloseReport(bool full);
    // DropReport: CloseReport that keeps the data-source connection, for a
    // new report made over the one just chosen.
    void DropReport(bool full);
    // ForgetCompoundFile: the report no longer holds the file it was read
    // from open (its shared lock released); its content stays.
    void ForgetCompoundFile();
    // Another program holds the report file open.
    bool IsCompoundFileInUse(const std::filesystem::path& path) const;
    // Makes a "Copy of" file beside an in-use report under a name not yet
    // taken; never overwrites a file. Answers the copy's path, or empty.
    std::filesystem::path MakeInUseCopy(const std::filesystem::path& path);
    // The record model and layout take a loaded report's content (anything
    // but Done fails the open), and fill the content before a save.
    // Without a hook a loaded report goes into the record model
    // (model_load.h) when the document has one.
    std::function<Outcome(CKzDoc&)> onReportLoaded;
    Outcome LoadIntoModel();
    // After a report is read: the tables taken from the content, the text
    // objects' hard blanks made this program's, unknown records reported.
    void AfterContentRead();
    // Before a save: the content made again from the record model (or by
    // the onReportSaving hook).
    void StoreFromModel();
    std::function<void(CKzDoc&)> onReportSaving;

    // ---- field display -------------------------------------------------
    // Puts alignment 0 left, 1 centre, 2 right into a field's format word.
    void SetObjectAlignment(int fieldIndex, int alignment);
    void setObjectAlignment(int fieldIndex, int alignment) override { SetObjectAlignment(fieldIndex, alignment); }

    // ---- the dictionaries -------------------------------------------------
    // The report dictionary's report-wide calculations (a report without a
    // master table), and the data dictionary told of an opened table.
    void reloadReportDictionary() override;
    void updateDataDictionary(int slot, const std::string& keyExpression) override;
    void updateDataDictionaryCalc(const FieldEntry& calc) override;
    // The designers' data-dictionary upkeep (null: none; the viewers never
    // update the data dictionary).
    DataDictionaryUpkeep* dataDictionary = nullptr;
    // A text object on a band line: the new object's index.
    int AddTextObject(std::string_view text, int line, int column, std::uint8_t justification, std::uint8_t alignment,
                      bool plain);

    // ---- system fields and the instant report (instant_report.cpp) ---
    // A calculated field of the program's own (Date_kz ...): the new entry's
    // index, or -1. A negative line leaves it unplaced.
    int AddSystemField(std::string_view name, std::string_view expression, int width, int line, int column,
                       std::uint32_t extraFlags, unsigned commentId);
    // The seven system fields, unplaced (a blank report): false when one
    // could not be made.
    bool AddSystemFields();
    // One record line of every master field that fits across the page, with
    // headings, grand totals and the system fields.
    Outcome BuildInstantReport();
    // A grand total of the field, right-aligned under it on the summary
    // line with a rule above it: false when there was no memory (message shown).
    bool AddGrandTotal(int fieldIndex, int runningIndex);
    // Widths in layout columns, measured by measureTextPixels: of a text,
    // and of a field entry's display (a sample of 9s or Xs).
    int MeasureTextWidth(std::string_view text);
    int MeasureFieldWidth(int fieldIndex);
    // Pixel width of a text in the layout font: installed by the user
    // interface; without it every character takes one column.
    std::function<int(std::string_view)> measureTextPixels;
    // Where the fields of a new or loaded report go on the layout.
    std::vector<doc::FieldPlacement> fieldPlacements;
    // The stored layout of field entries that came from a report file, kept
    // for the next save (by entry).
    std::vector<std::pair<const void*, doc::PlacedEntry>> entryLayouts;
    // The prompt data of parameter fields (third flag word bit 0x10), by entry.
    std::vector<std::pair<const void*, doc::ParameterData>> entryParameters;

    // Builds the report from the text report definition named in the
    // script slot (report_script.h); Failed: messages shown.
    Outcome ReadReportScript(doc::ScriptHost& host, doc::ScriptResult* result);

    // The report content as plain data: what the writer stores and the
    // reader fills. The layout and record model exchange through it.
    doc::ReportContent& Content() { return content; }
    const doc::ReportContent& Content() const { return content; }
    // Copies the band-line, group and sort tables between the document's
    // working tables and the content (before a save / after a load).
    void StoreTablesToContent();
    void LoadTablesFromContent();

    // ---- members (declaration order follows the data model) ----------
    std::array<char, 10> reportId{};
    std::string userId = "ADMIN";     // the user (/U on the command line)
    bool titleLocked = false;         // the title is the library entry's name, not the file's
    std::filesystem::path inUseCopy;  // the "Copy of" file made for an in-use report
    bool reportOpen = false;
    // Counts the reports the document has held: a close, a read or a new
    // report adds one. A command that leaves it as it was (a Cancel at
    // "save changes?" or in the file dialog) kept the same report.
    unsigned reportGeneration = 0;
    bool chartsAvailable = false;  // the charting library is loaded
    bool formatBarShown = true;
    std::uint8_t measuringSystem = 1;  // 1 inches, other centimetres
    // The program's measuring system ([Defaults] DefMeas, else the intl
    // iMeasure): a report saved in the other system is converted to it as
    // it opens. None (tools without settings): a report keeps its own.
    std::optional<std::uint8_t> programMeasuringSystem;
    int fileNewPreference = 0;             // what File New makes ([Preferences] FileNew)
    int scriptMenuActions = 0;             // Menu of the text definition just read: 1 preview, 2 print
    bool runActive = false;                // a report run is going on
    std::string labelStockName;            // the label stock of a label report
    int lastBandLine = 0;                  // the last line of bandLines in use
    std::string reportName;                // the report's file, or its library entry's name
    std::vector<doc::BandLine> bandLines;  // 257 entries
    bool previewOpen = false;
    int selectedObjects = 0;  // layout objects selected in the design view
    bool wizardRunning = false;
    bool templateMode = false;             // the report is a template of a template library
    std::int32_t chosenLibraryEntry = -1;  // the entry chosen in the library dialog
    std::int32_t reportLibraryEntry = 0;   // the start cell of the report's library entry, -1 none
    std::string titleName;                 // the title of the frame's caption
    bool openedFromTemplate = false;
    bool modified = false;
    std::filesystem::path pathName;  // framework path of the open report file
    bool inUseCopySaved = false;     // the user saved into the in-use copy: keep it
    std::string dataDirectory;       // [Defaults] DataDir: where moved tables are looked for
    std::string libraryDirectory;    // [Defaults] LibDir: where Save As starts
    std::string imageDirectory;      // [Defaults] ImgDir: where moved pictures are looked for
    doc::NewReportDefaults newReportDefaults;
    // The program's international settings (the settings file's intl
    // section, else the user's locale): a new report takes them as its
    // formats; a loaded report's own formats replace them while it is open.
    IntlSettings programIntl;
    // The function libraries of the folder, named for the edition: loaded
    // at once and whenever a report is made or opened (RefreshUdfs).
    void SetFunctionFolder(const std::filesystem::path& folder, Edition edition);
    // Loads the user-defined functions again when their library changed;
    // false when it could not be read (its message shown as a warning).
    bool RefreshUdfs();
    doc::FunctionLibraries& Functions() { return *functions_; }
    // The user-function libraries' folder (UDFNAME()), and whether a report
    // library was named on the command line (LIBNAME() names it).
    std::string udfFolder;
    bool libraryInUse = false;
    // The edition whose files the document writes (.KQD reports in the SQL
    // edition).
    Edition edition = Edition::Xbase;
    // /X: fields gone from their tables are dropped without a message.
    bool quietData = false;
    // [Defaults] "Databases" and "Indexes": the table and index filters of
    // the file dialogs in place of the program's own (empty: the program's).
    std::string databasesFilter, indexesFilter;
    // The filter text of a file dialog, by its text id.
    std::string GetFilterText(unsigned id) const;
    // Asks the user for a table, index or text file found nowhere the
    // search looks (the designers' file dialog; nobody in the viewers).
    doc::FileLocator* fileLocator = &doc::noFileLocator();
    // The library dialog of File > Open (none: a library's only report opens).
    doc::LibraryChooser* libraryChooser = &doc::noLibraryChooser();
    // Reads the chart records of a report being read (the charts install it).
    doc::ChartRecordCodec* chartRecords = &doc::noChartRecordCodec();
    // The mapping file and the installed faces the fonts of a report of an
    // older revision are converted with (the programs install it).
    const doc::OldReportFontSource* oldReportFonts = &doc::noOldReportFontSource();
    // The charts' field numbers follow the record model's entries:
    // fieldMap[old] is a field's new position, -1 when it is gone. A chart
    // that lost a field is marked to be edited; answers the message of the
    // first chart newly marked (empty when none was).
    std::string RenumberChartFields(const std::vector<int>& fieldMap);
    // The field numbers the report's charts name.
    std::vector<std::int32_t> ChartFieldNumbers() const;
    // The record model's questions about the charts, for the dependants
    // list: whether a chart on the layout shows a field, and the titles of
    // those that show any of the fields (untitled charts give no line). A
    // chart held for undo or on the clipboard stands nowhere and counts not.
    bool fieldFeedsChart(int fieldIndex) override;
    std::vector<std::string> chartsUsingFields(const std::vector<int>& fieldIndexes) override;
    // The viewers read reports as the designers do, except that unknown
    // record types are not reported and a relation whose link field is gone
    // fails the load instead of asking to be edited.
    bool viewerMode = false;
    // A viewer's run whose selection finds no record still prints the
    // report's title and summary once, with blank fields (its /H turns
    // this off; the designers never do it).
    bool blankReportWithoutRecords = false;

    std::array<doc::GroupLevel, 8> groups{};
    std::array<std::int32_t, 8> sortFields{};
    std::array<std::uint8_t, 8> sortDirections{};
    std::vector<doc::TextObject> textObjects;
    std::vector<doc::BoxObject> boxes;
    std::vector<doc::PictureObject> pictures;
    std::vector<doc::ChartObject> charts;
    std::vector<doc::EmbeddedObject> embedded;
    ModuleHandle outputDriver = nullptr;  // the loaded output driver (the application's handle)
    // The output driver's entry table, checked as a page driver's; the run's
    // page output calls it (run/output/driver_page_output.h).
    std::optional<drivers::DriverModule> pageDriver;

    // Results of UpdatePageLayout.
    int charsPerInch = 10;
    std::int32_t topMargin720 = 0, bottomMargin720 = 0, recordHeight720 = 0;
    std::int32_t recordWidthPixels = 0;
    int lineColumns = 0;
    int screenDpiX = 96;

    doc::ReportSettings settings{};
    doc::ReportPaths paths;
    doc::ReportContent content;

private:
    // The embedded objects of a read report file and their records, sized
    // for this screen; a damaged record fails the read (message shown,
    // report closed).
    bool ReadEmbeddedObjects(const kz::storage::Element& root);
    CKzComposite* recordModel_ = nullptr;
    std::function<void(CKzComposite*)> recordModelDeleter_;
    CKzExport* export_ = nullptr;
    std::function<void(CKzExport*)> exportDeleter_;
    ExportSettingsStore* exportStore_ = &noExportSettingsStore();
    std::unique_ptr<CKzRepIO> repIO_;
    std::shared_ptr<DocFieldDeletion> fieldDeletion_;  // installed in the record model it holds
    // The record model's evaluation services with the document's values;
    // destroyed after the model (the model goes in the destructor's body).
    std::unique_ptr<expr::ModelEvalServices> evalServices_;
    storage::FileLock openLock_;
    LibraryEngine library_;
    std::unique_ptr<doc::FunctionLibraries> functions_ = std::make_unique<doc::FunctionLibraries>(library_);
};

// The active document of the process (the one the start-up created).
CKzDoc* activeDocument();
void setActiveDocument(CKzDoc* doc);

}  // namespace kz
