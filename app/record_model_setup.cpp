/*
 * Carries the user's settings into a record model and its document and connects what they need to
 * run. Several functions only translate settings into the structures of other modules, turning
 * integer switches into booleans and filling in fallbacks. applyEngineSettings() stores such a
 * result in the model, attachDictionaries() creates the dictionaries and hands out plain pointers
 * to them, and connectRecordModel() attaches the table layer of the edition. The caller owns the
 * model, the document and the dictionaries, and must keep them alive while those pointers are in
 * use.
 */
#include "app/record_model_setup.h"

#include <algorithm>
#include <vector>

#include "platform/codepage/codepage.h"
#include "services/doc_settings.h"
#include "document/kz_doc.h"
#include "document/measure.h"
#include "document/sql_builtins.h"
#include "document/sql_calculations.h"
#include "expr/compile/compile.h"
#include "expr/definitions/text_file_reader.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "sql/sql_tables.h"
#include "xbase/xbase_tables.h"

namespace kz {

doc::NewReportDefaults newReportDefaultsFrom(const DefaultSettings& d) {
    doc::NewReportDefaults r;
    r.topMargin = d.topM;
    r.bottomMargin = d.botM;
    r.leftMargin = d.leftM;
    r.rightMargin = d.rightM;
    // A pitch of zero or less is replaced by 10, so a new report starts with a positive pitch.
    r.pitch = d.rulPit > 0 ? d.rulPit : 10;
    r.trueText = d.logT;
    r.falseText = d.logF;
    // The system's paper numbers of the four standard pages.
    const int code = d.pgLM == 5 ? 4 : d.pgLM == 7 ? 5 : d.pgLM == 9 ? 6 : 3;
    // pgLM values 5, 7 and 9 select codes 4, 5 and 6; other values fall back to code 3, so a page
    // size is always looked up.
    const doc::PageSize page = doc::pageSizeTenthsMm(code, false);
    r.pageLength = page.height;
    r.pageWidth = page.width;
    return r;
}

EngineSettings engineSettingsFrom(const DocSettings& s) {
    const DefaultSettings& d = s.defaults;
    EngineSettings e;
    e.charFldWidthSize = d.charFldWidthSize;
    e.indExt = d.indExt;
    e.ignoreU = d.ignoreU != 0;
    e.allowW = d.allowW != 0;
    e.floatCompTolerance = d.floatCompCount;
    e.dictionary = d.dictionary != 0;
    e.softenDbFields = d.softenDBFields != 0;
    e.longCharLimit = d.longCharLimit;
    e.longCharWrap = d.longCharWrap != 0;
    e.memoLimit = d.memoLimit;
    e.memoWrap = d.memoWrap != 0;
    e.blankThruDbFieldsOnly = d.blankThruDBFieldsOnly != 0;
    // The number of handles really granted wins over the configured one, which counts only when no
    // grant is recorded.
    e.kzdHandles = s.fileHandlesGranted > 0 ? s.fileHandlesGranted : d.handles;
    e.sortPoolSize = d.sortPoolSize;
    e.memoEd = s.ui.memoEd != 0;
    e.bandClr1 = s.ui.bandClr1;
    // The display width of logical values: the longer of the two texts.
    e.logicalDisplayWidth = static_cast<int>(std::max<std::size_t>({1, d.logT.size(), d.logF.size()}));
    return e;
}

void applyEngineSettings(CKzComposite& model, const DocSettings& s) {
    // This must come first: the open-file limit below may be computed from the settings stored
    // here.
    model.settings = engineSettingsFrom(s);
    // The granted handles less 16; a grant of fewer than 24 ended start-up.
    model.engine.maxOpenFiles = s.openFileLimit > 0 ? s.openFileLimit : model.settings.openFileLimit();
    // The same count also went into model.settings as floatCompTolerance, so a change to one has
    // to reach the other.
    model.compare.floatTolerance = s.defaults.floatCompCount;
    // One OEM code page for every reader of DOS text (tables, indexes, the
    // sort-order file); a page not supported is the ANSI page's own.
    model.compare.oemCodePage = codepage::resolveOemCodePage(s.defaults.oemCodePage);
    // Only a count from -30 to -10 sets the relative tolerance; otherwise
    // it keeps its value from the model's construction.
    if (s.defaults.floatCompCount >= -30 && s.defaults.floatCompCount <= -10)
        model.compare.floatRelTolerance = s.defaults.floatCompRelative;
}

ReportDictionarySettings reportDictionarySettingsFrom(const DocSettings& s, const std::string& userName, bool viewer) {
    ReportDictionarySettings r;
    r.enabled = s.defaults.dictionary != 0;
    r.viewer = viewer;
    // An empty name becomes "ADMIN"; attachDictionaries() reads the name back from this result, so
    // both dictionaries see the same user.
    r.userName = userName.empty() ? std::string("ADMIN") : userName;
    // Without program paths the folder, table and index keep the defaults of their structure, and
    // the ini file is not consulted.
    if (s.programPaths) {
        const ProgramPaths& pp = *s.programPaths;
        r.folder = std::string(pp.get(kProgDictFolder));
        // The ini entry takes precedence; the program path is only the default handed to the
        // lookup.
        r.fieldTable = s.ini().getString("Data Dictionary", "DataDict", std::string(pp.get(kProgDictTable)), 261);
        r.fieldIndex = s.ini().getString("Data Dictionary", "DataDictIndex", std::string(pp.get(kProgDictIndex)), 261);
    }
    return r;
}

TandemBuildOptions tandemOptionsFrom(const DocSettings& s) {
    TandemBuildOptions tandem;
    tandem.fastBuilder = s.defaults.tandemBuilder;
    tandem.fastBuilderTimeout = std::chrono::seconds(s.defaults.tandemBuilderTimeout);
    return tandem;
}

void attachDictionaries(CKzDoc& doc, CKzComposite& model, const DocSettings& s, const std::string& userName,
                        bool viewer, ModelDictionaries& out) {
    // The report dictionary is built first because the data dictionary takes its user name from
    // it. Replacing it destroys an earlier one, so the model's pointer is renewed straight away.
    out.report = std::make_unique<ReportDictionary>(reportDictionarySettingsFrom(s, userName, viewer));
    model.dictionary = out.report.get();
    // The document's pointer is cleared before its target is destroyed, so it never refers to a
    // deleted object.
    doc.dataDictionary = nullptr;
    out.data.reset();
    // A viewer gets the report dictionary only, and doc.dataDictionary stays null, so code that
    // uses that pointer has to test it.
    if (viewer) return;
    DataDictionarySettings d;
    // Two switches are passed on separately: dictionaryCommands enables this object, while the
    // dictionary option that enabled the report dictionary is only reported to it.
    d.enabled = s.defaults.dictionaryCommands != 0;
    d.dictionaryOption = s.defaults.dictionary != 0;
    if (s.programPaths) d.folder = std::string(s.programPaths->get(kProgDictFolder));
    d.userName = out.report->settings().userName;
    out.data = std::make_unique<DataDictionaryUpkeep>(model, std::move(d));
    doc.dataDictionary = out.data.get();
}

void connectRecordModel(CKzDoc& doc, CKzComposite& model, Edition edition) {
    if (edition == Edition::Sql) {
        // Attaching returns the model's SQL tables, whose session receives the settings read from
        // the ini file before the rest of the edition is installed.
        sql::SqlTables::attach(model).session().settings = sql::readSqlSettings("kqd.ini");
        doc::installSqlBuiltins();
        doc::installSqlDefinitionChecks(model);
        // Names qualified with a point, and the edition's own functions.
        expr::setCompilerEdition(model, Edition::Sql);
    } else {
        XbaseTables::attach(model);
    }
    // Both editions share the text file reader and the host link. The host is a plain pointer, so
    // the document must outlive the model's use of it.
    expr::useModelTextFileReader(model);
    model.host = &doc;
}

}  // namespace kz
