#pragma once
// The report dictionary applied to a table just opened: each field's
// description, hide marks, security level and display attributes from the
// field dictionary, the fields it hides taken out of the field list, and
// its ready-made calculations (the table's own and the report-wide ones)
// added; and the alias the table-alias table gives a table file. The
// dictionary's tables are open only during one call; what a call read of a
// table is kept while the files are unchanged.
#include <optional>
#include <string>

#include "model/data_services.h"
#include "expr/definitions/report_dictionary_cache.h"
#include "model/dictionary_table.h"

namespace kz {

class CKzComposite;
class IndexEngine;
struct IndexHandle;
struct FieldEntry;

struct ReportDictionarySettings {
    bool enabled = true;             // [Defaults] Dictionary: off, nothing is read
    std::string folder;              // holds dicttabl.dbf and dicttabl.cdx (ends with a separator)
    std::string fieldTable;          // the field dictionary table
    std::string fieldIndex;          // its index, tags "dictfld" and "dictcalc" (empty: not read)
    std::string userName = "ADMIN";  // the OWNER part of every key
    // The viewers take descriptions, hide marks and security levels but no
    // display attributes, and show no dictionary error (they note it).
    bool viewer = false;
    bool ansiData = false;  // the dictionary's texts are ANSI already (else OEM)
};

class ReportDictionary final : public ReportDictionaryService {
public:
    explicit ReportDictionary(ReportDictionarySettings settings);

    // CKzDictionary::LookupTableAlias: the TABL_ALIAS of the table file for
    // the user, up to its first blank; nothing on any failure (no message).
    std::optional<std::string> lookupTableAlias(const std::string& fileName) const override;
    // CKzDictionary::LoadTableDictionary for the table just opened into the
    // slot; a related table (slot above 0) loads its own calculations only.
    int loadTableDictionary(CKzComposite& model, FieldEntry*& firstNewField, const std::string& alias,
                            int slotIndex) override;
    // CKzDictionary::Reload: the report-wide calculations alone.
    void reload(CKzComposite& model) override;
    // The viewers: whether this run reads the dictionary (off until said).
    void enableForRun(bool on) override { runEnabled_ = on; }

    // Whether a dictionary error occurred in this program run.
    bool errorOccurred() const { return errorOccurred_; }
    // Whether the dictionary is read at all (the setting; in the viewers,
    // also the run).
    bool reading() const { return settings_.enabled && (!settings_.viewer || runEnabled_); }
    const ReportDictionarySettings& settings() const { return settings_; }

private:
    struct Files;
    // The TABL_ALIAS of the (upper-case) table name, read from the files.
    std::optional<std::string> readTableAlias(const std::string& tableName) const;
    int load(CKzComposite& model, FieldEntry*& first, const std::string& alias, int slot, bool ownOnly);
    // CKzDictionary::ShowError: the first error of a program run is shown.
    void showError(CKzComposite& model, const std::string& text);
    // Opens the field dictionary table and its index on "dictfld" for this
    // call, and reads what follows under the stamps of their opens. Missing:
    // no dictionary table is there (nothing said); Failed: they cannot be
    // used (the error shown once).
    enum class Opened { Yes, Missing, Failed };
    Opened openFiles(CKzComposite& model, Files& files);
    // The records of a table's fields, read along the table's key range.
    void readFields(Files& files, const std::string& tableName, DictionaryTableEntries& out);
    // The calculations whose "dictcalc" key begins with the key, with their
    // texts, in key order.
    void readCalcs(Files& files, const std::string& key, DictionaryTableEntries& out);
    void loadCalcs(CKzComposite& model, const DictionaryTableEntries& entries, FieldEntry* context,
                   const std::string& alias, bool reportWide);
    // One calculation; its description shares the block of the texts.
    FieldEntry* addCalc(CKzComposite& model, const DictionaryCalc& calc,
                        const std::shared_ptr<const std::string>& texts, FieldEntry* context, const std::string& alias,
                        bool reportWide);
    // CKzDictionary::CompileCalcs: the dictionary calculations from the
    // entry on that have no code yet; one that does not compile goes.
    void compileCalcs(CKzComposite& model, FieldEntry* first);
    void applyDisplay(CKzComposite& model, FieldEntry& entry, const DictionaryRecord& record, bool calculation);
    // A calculation's ALIGN_DISP as the object alignment of its entry.
    void applyAlignment(CKzComposite& model, FieldEntry& entry);

    ReportDictionarySettings settings_;
    DictionaryTable table_;
    DictionaryCache cache_;
    // Asked at every table open, kept while its files are unchanged.
    mutable AliasCache aliases_;
    bool errorOccurred_ = false;
    bool calcsAdded_ = false;
    bool runEnabled_ = false;  // the viewers' switch for one run
};

}  // namespace kz
