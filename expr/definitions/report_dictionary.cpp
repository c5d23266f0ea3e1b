#include "expr/definitions/report_dictionary.h"

#include <filesystem>

#include "expr/compile/compile.h"
#include "expr/compile/sizing.h"
#include "expr/definitions/calculated_field.h"
#include "expr/definitions/expr_text_rename.h"
#include "model/composite.h"
#include "model/model_strings.h"
#include "model/table_change.h"
#include "xbase/file_names.h"
#include "platform/strings/message_text.h"
#include "xbase/index/index_engine.h"

namespace kz {

namespace {

// The index of one call, closed however the call ends.
struct OpenIndex {
    IndexEngine& engine;
    IndexHandle* handle = nullptr;
    explicit OpenIndex(IndexEngine& e) : engine(e) {}
    ~OpenIndex() { close(); }
    OpenIndex(const OpenIndex&) = delete;
    OpenIndex& operator=(const OpenIndex&) = delete;
    bool open(const std::string& path, const char* tag) {
        close();
        if (engine.OpenIndexFile(path, handle, tag) != 0) {
            handle = nullptr;
            return false;
        }
        // The compound index kinds take their key type from the caller.
        IndexEngine::SetKeyTypeLetter(handle, 'C');
        // One seek a field: the pages near the root are read once a call.
        engine.ShareIndexCachePages({handle});
        return true;
    }
    int keyLength() {
        IndexKeyInfo info;
        return engine.ReadIndexKeyInfo(handle, info) == 0 ? info.keyLength : -1;
    }
    void close() {
        if (handle) engine.CloseIndexFile(handle);
        handle = nullptr;
    }
};

bool beginsWith(const std::string& key, const std::string& prefix) {
    return key.size() >= prefix.size() && key.compare(0, prefix.size(), prefix) == 0;
}

// A dictionary file that is not there at all means no dictionary is
// installed: nothing is read and nothing is reported.
bool fileIsThere(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::exists(resolveFileCase(path), ec);
}

// The compiler's name look-up starting at an entry, put back afterwards.
struct LookupFrom {
    expr::CompileState& cs;
    bool definitionMode;
    int start;
    LookupFrom(expr::CompileState& state, int from)
        : cs(state), definitionMode(state.definitionMode), start(state.fieldListStart) {
        cs.definitionMode = false;
        cs.fieldListStart = from;
    }
    ~LookupFrom() {
        cs.definitionMode = definitionMode;
        cs.fieldListStart = start;
    }
    LookupFrom(const LookupFrom&) = delete;
    LookupFrom& operator=(const LookupFrom&) = delete;
};

// A dictionary calculation's display width, picture and decimals from its
// dictionary attributes, where they are given.
void takeDictionaryDisplay(FieldEntry& entry) {
    if (entry.dictDisplayWidth != 0) entry.displayWidth = entry.dictDisplayWidth;
    if (entry.dictPicture != 0) entry.picture = entry.dictPicture;
    if (entry.dictDecimals != 0) entry.decimals = static_cast<std::uint8_t>(entry.dictDecimals - 1);
}

}  // namespace

ReportDictionary::ReportDictionary(ReportDictionarySettings settings) : settings_(std::move(settings)) {}

void ReportDictionary::showError(CKzComposite& model, const std::string& text) {
    const bool first = !errorOccurred_;
    errorOccurred_ = true;
    if (first && !settings_.viewer) model.host->errorBox(text);
}

std::optional<std::string> ReportDictionary::lookupTableAlias(const std::string& fileName) const {
    if (!reading() || settings_.folder.empty()) return std::nullopt;
    const std::string tablePath = settings_.folder + "dicttabl.dbf";
    if (!fileIsThere(tablePath)) return std::nullopt;
    DictionaryTable table;
    if (table.open(resolveFileCase(tablePath), settings_.ansiData, DictTableKind::Aliases) != DictionaryError::None)
        return std::nullopt;
    IndexEngine engine;
    OpenIndex index(engine);
    if (!index.open(resolveFileCase(settings_.folder + "dicttabl.cdx"), "TBLSRC")) return std::nullopt;
    const std::string key = table.aliasKey(DictionaryTableName(fileName), settings_.userName);
    if (index.keyLength() != static_cast<int>(key.size())) return std::nullopt;
    std::uint32_t recno = 0;
    if (engine.SeekIndexKey(index.handle, key, recno) != kNavFound) return std::nullopt;
    std::string found = key;
    for (int guard = 0; guard < 100000; ++guard) {
        if (!beginsWith(found, key)) return std::nullopt;
        auto record = table.readRecord(recno);
        if (!record) return std::nullopt;
        if (!record->deleted) {
            if (record->alias.empty()) return std::nullopt;
            return record->alias;
        }
        if (engine.NextIndexKey(index.handle, found, recno) != kNavFound) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<DictionaryRecord> ReportDictionary::readKeyed(IndexEngine& engine, IndexHandle* handle,
                                                            std::uint32_t recno, const std::string& key) {
    std::string found = key;
    for (int guard = 0; guard < 100000; ++guard) {
        auto record = table_.readRecord(recno);
        if (!record) return std::nullopt;
        if (!record->deleted) return record;
        if (engine.NextIndexKey(handle, found, recno) != kNavFound || !beginsWith(found, key)) return std::nullopt;
    }
    return std::nullopt;
}

int ReportDictionary::loadTableDictionary(CKzComposite& model, FieldEntry*& firstNewField, const std::string& alias,
                                          int slotIndex) {
    return load(model, firstNewField, alias, slotIndex, slotIndex > 0);
}

void ReportDictionary::reload(CKzComposite& model) {
    FieldEntry* none = nullptr;
    load(model, none, std::string(), -1, false);
}

int ReportDictionary::load(CKzComposite& model, FieldEntry*& first, const std::string& alias, int slot, bool ownOnly) {
    if (!reading() || settings_.fieldIndex.empty()) return 0;
    if (!first && ownOnly) return 0;
    if (!fileIsThere(settings_.fieldTable)) return 0;
    switch (table_.open(resolveFileCase(settings_.fieldTable), settings_.ansiData)) {
    case DictionaryError::None: break;
    case DictionaryError::Read: showError(model, messageText(kStrDictRead)); return 1;
    case DictionaryError::Format: showError(model, messageText(kStrDictFormat)); return 1;
    default: showError(model, messageText(kStrDictOpen)); return 1;
    }
    struct CloseTable {
        DictionaryTable& t;
        ~CloseTable() { t.close(); }
    } closeTable{table_};

    IndexEngine engine;
    engine.useSettings(model.compare);
    OpenIndex index(engine);
    const std::string indexPath = resolveFileCase(settings_.fieldIndex);
    if (!index.open(indexPath, "dictfld")) {
        showError(model, messageText(kStrDictIndex, {std::string_view(settings_.fieldIndex)}));
        return 1;
    }
    // A key that is not made of the columns cannot be searched: the
    // dictionary is left alone without a message.
    if (index.keyLength() != table_.fieldKeyLength()) return 1;

    calcsAdded_ = false;
    bool matched = false;
    int lastSlot = slot;
    for (FieldEntry* e = first; e;) {
        FieldEntry* next = e->next;
        const bool dictionaryCalc = (e->optionFlags & 0x1) != 0;
        if (e->isDuplicate() || e->isTotal() || !e->description.empty() ||
            ((e->fieldFlags & kFfCalculation) && !dictionaryCalc) || e->tableSlot >= 128 || !model.Slot(e->tableSlot)) {
            e = next;
            continue;
        }
        lastSlot = e->tableSlot;
        const std::string key =
            table_.fieldKey(settings_.userName, DictionaryTableName(model.Slot(e->tableSlot)->path), e->name);
        std::uint32_t recno = 0;
        std::optional<DictionaryRecord> record;
        if (engine.SeekIndexKey(index.handle, key, recno) == kNavFound)
            record = readKeyed(engine, index.handle, recno, key);
        if (!record) {
            e->dictExtended = 1;
            e->securityLevel = 0;
            matched = true;
        } else {
            e->dictExtended = record->extended ? 1 : 0;
            // Advisory only: the level is kept for the readers of the
            // entries, it controls no access.
            e->securityLevel = record->security;
            if (record->fieldHide) {
                if (e == first) first = next;
                model.DeleteFieldEntry(e, 1);
            } else {
                matched = true;
                e->description = record->comment;
                if (record->filterHide) e->optionFlags |= 0x2;
                if (record->instHide) e->optionFlags |= 0x4;
                if (!settings_.viewer) applyDisplay(model, *e, *record, false);
            }
        }
        e = next;
    }

    if (!settings_.viewer && index.open(indexPath, "dictcalc"))
        loadCalcs(model, engine, index.handle, first, alias, ownOnly, lastSlot);
    index.close();
    if (!matched) first = nullptr;

    // The calculations added are ordered now; those that find no place (a
    // circular definition) lose their code.
    if (calcsAdded_) {
        for (FieldEntry* e = model.BuildEvaluationOrder(); e; e = e->evalNext)
            if (e->optionFlags & 0x1) e->code.clear();
    }
    return 0;
}

void ReportDictionary::loadCalcs(CKzComposite& model, IndexEngine& engine, IndexHandle* handle, FieldEntry* first,
                                 const std::string& alias, bool ownOnly, int slot) {
    if (first && slot >= 0 && model.Slot(slot)) {
        const std::string key = table_.calcKey(settings_.userName, DictionaryTableName(model.Slot(slot)->path));
        if (FieldEntry* made = addCalcs(model, engine, handle, key, first, alias, false, false))
            compileCalcs(model, first ? first : made);
    }
    if (ownOnly || model.tableEdit.tableEditing) return;
    const std::string key = table_.calcKey(settings_.userName, std::string_view());
    FieldEntry* context = first ? first : model.fieldList();
    if (FieldEntry* made = addCalcs(model, engine, handle, key, context, alias, true, true))
        compileCalcs(model, context ? context : made);
}

FieldEntry* ReportDictionary::addCalcs(CKzComposite& model, IndexEngine& engine, IndexHandle* handle,
                                       const std::string& key, FieldEntry* context, const std::string& alias,
                                       bool reportWide, bool seekBetween) {
    std::uint32_t recno = 0;
    const int sought = engine.SeekIndex(handle, key, recno, static_cast<int>(key.size()));
    std::string found;
    if (sought == kNavFound) {
        found = key;
    } else if (!(seekBetween && sought == kNavNotEqual) ||
               engine.GetCurrentIndexKey(handle, found, recno) != kNavFound) {
        return nullptr;
    }
    FieldEntry* firstMade = nullptr;
    for (int guard = 0; guard < 1000000 && beginsWith(found, key); ++guard) {
        if (auto record = table_.readRecord(recno); record && !record->deleted) {
            FieldEntry* made = addCalc(model, *record, context, alias, reportWide);
            if (!firstMade) firstMade = made;
            // The first calculation is the context of those after it when
            // the list had no entry to start from.
            if (!context) context = made;
        }
        if (engine.NextIndexKey(handle, found, recno) != kNavFound) break;
    }
    return firstMade;
}

FieldEntry* ReportDictionary::addCalc(CKzComposite& model, const DictionaryRecord& record, FieldEntry* context,
                                      const std::string& alias, bool reportWide) {
    if (record.formulaBlock == 0 || record.fieldName.empty()) return nullptr;
    std::string text = table_.readFormula(record.formulaBlock);
    if (text.empty()) return nullptr;
    if (!reportWide && !alias.empty()) expr::setAliasInExpression(model, text, alias);
    FieldEntry* e = expr::CreateCalculatedField(model, record.fieldName, text, context);
    if (!e) return nullptr;
    if (!e->code.empty()) {
        // A table's calculation must use a field of a table; a report-wide
        // one must use none.
        const bool wrong = reportWide ? e->tableSlot != kClassReport : e->tableSlot >= 128;
        if (wrong) {
            model.DeleteFieldEntry(e, 1);
            return nullptr;
        }
    }
    if (reportWide) e->tableSlot = kClassReport;
    e->rect = {};
    e->optionFlags |= 0x1;
    if (record.filterHide) e->optionFlags |= 0x2;
    if (record.instHide) e->optionFlags |= 0x4;
    e->description = record.comment;
    if (!settings_.viewer) applyDisplay(model, *e, record, true);
    calcsAdded_ = true;
    return e;
}

void ReportDictionary::compileCalcs(CKzComposite& model, FieldEntry* first) {
    const int from = first ? model.GetFieldIndex(first) : 0;
    if (from < 0) return;
    expr::CompileState& cs = expr::compileState(model);
    LookupFrom scope(cs, from);
    for (FieldEntry* e = first; e;) {
        FieldEntry* next = e->next;
        if ((e->fieldFlags & kFfCalculation) && !e->isDuplicate() && (e->optionFlags & 0x1) && e->code.empty()) {
            expr::CompileOutput out;
            if (expr::compileExpression(model, e->exprText, out) != 0) {
                model.DeleteFieldEntry(e, 1);
            } else {
                const std::uint8_t* code = expr::codeArea(model);
                e->code.assign(code, code + out.codeLength);
                e->fieldFlags = out.typeFlags | kFfCalculation | kFfUserDefined | kFfUsed;
                if (e->tableSlot != kClassReport) e->tableSlot = static_cast<std::uint8_t>(out.homeTable);
                expr::computeExpressionWidth(model, e->code.data(), e->code.size(), *e);
                // The dictionary's display settings stand over the computed ones.
                takeDictionaryDisplay(*e);
            }
        }
        e = next;
    }
}

void ReportDictionary::applyDisplay(CKzComposite& model, FieldEntry& entry, const DictionaryRecord& record,
                                    bool calculation) {
    ApplyDictionaryDisplay(entry, record);
    if (!calculation) return;
    takeDictionaryDisplay(entry);
    const int alignment = record.alignDisplay == 'L'   ? 0
                          : record.alignDisplay == 'C' ? 1
                          : record.alignDisplay == 'R' ? 2
                                                       : -1;
    if (alignment >= 0) model.host->setObjectAlignment(model.GetFieldIndex(&entry), alignment);
}

}  // namespace kz
