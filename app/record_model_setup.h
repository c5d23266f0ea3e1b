#pragma once
// The record model of the one document: made with the document at start-up
// and given the settings the data engine reads, once the settings file has
// been read.
#include <memory>
#include <string>

#include "expr/definitions/report_dictionary.h"
#include "model/data_dictionary.h"
#include "model/engine_settings.h"
#include "services/edition.h"
#include "xbase/tandem_build.h"

namespace kz {

class CKzDoc;
class CKzComposite;
class DocSettings;
struct DefaultSettings;
namespace doc {
struct NewReportDefaults;
}

// The data engine's settings from the keys read at start-up ([Defaults],
// [Database], [Special] and [Preferences]); the file handles are those the
// system granted.
EngineSettings engineSettingsFrom(const DocSettings& settings);

// Puts the settings into the record model: its settings struct, the number
// of files it may keep open (the granted handles less 16), the number
// comparison tolerances and the OEM code page of tables' text.
void applyEngineSettings(CKzComposite& model, const DocSettings& settings);

// What a new report starts with, from [Defaults]: margins, pitch and the
// paper of PgLM (letter, legal, executive or A4; any other paper is letter).
doc::NewReportDefaults newReportDefaultsFrom(const DefaultSettings& defaults);

// Connects the record model to its document and to its tables: the
// model reads them with the xBase data engine, or in the SQL edition
// through the SQL layer on its data sources; the master table's path goes
// into the document's path slot 0 when the table is opened.
void connectRecordModel(CKzDoc& doc, CKzComposite& model, Edition edition = Edition::Xbase);

// The dictionaries of a program run: the report dictionary every table
// open reads (its error shown once a run), and the designers' upkeep of
// the data dictionary (none in the viewers).
struct ModelDictionaries {
    std::unique_ptr<ReportDictionary> report;
    std::unique_ptr<DataDictionaryUpkeep> data;
};
// The report dictionary's settings: [Defaults] Dictionary, the dictionary
// folder, the field dictionary's table and index ([Data Dictionary]
// DataDict and DataDictIndex, else the folder's dictfld.dbf and .cdx).
ReportDictionarySettings reportDictionarySettingsFrom(const DocSettings& settings, const std::string& userName,
                                                      bool viewer);
// The Tandem builds' settings: [Special] TandemBuilder and its time-out.
TandemBuildOptions tandemOptionsFrom(const DocSettings& settings);
// Makes them and attaches them to the model and the document.
void attachDictionaries(CKzDoc& doc, CKzComposite& model, const DocSettings& settings, const std::string& userName,
                        bool viewer, ModelDictionaries& out);

}  // namespace kz
