#include "expr/definitions/report_dictionary.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "expr/compile/compile.h"
#include "expr/compile/sizing.h"
#include "expr/definitions/calculated_field.h"
#include "expr/definitions/expr_text_rename.h"
#include "model/composite.h"
#include "model/model_strings.h"
#include "model/table_change.h"
#include "xbase/file_names.h"
#include "platform/codepage/codepage.h"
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
        return opened();
    }
    // Another tag of the file open, read from the same open file.
    bool switchTo(const char* tag) {
        if (!handle || engine.OpenOtherTag(handle, tag) != 0) {
            handle = nullptr;
            return false;
        }
        return opened();
    }
    bool opened() {
        // The compound index kinds take their key type from the caller.
        IndexEngine::SetKeyTypeLetter(handle, 'C');
        // One seek a field: the pages near the root are read once a call.
        engine.ShareIndexCachePages({handle});
        return true;
    }
    // The tag's key length as its open read it from the tag's header.
    int keyLength() const { return handle ? handle->keyLength : -1; }
    void close() {
        if (handle) engine.CloseIndexFile(handle);
        handle = nullptr;
    }
};

// No table of the dictionary has more keys than this: a damaged index that
// loops ends here.
constexpr int kMaxKeys = 1000000;

bool beginsWith(const std::string& key, const std::string& prefix) {
    return key.size() >= prefix.size() && key.compare(0, prefix.size(), prefix) == 0;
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

// FIELD_NAME as the key holds a field's name (cut to the column, upper
// case, trailing blanks removed), made in a buffer kept between fields (a
// column is at most 255 wide).
std::string_view fieldPartOf(std::string_view fieldName, int width, std::array<char, 256>& buffer) {
    std::string_view part =
        fieldName.substr(0, std::min<std::size_t>(static_cast<std::size_t>(std::max(width, 0)), 255));
    // No letter becomes a blank or NUL in upper case: the trailing ones go first.
    const std::size_t length = TrimmedLength(part.data(), part.size());
    std::memcpy(buffer.data(), part.data(), length);
    codepage::upperInPlace(buffer.data(), length);
    return {buffer.data(), length};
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
    const AliasCache::Stamps stamps = aliases_.stampsNow(settings_.folder);
    std::string name = codepage::upper(DictionaryTableName(fileName));
    if (const std::optional<std::string>* known = aliases_.find(stamps, name)) return *known;
    std::optional<std::string> alias = readTableAlias(name);
    aliases_.keep(stamps, std::move(name), alias);
    return alias;
}

std::optional<std::string> ReportDictionary::readTableAlias(const std::string& tableName) const {
    // A table-alias table that is not there: no alias, nothing said.
    if (aliases_.tablePath().empty()) return std::nullopt;
    DictionaryTable table;
    if (table.open(aliases_.tablePath(), settings_.ansiData, DictTableKind::Aliases) != DictionaryError::None)
        return std::nullopt;
    IndexEngine engine;
    OpenIndex index(engine);
    if (aliases_.indexPath().empty() || !index.open(aliases_.indexPath(), "TBLSRC")) return std::nullopt;
    const std::string key = table.keys().aliasKey(tableName, settings_.userName);
    if (index.keyLength() != static_cast<int>(key.size())) return std::nullopt;
    std::uint32_t recno = 0;
    if (engine.SeekIndexKey(index.handle, key, recno) != kNavFound) return std::nullopt;
    std::string found = key;
    for (int guard = 0; guard < kMaxKeys; ++guard) {
        if (!beginsWith(found, key)) return std::nullopt;
        auto record = table.readRecord(recno);
        if (!record) return std::nullopt;
        if (!record->deleted) {
            if (record->alias.empty()) return std::nullopt;
            return std::string(record->alias);
        }
        if (engine.NextIndexKey(index.handle, found, recno) != kNavFound) return std::nullopt;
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

// The dictionary's table and index of one call.
struct ReportDictionary::Files {
    IndexEngine engine;
    // The call opens, seeks and walks in a moment: one look at the index
    // file (its length, stamp and locks) serves it all.
    IndexEngine::OneLook look{engine};
    OpenIndex index{engine};
    std::string tablePath, indexPath;  // as found
    std::string tag;                   // the tag the index is open on
    bool open = false;
    // Whether the character keys compare without regard to case.
    bool caseless = false;
    bool useTag(const char* name) {
        if (index.handle && tag == name) return true;
        tag = name;
        return index.handle ? index.switchTo(name) : index.open(indexPath, name);
    }
};

namespace {

// The field parts of a table's keys (FIELD_NAME, trailing blanks removed,
// upper-cased where the keys compare without regard to case), written side
// by side into the block that will hold the table's texts, each with its
// place, its hash and its record number, while the keys are the table's.
class FieldKeys final : public IndexKeyVisitor {
public:
    struct Key {
        std::uint32_t at = 0, length = 0;
        std::size_t hash = 0;
    };
    // `caseless`: the keys compare without regard to case.
    FieldKeys(bool caseless, std::string_view prefix, std::size_t fieldWidth, std::size_t sourceWidth)
        : caseless_(caseless), prefix_(prefix), fieldWidth_(fieldWidth), sourceWidth_(sourceWidth) {
        // Room for the most fields a table has, without growing.
        names.reserve(kFieldsMost * std::min<std::size_t>(fieldWidth, 11));
        keys.reserve(kFieldsMost);
        numbers.reserve(kFieldsMost);
    }
    bool visitKey(std::string_view key, std::uint32_t recno) override {
        const std::size_t p = prefix_.size();
        if (++seen_ > kMaxKeys || key.size() < p) return false;
        if (caseless_ ? !codepage::equalNoCase(key.substr(0, p), prefix_) : !SameText(key.substr(0, p), prefix_))
            return false;
        // The data source part of a field's key is blank in this edition.
        const std::size_t sourceAt = p + fieldWidth_;
        if (key.size() < sourceAt + sourceWidth_) return true;
        for (std::size_t i = 0; i < sourceWidth_; ++i)
            if (key[sourceAt + i] != ' ') return true;
        const std::size_t length = TrimmedLength(key.data() + p, fieldWidth_);
        const std::size_t at = names.size();
        names.append(key.data() + p, length);
        // No letter becomes a blank or NUL in upper case, so the trim holds.
        if (caseless_) codepage::upperInPlace(names.data() + at, length);
        keys.push_back({static_cast<std::uint32_t>(at), static_cast<std::uint32_t>(length),
                        DictionaryNameHash(std::string_view(names.data() + at, length))});
        numbers.push_back(recno);
        return true;
    }
    std::string names;
    std::vector<Key> keys;
    std::vector<std::uint32_t> numbers;

private:
    static constexpr std::size_t kFieldsMost = 255;
    bool caseless_;
    std::string_view prefix_;
    std::size_t fieldWidth_, sourceWidth_;
    int seen_ = 0;
};

// The record numbers of the keys that begin with the key sought.
class KeysBeginningWith final : public IndexKeyVisitor {
public:
    explicit KeysBeginningWith(std::string_view key) : key_(key) {}
    bool visitKey(std::string_view key, std::uint32_t recno) override {
        if (++seen_ > kMaxKeys || !key.starts_with(key_)) return false;
        numbers.push_back(recno);
        return true;
    }
    std::vector<std::uint32_t> numbers;

private:
    std::string_view key_;
    int seen_ = 0;
};

}  // namespace

ReportDictionary::Opened ReportDictionary::openFiles(CKzComposite& model, Files& files) {
    if (files.open) return Opened::Yes;
    DictionaryError error = table_.open(files.tablePath, settings_.ansiData);
    if (error == DictionaryError::Open) {
        // Not there as named: the name in another case, else no dictionary
        // is installed (nothing said).
        std::string found = resolveFileCase(files.tablePath);
        if (found != files.tablePath) {
            files.tablePath = std::move(found);
            error = table_.open(files.tablePath, settings_.ansiData);
        } else if (!fileStampOf(files.tablePath)) {
            return Opened::Missing;
        }
    }
    switch (error) {
    case DictionaryError::None: break;
    case DictionaryError::Read: showError(model, messageText(kStrDictRead)); return Opened::Failed;
    case DictionaryError::Format: showError(model, messageText(kStrDictFormat)); return Opened::Failed;
    default: showError(model, messageText(kStrDictOpen)); return Opened::Failed;
    }
    files.engine.useSettings(model.compare);
    files.caseless = model.compare.indexCaseCombined != 0;
    bool indexOpen = files.useTag("dictfld");
    if (!indexOpen) {
        std::string found = resolveFileCase(files.indexPath);
        if (found != files.indexPath) {
            files.indexPath = std::move(found);
            indexOpen = files.useTag("dictfld");
        }
    }
    if (!indexOpen) {
        table_.close();
        showError(model, messageText(kStrDictIndex, {std::string_view(settings_.fieldIndex)}));
        return Opened::Failed;
    }
    // A key that is not made of the columns cannot be searched: the
    // dictionary is left alone without a message.
    if (files.index.keyLength() != table_.keys().fieldKeyLength()) {
        files.index.close();
        table_.close();
        return Opened::Failed;
    }
    // What is read now is read from the files as their opens saw them.
    cache_.readUnder({table_.tableStamp(), IndexEngine::OpenedFileStamp(*files.index.handle), table_.memoStamp()},
                     table_.keys());
    cache_.setMemoPath(table_.memoPath());
    files.open = true;
    return Opened::Yes;
}

void ReportDictionary::readFields(Files& files, const std::string& tableName, DictionaryTableEntries& out) {
    out.fieldsRead = true;
    const DictionaryKeys& keys = cache_.keys();
    if (!files.useTag("dictfld")) return;
    // Every key of the table's fields, in key order, then their records in
    // file order.
    const std::string prefix = keys.fieldKeyPrefix(settings_.userName, tableName);
    const std::string sought = prefix + std::string(static_cast<std::size_t>(keys.field + keys.source), ' ');
    std::uint32_t recno = 0;
    const int seek = files.engine.SeekIndex(files.index.handle, sought, recno, static_cast<int>(prefix.size()));
    if (seek != kNavFound && seek != kNavNotEqual) return;
    // The field parts of the keys side by side, then the fields made at once.
    FieldKeys walk(files.caseless, prefix, static_cast<std::size_t>(keys.field), static_cast<std::size_t>(keys.source));
    files.engine.WalkIndexKeys(files.index.handle, walk);
    const std::vector<std::uint32_t>& numbers = walk.numbers;
    // The names begin the block of the table's texts; the records' texts
    // follow them with room made for all first, so the views into the
    // block hold while it fills.
    auto texts = std::make_shared<std::string>(std::move(walk.names));
    texts->reserve(texts->size() + numbers.size() * table_.textRoom());
    std::vector<DictionaryField>& fields = out.fields;
    fields.resize(numbers.size());
    std::vector<DictionaryRecord*> records(fields.size());
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const FieldKeys::Key& key = walk.keys[i];
        fields[i].name = std::string_view(texts->data() + key.at, key.length);
        fields[i].hash = key.hash;
        records[i] = &fields[i].record;
    }
    // The records, decoded in place; a deleted one is passed for the next
    // one of the same key.
    table_.readRecords(numbers, records, *texts);
    std::erase_if(fields, [](const DictionaryField& f) { return f.record.deleted; });
    out.fieldTexts = std::move(texts);
    out.indexFields();
}

void ReportDictionary::readCalcs(Files& files, const std::string& key, DictionaryTableEntries& out) {
    out.calcsRead = true;
    if (!files.useTag("dictcalc")) return;
    std::uint32_t recno = 0;
    // The keys are compared over the length of the 'C' key; a seek that
    // ends between keys goes on from the key it stands at.
    const int seek = files.engine.SeekIndex(files.index.handle, key, recno, static_cast<int>(key.size()));
    if (seek != kNavFound && seek != kNavNotEqual) return;
    KeysBeginningWith walk(key);
    files.engine.WalkIndexKeys(files.index.handle, walk);
    const std::vector<std::uint32_t>& numbers = walk.numbers;
    std::vector<DictionaryRecord> records(numbers.size());
    std::vector<DictionaryRecord*> into(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) into[i] = &records[i];
    auto texts = std::make_shared<std::string>();
    table_.readRecords(numbers, into, *texts);
    for (const DictionaryRecord& record : records) {
        if (record.deleted || record.formulaBlock == 0 || record.fieldName.empty()) continue;
        std::string formula = table_.readFormula(record.formulaBlock);
        if (formula.empty()) continue;
        out.calcs.push_back({record, std::move(formula)});
    }
    out.calcTexts = std::move(texts);
}

int ReportDictionary::load(CKzComposite& model, FieldEntry*& first, const std::string& alias, int slot, bool ownOnly) {
    if (!reading() || settings_.fieldIndex.empty()) return 0;
    if (!first && ownOnly) return 0;
    Files files;
    files.tablePath = settings_.fieldTable;
    files.indexPath = settings_.fieldIndex;
    // What earlier calls read is used while its files are unchanged, which
    // a look at each tells; with nothing kept the opens' own looks serve.
    if (cache_.kept()) {
        const DictionaryCache::Stamps now{fileStampResolving(files.tablePath), fileStampResolving(files.indexPath),
                                          fileStampOf(cache_.memoPath())};
        // A dictionary table that is not there at all: none is installed.
        if (!now.table) {
            cache_.forget();
            return 0;
        }
        cache_.keepIfUnchanged(now);
    } else {
        cache_.forget();
    }
    struct CloseTable {
        DictionaryTable& t;
        ~CloseTable() { t.close(); }
    } closeTable{table_};

    // The tables whose fields follow (eligible entries), by slot.
    const auto eligible = [&](const FieldEntry& e) {
        return !e.isDuplicate() && !e.isTotal() && e.description.empty() &&
               (!(e.fieldFlags & kFfCalculation) || (e.optionFlags & 0x1)) && e.tableSlot < 128 &&
               model.Slot(e.tableSlot);
    };
    struct Wanted {
        int slot;
        std::string name;
        DictionaryTableEntries* entries = nullptr;
    };
    std::vector<Wanted> tables;
    const auto wantedOf = [&](int s) -> Wanted* {
        for (Wanted& w : tables)
            if (w.slot == s) return &w;
        return nullptr;
    };
    int lastSlot = slot;
    for (FieldEntry* e = first; e; e = e->next) {
        if (!eligible(*e)) continue;
        lastSlot = e->tableSlot;
        if (!wantedOf(e->tableSlot))
            tables.push_back({e->tableSlot, DictionaryTableName(model.Slot(e->tableSlot)->path)});
    }
    const bool tableCalcs = !settings_.viewer && first && lastSlot >= 0 && model.Slot(lastSlot);
    const bool reportCalcs = !settings_.viewer && !ownOnly && !model.tableEdit.tableEditing;
    const std::string ownName = tableCalcs ? DictionaryTableName(model.Slot(lastSlot)->path) : std::string();

    // The files are opened when something is not read yet, and whenever
    // they changed since the last read (their errors shown whatever this
    // call needs of them). Opening may forget every entry read before, so
    // the entries are taken only after it.
    const auto read = [this](std::string_view name, bool calcs) {
        const DictionaryTableEntries* known = cache_.find(name);
        return known && (calcs ? known->calcsRead : known->fieldsRead);
    };
    bool unread = !cache_.valid() || (tableCalcs && !read(ownName, true)) || (reportCalcs && !read({}, true));
    for (const Wanted& w : tables) unread = unread || !read(w.name, false);
    if (unread) {
        switch (openFiles(model, files)) {
        case Opened::Yes: break;
        case Opened::Missing: return 0;
        case Opened::Failed: return 1;
        }
    }
    for (Wanted& w : tables) {
        w.entries = &cache_.entries(w.name);
        if (!w.entries->fieldsRead) readFields(files, w.name, *w.entries);
    }
    DictionaryTableEntries* ownCalcs = nullptr;
    DictionaryTableEntries* wideCalcs = nullptr;
    if (tableCalcs) {
        ownCalcs = &cache_.entries(ownName);
        if (!ownCalcs->calcsRead) readCalcs(files, cache_.keys().calcKey(settings_.userName, ownName), *ownCalcs);
    }
    if (reportCalcs) {
        wideCalcs = &cache_.entries(std::string_view());
        if (!wideCalcs->calcsRead)
            readCalcs(files, cache_.keys().calcKey(settings_.userName, std::string_view()), *wideCalcs);
    }
    files.index.close();
    table_.close();

    calcsAdded_ = false;
    bool matched = false;
    std::array<char, 256> name;
    for (FieldEntry* e = first; e;) {
        FieldEntry* next = e->next;
        const Wanted* wanted = eligible(*e) ? wantedOf(e->tableSlot) : nullptr;
        DictionaryTableEntries* entries = wanted ? wanted->entries : nullptr;
        if (!entries) {
            e = next;
            continue;
        }
        const DictionaryRecord* record = nullptr;
        if (!entries->fields.empty()) {
            record = entries->field(fieldPartOf(e->name, cache_.keys().field, name));
        }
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
                // The description shares the block of the table's texts.
                e->description = SharedText::within(entries->fieldTexts, record->comment);
                if (record->filterHide) e->optionFlags |= 0x2;
                if (record->instHide) e->optionFlags |= 0x4;
                if (!settings_.viewer) applyDisplay(model, *e, *record, false);
            }
        }
        e = next;
    }

    if (ownCalcs) loadCalcs(model, *ownCalcs, first, alias, false);
    if (wideCalcs) loadCalcs(model, *wideCalcs, first ? first : model.fieldList(), alias, true);
    if (!matched) first = nullptr;

    // The calculations added are ordered now; those that find no place (a
    // circular definition) lose their code.
    if (calcsAdded_) {
        for (FieldEntry* e = model.BuildEvaluationOrder(); e; e = e->evalNext)
            if (e->optionFlags & 0x1) e->code.clear();
    }
    return 0;
}

void ReportDictionary::loadCalcs(CKzComposite& model, const DictionaryTableEntries& entries, FieldEntry* context,
                                 const std::string& alias, bool reportWide) {
    FieldEntry* firstMade = nullptr;
    for (const DictionaryCalc& calc : entries.calcs) {
        FieldEntry* made = addCalc(model, calc, entries.calcTexts, context, alias, reportWide);
        if (!firstMade) firstMade = made;
        // The first calculation is the context of those after it when the
        // list had no entry to start from.
        if (!context) context = made;
    }
    if (firstMade) compileCalcs(model, context ? context : firstMade);
}

FieldEntry* ReportDictionary::addCalc(CKzComposite& model, const DictionaryCalc& calc,
                                      const std::shared_ptr<const std::string>& texts, FieldEntry* context,
                                      const std::string& alias, bool reportWide) {
    const DictionaryRecord& record = calc.record;
    std::string text = calc.formula;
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
    e->description = SharedText::within(texts, record.comment);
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
                // The dictionary's display settings stand over the computed ones;
                // the alignment is put again now that the value's type, which
                // decides where it is kept, is known (a calculation that uses
                // a later one had none when it was added).
                takeDictionaryDisplay(*e);
                applyAlignment(model, *e);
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
    applyAlignment(model, entry);
}

void ReportDictionary::applyAlignment(CKzComposite& model, FieldEntry& entry) {
    const int alignment = entry.dictAlignment == 'L'   ? 0
                          : entry.dictAlignment == 'C' ? 1
                          : entry.dictAlignment == 'R' ? 2
                                                       : -1;
    if (alignment >= 0) model.host->setObjectAlignment(model.GetFieldIndex(&entry), alignment);
}

}  // namespace kz
