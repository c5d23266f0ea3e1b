// The pivot specification dialog's state and commands.
#include "exportlib/pivot_spec.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>

#include "exportlib/xtab_texts.h"
#include "platform/files/file_ops.h"

namespace kz::xtab {

namespace {

// Holds the state behind the pivot dialog (the three lists, the enabled controls and the
// selections) and turns it into host calls and a command line. Calling init reads the host's
// fields and restores the lists from the specification block; the command, focus and selection
// methods then change them, and finish writes the result back and may run the export. Value types
// live in the block, not in the list entries, and are matched by place, so removing a value must
// change both. An unattended run uses the same path, with finish directly after init.
constexpr std::uint32_t kEveryTypeButMemo = 253;
constexpr std::uint32_t kWorksheetSummary = 0x20002, kWorksheetDetail = 0x10002;
constexpr std::int32_t kGroupBy = 10;

// Equal lengths are required first, which also keeps the index valid for b. The casts matter
// because tolower is undefined for negative values other than EOF.
bool sameNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A file name as one argument of the command line: quoted when it holds a
// blank or a quote, a quote inside doubled.
std::string argument(const std::string& text) {
    // Empty text is quoted as well, so the argument keeps its place on the line. For example, a"b
    // becomes "a""b".
    if (!text.empty() && text.find_first_of(" \t\"") == std::string::npos) return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

}  // namespace

SpecMessages& noSpecMessages() {
    // One static object serves every caller, so a reference to it stays valid after the call.
    static SpecMessages none;
    return none;
}

// The block is shared with the caller, not copied: the entry points store that same block once the
// model is done. Both the block and the message object must outlive the model.
PivotSpecModel::PivotSpecModel(ExportSpec& spec, const SpecCall& call, SpecMessages& messages)
    : spec_(spec), call_(call), messages_(messages) {}

SpecList& PivotSpecModel::list(int id) {
    // An id that belongs to neither rows nor columns falls through to values.
    return id == kIdRows || id == kIdAddRows || id == kIdRemoveRows            ? rows
           : id == kIdColumns || id == kIdAddColumns || id == kIdRemoveColumns ? columns
                                                                               : values;
}

bool PivotSpecModel::enabled(int id) const { return enabled_.count(id) != 0; }

// Covers only the add and remove buttons; the states of kIdExport and kIdValueType are left to the
// callers.
void PivotSpecModel::enableAll(bool add, bool removeRows, bool removeColumns, bool removeValues) {
    auto set = [this](int id, bool on) {
        if (on)
            enabled_.insert(id);
        else
            enabled_.erase(id);
    };
    for (int id : {kIdAddRows, kIdAddColumns, kIdAddValues}) set(id, add);
    set(kIdRemoveRows, removeRows);
    set(kIdRemoveColumns, removeColumns);
    set(kIdRemoveValues, removeValues);
}

void PivotSpecModel::init() {
    enableAll(true, false, false, false);
    enabled_.erase(kIdExport);
    summary = spec_.i16(kSpecSummary) != 0;
    fields_.clear();
    if (call_.table) {
        // The flags are set before the first field is asked for, here and in hostOffers, so both
        // walk the fields under the same setting.
        call_.table->setExportEntryFlags(call_.index, kEveryTypeButMemo);
        char alias[256] = {}, name[256] = {}, display[256] = {};
        std::uint32_t key = 0;
        // A return of 0 means a field was delivered; any other value ends the walk.
        for (std::int32_t rc = call_.table->getFirstExportField(alias, name, display, &key); rc == 0;
             rc = call_.table->getNextExportField(alias, name, display, &key))
            fields_.AddListField(alias, name, display, static_cast<std::int32_t>(key));
    }
    restoreLists();
    updateExportButton();
}

// Walks the host's fields anew for each pair instead of searching fields_. With no table nothing
// is offered, so restoreLists reports each stored pair instead of restoring it.
bool PivotSpecModel::hostOffers(const std::string& alias, const std::string& name) {
    if (!call_.table) return false;
    call_.table->setExportEntryFlags(call_.index, kEveryTypeButMemo);
    char a[256] = {}, n[256] = {}, d[256] = {};
    std::uint32_t key = 0;
    for (std::int32_t rc = call_.table->getFirstExportField(a, n, d, &key); rc == 0;
         rc = call_.table->getNextExportField(a, n, d, &key))
        if (sameNoCase(a, alias) && sameNoCase(n, name)) return true;
    return false;
}

void PivotSpecModel::restoreLists() {
    int pair = 0;
    struct Part {
        SpecList& list;
        std::int16_t count;
        unsigned nameId;
    };
    Part parts[] = {{rows, spec_.i16(kSpecRowCount), kXtabRestoreRows},
                    {columns, spec_.i16(kSpecColumnCount), kXtabRestoreColumns},
                    {values, spec_.i16(kSpecValueCount), kXtabRestoreValues}};
    for (Part& part : parts) {
        // The pair number runs on across the three lists, because the field text holds rows, then
        // columns, then values. With 2 rows and 1 column, the first value is pair 3. It advances
        // for skipped pairs too, which keeps later ones aligned.
        for (int i = 0; i < part.count; ++i, ++pair) {
            std::string alias, name;
            if (!spec_.fieldPair(pair, alias, name)) continue;
            if (hostOffers(alias, name)) {
                part.list.entries.push_back({alias, name});
            } else {
                // A blank between the list's name and "List Box.", which the
                // texts alone run together.
                messages_.plain(xtabText(kXtabRestoreFirst, {alias, name}) + xtabText(part.nameId) + " " +
                                    xtabText(kXtabRestoreLast),
                                xtabText(kXtabLibraryCaption));
            }
        }
    }
}

void PivotSpecModel::updateExportButton() {
    // An export needs at least one row and one column; values are optional.
    if (!rows.entries.empty() && !columns.entries.empty())
        enabled_.insert(kIdExport);
    else
        enabled_.erase(kIdExport);
    if (values.entries.empty()) valueTypeSelection = -1;
}

void PivotSpecModel::AddSelectedField(int target) {
    SpecList& to = list(target);
    // Cleared before any check, so an add that fails leaves nothing selected in the target list.
    to.selected.clear();
    const ListRowField f = fields_.GetListRowField(fieldSelection);
    if (!f.isField()) return;
    const SpecEntry entry{f.alias, f.name};
    auto holds = [&](const SpecList& l) {
        for (const auto& e : l.entries)
            if (sameNoCase(e.text(), entry.text())) return true;
        return false;
    };
    // A field may stand only once in rows and columns together, while values accept any field,
    // even one already there.
    if (&to != &values && (holds(rows) || holds(columns))) {
        messages_.information(xtabText(kXtabAlreadyInList), xtabText(kXtabPivotCaption));
    } else {
        // The specification's limits: its field text and its value types.
        std::size_t text = 0;
        // Counts the text as finish will write it, with a line end after the alias and another
        // after the name: ORDERS and TOTAL take 6 + 5 + 2 = 13 bytes. The sum covers all three
        // lists because they share one field text.
        for (const SpecList* l : {&rows, &columns, &values})
            for (const auto& e : l->entries) text += e.alias.size() + e.name.size() + 2;
        if (text + entry.alias.size() + entry.name.size() + 2 > kSpecFieldTextSize ||
            (&to == &values && values.entries.size() >= static_cast<std::size_t>(kMaxValueFields))) {
            messages_.information(xtabText(kXtabTooManyFields), xtabText(kXtabPivotCaption));
        } else {
            to.entries.push_back(entry);
            to.caret = static_cast<int>(to.entries.size()) - 1;
            to.selected = {to.caret};
            // Moving the focus switches the buttons to the target list and drops the field
            // selection. For values it also gives the new entry a type through syncValueType,
            // which is why the caret is set first.
            focus(&to == &rows ? kIdRows : &to == &columns ? kIdColumns : kIdValues);
        }
    }
    updateExportButton();
}

void PivotSpecModel::removeSelected(SpecList& l, bool withTypes) {
    // Goes from the last selected place to the first, so an erase does not shift places still to
    // come: with 1 and 3 selected, 3 goes first and 1 still means the same entry. This relies on
    // the selection being in ascending order.
    for (auto it = l.selected.rbegin(); it != l.selected.rend(); ++it) {
        if (*it < 0 || *it >= static_cast<int>(l.entries.size())) continue;
        l.entries.erase(l.entries.begin() + *it);
        // Later types move down together with their entries.
        if (withTypes) spec_.removeValueType(*it);
    }
    l.selected.clear();
    l.caret = -1;
    focus(kIdFields);
    updateExportButton();
}

void PivotSpecModel::command(int id) {
    switch (id) {
    case kIdAddRows:
    case kIdAddColumns:
    case kIdAddValues:
        spec_.setChanged(true);
        // Row 0 is a heading whenever the list has rows, so it has no field to add. A selection of
        // -1 passes here and is stopped in AddSelectedField.
        if (fieldSelection != 0)
            AddSelectedField(id == kIdAddRows ? kIdRows : id == kIdAddColumns ? kIdColumns : kIdValues);
        updateExportButton();
        break;
    case kIdRemoveRows:
    case kIdRemoveColumns:
    case kIdRemoveValues:
        spec_.setChanged(true);
        removeSelected(list(id), id == kIdRemoveValues);
        break;
    // Only the flag is raised here; finish takes the choice itself from summary.
    case kIdSummary: spec_.setChanged(true); break;
    case kIdReset:
    case kIdRestore:
        enableAll(true, false, false, false);
        enabled_.erase(kIdExport);
        // Reset stops at empty lists. Restore fills them again from the block, whose field text
        // and counts stay as they were until finish rewrites them.
        for (SpecList* l : {&rows, &columns, &values}) *l = SpecList{};
        if (id == kIdRestore) {
            restoreLists();
            summary = spec_.i16(kSpecSummary) != 0;
            updateExportButton();
        }
        break;
    default: break;
    }
}

void PivotSpecModel::focus(int id) {
    // Keeps a selection in at most one of the three lists; null clears them all.
    auto clearOthers = [&](const SpecList* keep) {
        for (SpecList* l : {&rows, &columns, &values})
            if (l != keep) l->selected.clear();
    };
    switch (id) {
    case kIdFields:
        // Adding is possible only while the Fields list has the focus.
        enableAll(true, false, false, false);
        clearOthers(nullptr);
        valueTypeSelection = -1;
        enabled_.erase(kIdValueType);
        break;
    case kIdColumns:
    case kIdRows:
    case kIdValues: {
        SpecList& l = list(id);
        // Only the focused list gets its remove button, and only when it has something to remove.
        enableAll(false, id == kIdRows && !l.entries.empty(), id == kIdColumns && !l.entries.empty(),
                  id == kIdValues && !l.entries.empty());
        clearOthers(&l);
        fieldSelection = -1;
        fieldInfo.clear();
        if (id == kIdValues) {
            if (l.entries.empty()) {
                enabled_.erase(kIdValueType);
                valueTypeSelection = -1;
            } else {
                enabled_.insert(kIdValueType);
                syncValueType();
            }
        } else {
            valueTypeSelection = -1;
        }
        break;
    }
    default: break;
    }
}

void PivotSpecModel::fieldSelected(int row) {
    fieldSelection = row;
    fieldInfo.clear();
    const ListRowField f = fields_.GetListRowField(row);
    // For a heading or without a table, the info text stays empty.
    if (!f.isField() || !call_.table) return;
    char buffer[2048] = {};
    call_.table->getExportFieldValue(f.alias.c_str(), f.name.c_str(), f.displayText.c_str(),
                                     static_cast<std::uint32_t>(f.fieldIndex), buffer, 1024);
    fieldInfo = buffer;
}

void PivotSpecModel::syncValueType() {
    const int k = values.caret;
    if (k < 0 || k >= static_cast<int>(values.entries.size())) return;
    // Showing an unset type settles it as a count in the block, so the selected row and the stored
    // type agree.
    if (spec_.valueType(k) == kValueUnset) spec_.setValueType(k, kValueCount);
    valueTypeSelection = spec_.valueType(k);
}

void PivotSpecModel::valueCaret(int index) {
    values.caret = index;
    syncValueType();
}

void PivotSpecModel::valueTypeChosen(int type) {
    spec_.setChanged(true);
    valueTypeSelection = type;
    // With no valid caret the choice changes the selection but no stored type.
    if (values.caret >= 0 && values.caret < static_cast<int>(values.entries.size()))
        spec_.setValueType(values.caret, static_cast<std::int16_t>(type));
}

void PivotSpecModel::typeAhead(char letter) {
    const int row = fields_.typeAhead(fieldSelection, letter);
    // A result of -1 keeps the current selection. Going through fieldSelected refreshes the info
    // text along with the row.
    if (row >= 0) fieldSelected(row);
}

bool PivotSpecModel::toggleGroup(int row) {
    if (!fields_.toggleGroupAt(row)) return false;
    // Folding moves the rows below it, so the old row number could now point at another field.
    fieldSelection = -1;
    fieldInfo.clear();
    return true;
}

std::string PivotSpecModel::makeDataFileName() {
    std::string error;
    std::optional<std::filesystem::path> folder = files::privateWorkFolder(&error);
    if (!folder) return {};
    const std::string prefix = xtabText(kXtabDataFilePrefix).substr(0, 3);
    // The file is created so that the system settles on an unused name, then closed and removed.
    // Any failure gives an empty name.
    std::optional<files::TempFile> temp = files::createTempFile(*folder, prefix, "TMP", &error);
    if (!temp) return {};
    ::close(temp->fd);
    // Only the name is kept: the export makes the file.
    files::removeFile(temp->path);
    return temp->path.string();
}

// Reads the summary setting, the value types and the run settings from the block, so finish must
// store them before calling this.
void PivotSpecModel::buildCommandLine(const DialogEdges& d) {
    const std::string dataFile = makeDataFileName();
    spec_.setText(kSpecDataFile, 520, dataFile);
    std::string line = xtabText(kXtabProgram) + " " + argument(dataFile);
    // The counts and edges go out in a fixed order: 2 rows, 1 column, 1 value and zero edges give
    // " 2 1 1 0 0 0 0".
    for (std::int32_t n :
         {static_cast<std::int32_t>(rows.entries.size()), static_cast<std::int32_t>(columns.entries.size()),
          static_cast<std::int32_t>(values.entries.size()), d.left, d.top, d.right, d.bottom})
        line += " " + std::to_string(n);
    line += " " + xtabText(spec_.i16(kSpecSummary) ? kXtabSummary : kXtabDetail);
    for (std::size_t k = 0; k < values.entries.size(); ++k) {
        const std::int16_t type = spec_.valueType(static_cast<int>(k));
        line += " ";
        // A type outside the list adds no code, only the blank before it.
        if (type >= 0 && type < kValueTypeCount) line += xtabText(kXtabFirstValueCode + static_cast<unsigned>(type));
    }
    // With the run-time mark at 1 the stored destination decides, and a number other than 1 to 3
    // adds nothing. Otherwise the line asks for the display.
    if (spec_.i16(kSpecRunTime) == 1) {
        switch (spec_.i16(kSpecDestination)) {
        case 1: line += xtabText(kXtabToPrinter); break;
        case 2: line += xtabText(kXtabToFile) + argument(spec_.text(kSpecOutputFile, 260)) + " "; break;
        case 3: line += xtabText(kXtabToDisplay); break;
        default: break;
        }
    } else {
        line += xtabText(kXtabToDisplay);
    }
    spec_.setText(kSpecCommand, 2050, line);
}

void PivotSpecModel::finish(bool exportToo, const DialogEdges& dialog) {
    if (!call_.table) return;
    const auto* t = call_.table;
    t->setExportRunOptions(call_.index, kWorksheetSummary);
    spec_.setI16(kSpecSummary, summary ? 1 : 0);
    t->setExportRunOptions(call_.index, summary ? kWorksheetSummary : kWorksheetDetail);

    std::string text;
    bool refused = false;
    int k = 0;
    for (SpecList* l : {&rows, &columns, &values}) {
        for (const SpecEntry& e : l->entries) {
            // Two lines per field, in the order rows, columns, values, which is the layout
            // fieldPair and restoreLists count on.
            text += e.alias + "\n" + e.name + "\n";
            std::int32_t value = kGroupBy;
            if (l == &values) {
                // A value field whose type was never chosen is counted.
                if (spec_.valueType(k) == kValueUnset) spec_.setValueType(k, kValueCount);
                // Only values advance k, so it equals the entry's place in the values list; rows
                // and columns pass kGroupBy.
                value = spec_.valueType(k++);
            }
            // The first row field goes through the set call and the others through the add call.
            // Comparing addresses singles out that one entry whatever its text.
            const bool first = l == &rows && &e == &rows.entries.front();
            const std::int32_t rc =
                first
                    ? t->setExportSelectionField(call_.index, e.alias.c_str(), e.name.c_str(), nullptr, nullptr, value)
                    : t->addExportSelectionField(call_.index, e.alias.c_str(), e.name.c_str(), nullptr, nullptr, value);
            // A refusal does not end the loop, so each refused field gets its own message. The
            // lists and the command are still stored; only the export run is withheld.
            if (rc != 0) {
                refused = true;
                messages_.information(xtabText(kXtabFieldRefused, {e.alias, e.name}), spec_.text(kSpecCaption, 260));
            }
        }
    }
    spec_.setFieldText(text);
    spec_.setI16(kSpecRowCount, static_cast<std::int16_t>(rows.entries.size()));
    spec_.setI16(kSpecColumnCount, static_cast<std::int16_t>(columns.entries.size()));
    spec_.setI16(kSpecValueCount, static_cast<std::int16_t>(values.entries.size()));
    const auto total = static_cast<std::int16_t>(rows.entries.size() + columns.entries.size() + values.entries.size());
    // Compared before the new total overwrites the old one: 3 stored and 4 now marks the block
    // changed, so StoreExportSpec sends it back.
    if (total != spec_.i16(kSpecFieldTotal)) spec_.setChanged(true);
    spec_.setI16(kSpecFieldTotal, total);

    buildCommandLine(dialog);
    // The command is read back from the block, so the host receives the same text that is stored,
    // including any cut made by setText.
    t->setExportCommand(call_.index, spec_.text(kSpecCommand, 2050).c_str(), 1);
    t->setExportOutputFile(call_.index, spec_.text(kSpecDataFile, 520).c_str());
    if (exportToo && !refused) t->runExport(call_.index);
}

}  // namespace kz::xtab
