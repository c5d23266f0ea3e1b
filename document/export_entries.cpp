/*
 * Holds the report's export entries in numbered slots and carries an export from the choice of
 * fields to the run. A caller sets the flags that filter field types, steps through the offered
 * fields, picks some with a value saying how each is used, names an output file and starts the
 * run. The filter, field list, cursor and selection are shared by all entries, so work on one
 * entry disturbs another's half-done choice. Run options clear the selection, so they come before
 * the picks. Group totals and duplicates made for a run are work fields put into the model and
 * purged after it.
 */
#include "document/export_entries.h"

#include <algorithm>
#include <cstring>

#include "document/doc_strings.h"
#include "document/report_data.h"
#include "model/composite.h"
#include "model/run_hooks.h"
#include "platform/strings/message_text.h"
#include "services/collation.h"

namespace kz::doc {

namespace {

using namespace kz::expr;

constexpr std::size_t kFieldNameLimit = 32;

// Copies a text into a caller's buffer of size bytes, cut to fit.
void copyOut(char* dest, std::size_t size, std::string_view text) {
    // A null buffer or a size of 0 is left alone, which lets callers pass optional buffers
    // straight through. The last byte is kept for the terminator: "abcdef" into 4 bytes becomes
    // "abc".
    if (!dest || size == 0) return;
    const std::size_t n = std::min(text.size(), size - 1);
    std::memcpy(dest, text.data(), n);
    dest[n] = 0;
}

bool sameNoCase(std::string_view a, std::string_view b) {
    // The lengths are compared first as the cheap test. The copies are needed because a view need
    // not end in a zero byte, which the comparison expects.
    return a.size() == b.size() && strCompareNoCase(std::string(a).c_str(), std::string(b).c_str()) == 0;
}

// The field classes an entry flag word accepts (besides character fields).
std::uint32_t typeMaskOf(std::uint32_t flags) {
    // Character fields have no bit here: they carry no type bit at all, so passesFilter tests them
    // through charFields_.
    std::uint32_t mask = 0;
    if (flags & kExportMemo) mask |= kFfMemo;
    if (flags & kExportNumber) mask |= kFfNumeric;
    if (flags & kExportLogical) mask |= kFfLogical;
    if (flags & kExportDate) mask |= kFfDate;
    if (flags & kExportDateTime) mask |= kFfDateTime;
    if (flags & kExportTime) mask |= kFfTime;
    return mask;
}

std::uint16_t specWord(const std::vector<std::uint8_t>& spec, std::size_t at) {
    // Low byte first: the bytes 0x34 0x12 read as 0x1234. The caller makes sure that at + 1 lies
    // inside the block.
    return static_cast<std::uint16_t>(spec[at] | spec[at + 1] << 8);
}

}  // namespace

// The first character is a status mark, "?" or a space, and the text proper starts at the second.
// An entry without a description shows its name.
std::string ExportRunner::fieldDescription(const FieldEntry& entry) {
    // A calculation without code, or a total whose condition did not compile, is marked.
    const bool broken = ((entry.fieldFlags & kFfCalculation) && entry.code.empty()) ||
                        (entry.isTotal() && !entry.totalCondText.empty() && entry.totalCondCode.empty());
    return std::string(broken ? "?" : " ") + (entry.description.empty() ? entry.name : entry.description.str());
}

std::string ExportRunner::displayText(const FieldEntry& entry) {
    // A missing value and a blank one both give an empty text, so the caller can't tell them
    // apart.
    if (!entry.value || (entry.valueState & kVsBlank)) return {};
    return formatPlainValue(entry, entry.value, -1);
}

ExportRunner& noExportRunner() {
    static ExportRunner runner;
    return runner;
}

ExportEntries::ExportEntries(CKzComposite& model, ExportRunner& runner) : model_(model), runner_(runner) {}

// Returns the slot's index, or -1 for an empty name, a null library, a text over its limit or a
// full set of slots. A name already present, compared exactly, gives its existing slot and keeps
// the library stored there. Even a refused call clears the run flag.
int ExportEntries::AddExportEntry(std::string_view name, const char* library) {
    runFlag_ = false;
    if (name.empty() || !library) return -1;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i] && entries_[i]->name == name) return static_cast<int>(i);
    // A library text too long for its place is refused, never cut.
    if (name.size() >= kExportNameLimit || std::strlen(library) > kExportLibraryLimit) return -1;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i]) continue;
        entries_[i] = std::make_unique<LiveExportEntry>();
        entries_[i]->name = std::string(name);
        entries_[i]->library = library;
        return static_cast<int>(i);
    }
    return -1;
}

// The field list and the selection go too, and clearing started_ makes nextField refuse to
// continue a walk begun before. The type filter stays as last set.
void ExportEntries::FreeExportEntries() {
    for (auto& e : entries_) e.reset();
    fields_.clear();
    selection_.clear();
    started_ = false;
}

// The range check the other methods rely on: an index out of range and an empty slot both give
// null.
LiveExportEntry* ExportEntries::GetExportEntry(int index) {
    return index >= 0 && index < kExportEntryCount ? entries_[static_cast<std::size_t>(index)].get() : nullptr;
}

std::string ExportEntries::GetExportEntryDllName(int index) {
    const LiveExportEntry* e = GetExportEntry(index);
    // The library's first character is not part of the returned name. The test for an empty text
    // matters because substr(1) would throw on one.
    return e && !e->library.empty() ? e->library.substr(1) : std::string();
}

// Only the part before the first tab is compared, or the whole text if there is none. An entry's
// export type is 100 plus its slot, so a match in slot 2 gives 102; 0 means no match.
int ExportEntries::FindExportEntryType(std::string_view text) const {
    const std::string_view name = text.substr(0, text.find('\t'));
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i] && entries_[i]->name == name) return 100 + static_cast<int>(i);
    return 0;
}

// Uses the same numbering as FindExportEntryType. A type that matches no entry sets the value of
// each entry to 0.
void ExportEntries::MarkSelectedExportEntry(int exportType) {
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i]) entries_[i]->value = static_cast<int>(i) + 100 == exportType ? 1 : 0;
}

bool ExportEntries::HasExportEntries() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return e != nullptr; });
}

bool ExportEntries::IsAnyExportEntryUsed() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const auto& e) { return e && e->used; });
}

void ExportEntries::SetExportEntryValue(int index, std::int32_t value, int mode) {
    LiveExportEntry* e = GetExportEntry(index);
    if (!e) return;
    e->value = value;
    // Only mode 1 marks the entry as used, and store() writes used entries alone; any other mode
    // changes the value just for the present session.
    if (mode == 1) {
        e->used = 1;
        if (!runner_.isViewer()) runner_.markModified();
    }
}

// The block holds a 16-bit text length right before the text, then lines in which every second
// one, starting with the first, is an alias. Only those lines are compared, ignoring case, so a
// field that happens to be named like the old alias keeps its name. An entry whose block doesn't
// fit this form is skipped unchanged.
void ExportEntries::RenameAliasInExportSpecs(std::string_view oldAlias, std::string_view newAlias) {
    if (oldAlias.empty() || newAlias.empty() || oldAlias == newAlias) return;
    for (auto& e : entries_) {
        if (!e || e->spec.size() < kExportSpecTextOffset) continue;
        std::vector<std::uint8_t>& spec = e->spec;
        const std::size_t length = specWord(spec, kExportSpecTextOffset - 2);
        // Lines are read only where the block holds them.
        if (kExportSpecTextOffset + length > spec.size() || length == 0) continue;
        const std::string text(reinterpret_cast<const char*>(spec.data()) + kExportSpecTextOffset, length);
        if (text.back() != '\n') continue;  // a last line without its end: left alone
        std::string rebuilt;
        bool changed = false, aliasLine = true;
        for (std::size_t at = 0; at < text.size();) {
            // Always finds an end, because the text was checked to finish with a line break.
            const std::size_t end = text.find('\n', at);
            const std::string_view line(text.data() + at, end - at);
            if (aliasLine && sameNoCase(line, oldAlias)) {
                rebuilt += newAlias;
                changed = true;
            } else {
                rebuilt += line;
            }
            rebuilt += '\n';
            aliasLine = !aliasLine;
            at = end + 1;
        }
        // A text that outgrows its area is left as it was.
        if (!changed || rebuilt.size() > kExportSpecTextArea) continue;
        // The block is built anew and swapped in at the end, so the size checks can still drop the
        // change without touching the old one.
        std::vector<std::uint8_t> out(spec.begin(), spec.begin() + kExportSpecTextOffset);
        out[kExportSpecTextOffset - 2] = static_cast<std::uint8_t>(rebuilt.size());
        out[kExportSpecTextOffset - 1] = static_cast<std::uint8_t>(rebuilt.size() >> 8);
        out.insert(out.end(), rebuilt.begin(), rebuilt.end());
        const std::size_t tail = kExportSpecTextOffset + length;
        if (spec.size() >= kExportSpecTextOffset + kExportSpecTextArea) {
            // A fixed text area keeps its size.
            out.resize(kExportSpecTextOffset + kExportSpecTextArea, 0);
            out.insert(out.end(), spec.begin() + kExportSpecTextOffset + kExportSpecTextArea, spec.end());
        } else {
            // A block shorter than the full area has no padding to keep: whatever followed the old
            // text moves up or down to follow the new one.
            out.insert(out.end(), spec.begin() + static_cast<std::ptrdiff_t>(tail), spec.end());
        }
        // Block lengths are handed out by getSpec as 16-bit numbers, so a longer block can't be
        // kept.
        if (out.size() > 0xFFFF) continue;
        spec = std::move(out);
    }
}

// Replaces all present entries. An entry that AddExportEntry refuses is skipped, and a repeated
// name overwrites the value and block of the earlier one. The entries count as used, so the next
// store() writes them again.
void ExportEntries::loadStored(const std::vector<ExportEntry>& stored) {
    FreeExportEntries();
    for (const ExportEntry& s : stored) {
        const int i = AddExportEntry(s.name, s.library.c_str());
        if (i < 0) continue;
        LiveExportEntry& e = *entries_[static_cast<std::size_t>(i)];
        e.value = s.stored;
        e.used = 1;
        // An oversized block is dropped while its entry stays, with an empty block.
        if (s.spec.size() <= 0xFFFF) e.spec.assign(s.spec.begin(), s.spec.end());
    }
}

// Slot numbers are not kept: if slot 0 is unused and slot 1 used, the latter comes back in slot 0
// after loading.
void ExportEntries::store(std::vector<ExportEntry>& out) const {
    out.clear();
    for (const auto& e : entries_) {
        if (!e || !e->used) continue;
        ExportEntry s;
        s.stored = static_cast<std::uint16_t>(e->value);
        s.name = e->name;
        s.library = e->library;
        s.spec.assign(e->spec.begin(), e->spec.end());
        out.push_back(std::move(s));
    }
}

bool ExportEntries::entryExists(int index) { return GetExportEntry(index) != nullptr; }

std::int32_t ExportEntries::setEntryFlags(int index, std::uint32_t flags) {
    LiveExportEntry* e = GetExportEntry(index);
    if (!e) return ExportBadIndex;
    e->flags = flags;
    // The filter belongs to the whole object, so the last call wins whichever entry it named.
    charFields_ = flags & kExportChar;
    typeMask_ = typeMaskOf(flags);
    return ExportOk;
}

std::int32_t ExportEntries::setRunOptions(int index, std::uint32_t options) {
    LiveExportEntry* e = GetExportEntry(index);
    if (!e) return ExportBadIndex;
    e->runOptions = options;
    // Picks made under the old options are dropped, so selectField has to be called after this.
    selection_.clear();
    return ExportOk;
}

// Collects the fields regardless of the type filter, which nextField applies while walking. The
// items point at the model's own entries, so the list must be built again once any of those is
// removed.
std::int32_t ExportEntries::buildFieldList() {
    fields_.clear();
    // Duplicates and totals are left out, which also keeps a run's work totals from being offered
    // as fields.
    auto eligible = [](const FieldEntry& f) {
        return !f.name.empty() && !(f.fieldFlags & (kFfDuplicate | kFfPageDepend | kFfTotalDerived)) && !f.isTotal() &&
               !(f.useFlags & 0x100);
    };
    // Grouped by table in slot order; entries of no table with the first.
    for (int slot = 0; slot < kMaxTables; ++slot) {
        const TableSlot* t = model_.Slot(slot);
        if (!t) continue;
        for (std::uint32_t i = 0; i < model_.fieldCount(); ++i) {
            FieldEntry* f = model_.GetFieldEntry(i);
            if (!eligible(*f)) continue;
            if (f->tableSlot != slot && !(slot == 0 && f->tableSlot > kMaxTables)) continue;
            ExportFieldItem item;
            item.alias = t->alias;
            item.name = f->name;
            item.description = runner_.fieldDescription(*f);
            item.fieldIndex = static_cast<std::int32_t>(i);
            item.entry = f;
            fields_.push_back(std::move(item));
        }
    }
    return fields_.empty() ? ExportNothing : ExportOk;
}

bool ExportEntries::passesFilter(const ExportFieldItem& item) const {
    const std::uint32_t type = item.entry->fieldFlags & kFfTypeMask;
    // A field with no type bits is a character field. With only kExportNumber set, a numeric field
    // passes and a character field does not.
    return (type & typeMask_) || (charFields_ && type == 0);
}

// Call with first set to start, then without it until ExportEndOfList. The buffers for alias and
// name are required and must have their full fixed sizes; description and key may be null. The key
// is the field's index in the model, which fieldValue asks for again.
std::int32_t ExportEntries::nextField(bool first, char* alias, char* name, char* description, std::uint32_t* key) {
    if (first) {
        // Cleared before the list is built, so that after a failed start a continuing call gets
        // ExportNothing instead of walking an old list.
        started_ = false;
        if (const std::int32_t r = buildFieldList(); r != ExportOk) return r;
        if (!alias || !name) return ExportMissingPointer;
        started_ = true;
        cursor_ = 0;
    } else {
        if (!started_) return ExportNothing;
        if (!alias || !name) return ExportMissingPointer;
    }
    while (cursor_ < fields_.size() && !passesFilter(fields_[cursor_])) ++cursor_;
    if (cursor_ >= fields_.size()) return ExportEndOfList;
    const ExportFieldItem& item = fields_[cursor_++];
    copyOut(alias, kExportAliasSize, item.alias);
    copyOut(name, kExportNameSize, item.name);
    copyOut(description, kExportDescriptionSize, item.description);
    if (key) *key = static_cast<std::uint32_t>(item.fieldIndex);
    return ExportOk;
}

// The alias is matched ignoring case, the name exactly. The list is built only when empty, so an
// existing one is searched as it stands, and the type filter plays no part.
const ExportFieldItem* ExportEntries::findItem(std::string_view alias, std::string_view name) {
    if (fields_.empty()) buildFieldList();
    for (const ExportFieldItem& item : fields_)
        if (sameNoCase(item.alias, alias) && item.name == name) return &item;
    return nullptr;
}

std::int32_t ExportEntries::selectField(int index, const char* alias, const char* name, std::int32_t value, bool add) {
    if (!GetExportEntry(index)) return ExportBadIndex;
    // Happens before the field is looked up: a call without add empties the selection even when
    // its field turns out to be unknown.
    if (!add) selection_.clear();
    const ExportFieldItem* item = alias && name ? findItem(alias, name) : nullptr;
    if (!item) return ExportUnknownField;
    // A sum, average, deviation or variance is a number made of numbers:
    // over a text, date or memo field its total would read the field's
    // bytes as a number. The field is refused as one the export cannot take
    // (a count, minimum or maximum takes any field).
    const bool arithmetic = value == 1 || value == 2 || value == 5 || value == 6;
    if (arithmetic && !(item->entry->fieldFlags & (kFfNumeric | kFfLogical))) return ExportUnknownField;
    selection_.push_back({value, item->entry});
    return ExportOk;
}

std::int32_t ExportEntries::setOutputFile(int index, const char* file) {
    LiveExportEntry* e = GetExportEntry(index);
    if (!e) return ExportBadIndex;
    // A null name is kept as an empty one, on which runExport returns ExportNothing.
    e->outputFile = file ? file : "";
    return ExportOk;
}

std::int32_t ExportEntries::setCommand(int index, const char* command, std::int32_t show) {
    LiveExportEntry* e = GetExportEntry(index);
    if (!e) return ExportBadIndex;
    // Keeps "no command" apart from an empty command, though command() returns an empty text for
    // both.
    e->command = command ? std::optional<std::string>(command) : std::nullopt;
    e->showWindow = show;
    return ExportOk;
}

std::string ExportEntries::command(int index) {
    const LiveExportEntry* e = GetExportEntry(index);
    return e && e->command ? *e->command : std::string();
}

// The caller's bytes are copied, so its buffer may go afterwards. A length of 0 or null data
// empties the block.
std::int32_t ExportEntries::setSpec(int index, std::uint16_t length, const void* data) {
    LiveExportEntry* e = GetExportEntry(index);
    if (!e) return ExportBadIndex;
    e->spec.clear();
    if (length && data) {
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        e->spec.assign(bytes, bytes + length);
    }
    return ExportOk;
}

// Hands out a pointer into the entry's own block. It holds only until the block is set again,
// rewritten by an alias rename, or its entry is freed.
std::int32_t ExportEntries::getSpec(int index, std::uint16_t* length, const void** data) {
    LiveExportEntry* e = GetExportEntry(index);
    if (!e) return ExportBadIndex;
    if (!length || !data) return ExportMissingPointer;
    *length = static_cast<std::uint16_t>(e->spec.size());
    *data = e->spec.empty() ? nullptr : e->spec.data();
    return ExportOk;
}

std::int32_t ExportEntries::setEntryValue(int index, std::int32_t value, std::int32_t flag) {
    if (!GetExportEntry(index)) return ExportBadIndex;
    SetExportEntryValue(index, value, flag);
    return ExportOk;
}

// Adds a total over the source to the model: kind 0 counts, 3 and 4 are minimum and maximum, and
// the rest are arithmetic. Returns null if no free name is found or the model gives no entry;
// otherwise the caller has to pass the result to removeWorkFields.
FieldEntry* ExportEntries::CreateExportTotalField(int kind, int level, FieldEntry& source) {
    const bool minMax = kind == 3 || kind == 4;
    const bool noDecimals = kind == 0 || (!minMax && (source.fieldFlags & kFfLogical));
    // The name: the source's (cut so that the suffix stays whole) and the
    // kind's suffix; a taken name gets a digit for its last character.
    const std::string suffix = messageText(kStrExportTotalSuffix + static_cast<unsigned>(kind));
    // With a suffix of 3 characters, a source name of 32 is cut to 29 and the result is again 32
    // long.
    std::string name = source.name.substr(0, kFieldNameLimit - std::min(kFieldNameLimit, suffix.size())) + suffix;
    auto taken = [&](const std::string& candidate) {
        for (const auto& f : model_.fields)
            if (sameNoCase(f->name, candidate)) return true;
        return false;
    };
    // "AMOUNTxCT" becomes "AMOUNTxC0", then "AMOUNTxC1" and so on. After "9" is taken as well the
    // loop gives up with a message.
    for (int digit = 0; taken(name); ++digit) {
        if (digit == 10) {
            runner_.errorBox(messageText(kStrNoUniqueName));
            return nullptr;
        }
        name.back() = static_cast<char>('0' + digit);
    }
    const std::int32_t sourceIndex = model_.GetFieldIndex(&source);
    FieldEntry* t = model_.AddFieldEntry();
    if (!t) return nullptr;
    t->name = name;
    t->kindFlags = kKfTotal | kKfTextBlock;  // a total kept out of the layout order
    t->evalLevel = 253;
    // With no group-by field the level comes in as -1 and is stored as 255.
    t->totalLevel = static_cast<std::uint8_t>(level);
    t->totalKind = static_cast<std::uint8_t>(kind);
    t->sourceIndex = sourceIndex;
    t->tableSlot = source.tableSlot;
    // A minimum or maximum has the type of its source; every other kind yields a number, even over
    // a date or a text.
    t->fieldFlags = kFfUserDefined | (minMax ? (source.fieldFlags & (kFfNumeric | kFfDate | kFfLogical)) : kFfNumeric);
    t->decimals = noDecimals ? 0 : source.decimals;
    if (noDecimals) {
        t->width = 3;
    } else {
        t->width = source.width;
        // A sum gets room for one more digit as long as width and decimals together stay below 20:
        // width 10 with 2 decimals becomes 11, while width 18 with 2 stays 18.
        if (kind == 1 && source.width < 20 - source.decimals) t->width += 1;
    }
    t->displayWidth = t->width;
    return t;
}

// Old marks are cleared first so that only the work fields and what depends on them are purged. If
// the link check fails, the error is shown, the marks are taken back and the work fields stay in
// the model.
void ExportEntries::removeWorkFields(const std::vector<FieldEntry*>& made) {
    if (made.empty()) return;
    model_.ClearFieldMarks();
    for (FieldEntry* f : made) f->fieldFlags |= kFfMarked;
    if (const EngineError r = model_.MarkDependentFieldsCheckLinks(); r != EngineError::Ok) {
        model_.ShowEngineError(r);
        model_.ClearFieldMarks();
        return;
    }
    model_.PurgeMarkedFields();
    model_.SortObjectsByPosition(false);
}

std::int32_t ExportEntries::runExport(int index) {
    LiveExportEntry* e = GetExportEntry(index);
    if (!e) return ExportBadIndex;
    if (e->outputFile.empty()) {
        runFlag_ = false;
        return ExportNothing;
    }
    ExportRunSettings settings;
    settings.outputFile = e->outputFile;
    // Text wins when both options are set; with neither, the type is 2.
    settings.exportType = (e->runOptions & kExportToText) ? 0 : (e->runOptions & kExportToDbase) ? 1 : 2;
    std::vector<FieldEntry*> made;
    const bool summary = e->runOptions & kExportGroupSummary;
    if (e->runOptions & kExportRecords) {
        if (selection_.empty()) return ExportNothing;
        if (settings.exportType != 0) settings.bandChoice = 60;
    }
    if (summary) {
        // The group totals: one total per selected kind at the innermost
        // group level.
        int groups = 0;
        // This count sets both the totals' level and the footer band: two group-by fields give
        // level 1 and band 71.
        for (const auto& s : selection_)
            if (s.value == kExportGroupBy) ++groups;
        for (auto& s : selection_) {
            // A pick with a value outside 0 to 6 gets no total and exports its own field.
            if (s.value < 0 || s.value > 6) continue;
            FieldEntry* total = CreateExportTotalField(s.value, groups - 1, *s.entry);
            if (!total) break;
            made.push_back(total);
            s.entry = total;
        }
        // Comes after all totals are added, so that the evaluation order takes them in.
        model_.BuildEvaluationOrder();
        if (selection_.empty()) {
            removeWorkFields(made);
            return ExportNothing;
        }
        // The innermost group's footer; without a group-by field the one
        // line of grand totals is the summary (there is no band 69).
        if (groups == 0)
            settings.bandChoice = 110;
        else if (groups < 9)
            settings.bandChoice = 69 + groups;
    }
    // A field selected again exports through a duplicate of its own.
    std::vector<const FieldEntry*> seen;
    // The original entry is what goes into seen, so a field picked three times gets two
    // duplicates. One field picked for two kinds of total is no repeat, since each pick now points
    // at its own total.
    for (const auto& s : selection_) {
        FieldEntry* f = s.entry;
        if (std::find(seen.begin(), seen.end(), f) != seen.end()) {
            FieldEntry* copy = model_.DuplicateFieldEntry(*f);
            if (!copy) break;
            made.push_back(copy);
            f = copy;
        }
        seen.push_back(s.entry);
        if (summary && s.value == kExportGroupBy) settings.groupBy.push_back(f);
        settings.fields.push_back(f);
    }
    if (IsAnyExportEntryUsed() && !runner_.isViewer()) runner_.markModified();
    model_.engine.preTotalsChanged = 1;
    const bool ok = runner_.doExport(settings);
    // Set whether or not the export succeeded; it says only that a run took place.
    runFlag_ = true;
    // Must follow doExport, since the settings point at these fields, and runs after a failed
    // export too.
    removeWorkFields(made);
    return ok ? ExportOk : ExportUnknownField;
}

std::int32_t ExportEntries::fieldValue(const char* alias, const char* name, std::uint32_t key, char* dest,
                                       std::int32_t size) {
    if (!dest || size <= 0) return ExportMissingPointer;
    // Emptied first, so a refused call leaves an empty text in the buffer.
    dest[0] = 0;
    const ExportFieldItem* item = alias && name ? findItem(alias, name) : nullptr;
    // The key must be the one nextField gave for this field; a mismatch is treated as an unknown
    // field.
    if (!item || static_cast<std::uint32_t>(item->fieldIndex) != key) return ExportUnknownField;
    copyOut(dest, static_cast<std::size_t>(size), runner_.displayText(*item->entry));
    return ExportOk;
}

}  // namespace kz::doc
