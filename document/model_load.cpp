#include "document/model_load.h"
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "document/master_scope_store.h"
#include "document/repio.h"
#include "document/report_formats.h"
#include "document/sql_builtins.h"
#include "document/sql_calculations.h"
#include "document/sql_report_source.h"
#include "expr/run/interpreter_model.h"
#include "expr/compile/compile.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/field_dictionary.h"
#include "model/composite.h"
#include "model/containers.h"
#include "model/field_entry.h"
#include "model/query_code.h"
#include "model/engine_errors.h"
#include "model/table_slot.h"
#include "model/tandem.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "services/file_locations.h"
#include "services/units.h"
#include "platform/codepage/codepage.h"
#include "sql/sql_tables.h"
#include <algorithm>
#include <array>
#include <limits>
#include <optional>

namespace kz::doc {

namespace {

using kz::codepage::equalNoCase;

std::string typeName(std::uint32_t type) {
    if (type & kz::kFfNumeric) return "Numeric";
    if (type & kz::kFfDate) return "Date";
    if (type & kz::kFfDateTime) return "DateTime";
    if (type & kz::kFfTime) return "Time";
    if (type & kz::kFfLogical) return "Logical";
    if (type & kz::kFfMemo) return "Memo";
    return "Character";
}

// The stored file name of a Windows path ("C:\DATA\ORDERS.DBF" -> "ORDERS.DBF").
std::string storedFileName(const std::string& path) {
    const auto slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string hexText(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

constexpr std::uint32_t kMaxStoredFieldNumber = 1u << 20;
constexpr std::uint32_t kOptDictionaryCalc = 0x1;  // a calculation the report dictionary added
constexpr unsigned kStrTableFileNotFound = 1046;   // "%s not found"
constexpr unsigned kStrCannotOpenPicture = 736;    // "Cannot open picture file\n%s"
// The user's turn is repeated while the chosen file fails; a bound keeps a
// locator that always answers the same path from asking for ever.
constexpr int kMaxLocateTries = 32;
// Shown when a Tandem relation's index cannot be made: its path and key.
constexpr std::string_view kTandemCreateFailed = "Unable to create Tandem file %s, Key Expression: %s";

bool usedByLayout(const FieldBlock& f) { return (f.flags & 0x8000u) == 0; }  // stored inverted

// The partial length a relation without a stored one takes from its link: a
// character link shorter than the key matches the key's first characters.
// A link field gone from its table stands in with a width of 1, which says
// nothing of the link: the relation keeps a full match until it is edited.
std::int32_t impliedPartialLength(const kz::CKzComposite& model, const kz::TableSlot& slot) {
    const kz::FieldEntry* link = model.GetFieldEntry(slot.linkField);
    constexpr std::uint32_t kNotCharacter = 0x30304;
    constexpr std::uint32_t kMissingFromDatabase = 0x100;
    if (link && !(link->useFlags & kMissingFromDatabase) && !(link->fieldFlags & kNotCharacter) && link->width > 0 &&
        link->width < slot.keyLength - 1)
        return link->width;
    return 0;
}

// "Convert DATETIME fields to DATE fields?"
constexpr unsigned kStrConvertDatetime = 3334;

// The path of a file the user is told of and asked for, on the status bar
// for as long as that lasts.
class ShownPath {
public:
    ShownPath(FileLocator& locator, const std::string& path) : locator_(locator) { locator_.showPath(path); }
    ~ShownPath() { locator_.showPath({}); }
    ShownPath(const ShownPath&) = delete;
    ShownPath& operator=(const ShownPath&) = delete;

private:
    FileLocator& locator_;
};

class Loader {
public:
    Loader(CKzDoc& d, kz::CKzComposite& m) : doc(d), model(m) { storedTables.fill(-1); }
    CKzDoc& doc;
    kz::CKzComposite& model;
    ModelLoadResult res;
    std::vector<std::pair<int, std::int32_t>> pendingSources;  // entry, stored source
    std::vector<std::pair<int, ParameterData>> parameters;
    int parametersRead = 0;
    std::vector<std::pair<const kz::FieldEntry*, std::int32_t>> conditionKinds;  // total, stored condition kind
    int currentTable = 0;               // the table placed data fields are matched in
    std::array<int, 100> storedTables;  // stored table number -> slot, -1 none
    bool missingLinkField = false;

    // The read changed the report (a file found elsewhere, a field gone):
    // it stays modified once the open is done, so closing asks to save.
    void markChanged() {
        doc.modified = true;
        if (kz::CKzRepIO* io = doc.RepIO()) io->changedWhileLoading = true;
    }

    // A warning that the user may answer with Cancel to abandon the load.
    bool warn(const std::string& text) { return doc.MessageDialog(kz::kMsgOkCancel, text) != kz::kIdCancel; }

    void remember(std::uint32_t stored, int current) {
        // A damaged number far past any field list is not remembered (it would
        // size the map by itself).
        if (stored >= kMaxStoredFieldNumber) return;
        if (res.storedToCurrent.size() <= stored) res.storedToCurrent.resize(stored + 1, -1);
        res.storedToCurrent[stored] = current;
    }

    int current(std::int32_t stored) const {
        if (stored < 0 || static_cast<std::size_t>(stored) >= res.storedToCurrent.size()) return -1;
        return res.storedToCurrent[static_cast<std::size_t>(stored)];
    }

    // What the search for moved files knows of the report.
    kz::PathContext pathContext() const {
        kz::PathContext ctx;
        const kz::TableSlot* master = model.Slot(0);
        ctx.masterTablePath = master && !master->path.empty() ? master->path : doc.content.masterPath;
        ctx.dataDirectory = doc.dataDirectory;
        ctx.reportPath = std::string(doc.paths.get(kz::kPathReportFile));
        ctx.defaultIndexExt = model.settings.indExt;
        return ctx;
    }

    kz::LocateSettings locateSettings() const {
        kz::LocateSettings s;
        s.dataDirectory = doc.dataDirectory;
        s.indexExt = model.settings.indExt;
        return s;
    }

    // The file a candidate names when it is there, found folder by folder
    // without regard to case (drive letters and backslashes mapped).
    static std::optional<std::string> existingFile(const std::string& candidate) {
        auto found = kz::files::findExisting(candidate);
        if (!found || !kz::files::isRegularFile(*found)) return std::nullopt;
        return kz::files::fromNativePath(*found);
    }

    // Opens a table the report names: each candidate in turn while the
    // failure is one the user can cure (the file is not there), then the
    // user's turn, repeated while the chosen file fails too. False after
    // the message (or when the user cancelled).
    bool openTableSearching(const std::string& stored, const std::vector<std::string>& candidates, bool master,
                            const std::string& alias, int& slot) {
        const char* aliasText = alias.empty() ? nullptr : alias.c_str();
        // The master goes to slot 0 through the model's own opening.
        auto open = [&](std::string& path) {
            slot = master ? 0 : -1;
            return master ? model.OpenMasterTable(true, false, &path)
                          : model.source().openTable(path, slot, true, aliasText);
        };
        kz::EngineError code = kz::EngineError::CannotOpenTable;
        for (std::string path : candidates) {  // the opener may rewrite the path
            code = open(path);
            if (code == kz::EngineError::Ok) return true;
            if (kz::CKzComposite::IsUnrecoverableOpenError(code)) return tableMessage(stored, code);
        }
        std::string asked = stored;
        bool missing = std::none_of(candidates.begin(), candidates.end(),
                                    [](const std::string& c) { return kz::files::findExisting(c).has_value(); });
        for (int tries = 0; tries < kMaxLocateTries; ++tries) {
            const ShownPath shown(*doc.fileLocator, asked);
            locateMessage(asked, code, missing);
            const auto chosen = doc.fileLocator->locate(
                kz::tableOrIndexRequest(asked, true, master, static_cast<int>(code), locateSettings()));
            if (!chosen || chosen->empty()) return false;
            std::string path = *chosen;
            code = open(path);
            if (code == kz::EngineError::Ok) {
                markChanged();  // the report now names the chosen file
                return true;
            }
            if (kz::CKzComposite::IsUnrecoverableOpenError(code)) return tableMessage(*chosen, code);
            asked = *chosen;
            missing = !kz::files::findExisting(*chosen).has_value();
        }
        return false;
    }

    // A report that takes its tables from a database container reads the
    // container first: its tables are named by it and their fields get its
    // long names. A container no longer at its stored path is looked for
    // under its file name in the report's folder and the data directory,
    // then the user is told and may look for it; a container found
    // elsewhere is the report's from now on. A container that cannot be
    // read (or that the user did not find) is said, and the tables open by
    // their files as they would without one.
    void useReportContainer() {
        kz::DatabaseContainer& list = kz::programContainer();
        if (model.container == &list) model.container = &kz::noDatabaseContainer();
        list.clear();
        list.active = false;
        if (!doc.content.containerPath || doc.content.containerPath->empty()) return;
        const std::string stored = *doc.content.containerPath;
        bool elsewhere = false;
        std::optional<std::string> found = findContainer(stored, elsewhere);
        if (!found) {
            elsewhere = true;
            doc.MessageDialog(kz::kMsgError, kz::ContainerResult{kz::ContainerStatus::CannotOpen,
                                                                 std::string(kz::files::fileNamePart(stored))}
                                                 .message());
            found = doc.fileLocator->locate(kz::containerFileRequest(stored));
            if (!found || found->empty()) return;
        }
        const kz::ContainerResult read = list.read(*found);
        if (read.status != kz::ContainerStatus::Ok) {
            doc.MessageDialog(kz::kMsgError, read.message());
            list.clear();
            return;
        }
        if (elsewhere) {
            doc.content.containerPath = *found;
            markChanged();
        }
        list.active = true;
        model.container = &list;
    }

    // The container at its stored path, else under its file name in the
    // report's folder, else in the data directory (elsewhere: not at the
    // stored path).
    std::optional<std::string> findContainer(const std::string& stored, bool& elsewhere) const {
        const kz::PathContext ctx = pathContext();
        std::vector<std::string> candidates{stored};
        if (!ctx.reportPath.empty()) candidates.push_back(kz::candidatePath(kz::kPathReportDir, stored, ctx));
        if (!doc.dataDirectory.empty()) candidates.push_back(kz::candidatePath(kz::kPathDataDir, stored, ctx));
        for (std::size_t i = 0; i < candidates.size(); ++i) {
            elsewhere = i > 0;
            if (auto file = existingFile(candidates[i])) return file;
        }
        return std::nullopt;
    }

    // A table the report names by its container's name is first looked
    // for where the container says it is (the container may have moved
    // with its tables).
    void putContainerPathFirst(const std::optional<std::string>& name, std::vector<std::string>& candidates) const {
        if (!name || name->empty() || !model.container->inUse()) return;
        if (auto path = model.container->pathOfTable(*name)) candidates.insert(candidates.begin(), *path);
    }

    // The master table: with record 30 (the report lay beside it) first the
    // report's folder with the stored file name, then the stored path, the
    // data directory with the file name (with record 52 the report's folder
    // after it), and the user.
    bool openMaster() {
        const auto& c = doc.content;
        if (c.masterPath.empty()) {
            // A report without master table: the report dictionary's
            // report-wide calculations are all its tables bring.
            doc.reloadReportDictionary();
            return true;
        }
        const kz::PathContext ctx = pathContext();
        std::vector<std::string> candidates;
        if (c.masterInReportDir && !ctx.reportPath.empty())
            candidates.push_back(kz::candidatePath(kz::kPathReportDir, c.masterPath, ctx));
        candidates.push_back(c.masterPath);
        if (!doc.dataDirectory.empty()) candidates.push_back(kz::candidatePath(kz::kPathDataDir, c.masterPath, ctx));
        // A report saved with its table named relative to the folder its
        // program was started in finds the table beside it at last.
        if (!c.masterInReportDir && !ctx.reportPath.empty())
            candidates.push_back(kz::candidatePath(kz::kPathReportDir, c.masterPath, ctx));
        putContainerPathFirst(c.containerMasterName, candidates);
        int slot = -1;
        if (!openTableSearching(c.masterPath, candidates, true, c.alias, slot)) return false;
        storedTables[0] = slot;
        // The table opens under its default alias; the report's expressions
        // name it by the alias it was saved with.
        if (kz::TableSlot* master = model.Slot(0); master && !c.alias.empty()) {
            master->alias = c.alias.substr(0, 8);
        }
        return true;
    }

    kz::FieldEntry* newEntry(const PlacedEntry& p, const std::string& name) {
        kz::FieldEntry* e = model.AddFieldEntry();
        if (!e) return nullptr;
        doc.entryLayouts.emplace_back(e, p);
        e->name = name;
        e->fieldFlags = fieldFlagsFromStored(p.field.flags);
        e->kindFlags = static_cast<std::uint8_t>(p.field.flagByte & ~1u);
        e->picture = fixCharacterPicture(e->fieldFlags, p.field.pic);
        e->format2 = p.field.pic2;
        // The second and third flag words; bit 0x80 of the second is only a
        // mark while the file is read.
        e->useFlags = p.field.flags2 & ~0x80u;
        if (e->useFlags & 0x05u) e->measuredWidth = static_cast<std::int32_t>(p.layout.hinCm);
        e->optionFlags = p.field.flags3;
        e->displayWidth = static_cast<std::int32_t>(p.field.length);
        e->decimals = p.field.decimals;
        e->fontNumber = p.layout.font;
        e->pointSize = static_cast<std::int32_t>(p.layout.hpoints);
        return e;
    }

    // A stored table number as a slot: numbers with bit 0x80 pass unchanged.
    int mapTable(std::uint8_t stored) const {
        if (stored & 0x80) return stored;
        return stored < storedTables.size() ? storedTables[stored] : -1;
    }

    // The first entry that is not a duplicate, of the stored type (with the
    // calculation bit), of the table (calculations of any table), named so.
    int findField(const std::string& name, std::uint32_t storedType, int table) const {
        const std::uint32_t want = storedType & (kz::kFfTypeMask | kz::kFfCalculation);
        for (std::size_t i = 0; i < model.fields.size(); ++i) {
            const auto& e = *model.fields[i];
            if (e.isDuplicate() || (e.fieldFlags & (kz::kFfTypeMask | kz::kFfCalculation)) != want) continue;
            // A total links from its own name: its table is settled only
            // once every record is read.
            if (!(want & kz::kFfCalculation) && e.tableSlot != table && !e.isTotal()) continue;
            if (equalNoCase(e.name, name)) return static_cast<int>(i);
        }
        return -1;
    }

    // A table as the reader's messages name it: a table slot by its file
    // name without folder and extension, upper-cased ("ORDERS"); the text
    // file by its name; any other number in hexadecimal ("0xfd").
    std::string tableName(int table) const {
        if (table == kz::kClassTextFile && doc.content.textFile) return storedFileName(doc.content.textFile->path);
        const kz::TableSlot* slot = table == 0 ? nullptr : model.Slot(table);
        if (table != 0 && !slot) return "0x" + hexText(static_cast<unsigned>(table));
        std::string name = storedFileName(table == 0 ? doc.content.masterPath : slot->path);
        if (const auto dot = name.rfind('.'); dot != std::string::npos) name.erase(dot);
        for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return name;
    }

    // The SQL edition: a date field of the report that a data source now
    // gives as a date-time column becomes a date field again, or stays
    // date-time, as DatetimeCompatibility says (asked once per read).
    std::optional<bool> convertDatetime;
    bool takesDatetimeColumn(kz::FieldEntry& e, std::uint32_t storedType) {
        if (storedType != kz::kFfDate || (e.fieldFlags & kz::kFfTypeMask) != kz::kFfDateTime) return false;
        const kz::sql::SqlTables* sql = kz::sql::SqlTables::of(model);
        if (!sql) return false;
        if (!convertDatetime) {
            switch (const_cast<kz::sql::SqlTables*>(sql)->session().settings.datetimeCompatibility) {
            case 0: convertDatetime = true; break;
            case 3: convertDatetime = false; break;
            default:
                convertDatetime =
                    doc.MessageDialog(kz::kMsgQuestionYes, kz::messageText(kStrConvertDatetime)) == kz::kIdYes;
                break;
            }
        }
        if (*convertDatetime) {
            e.fieldFlags = (e.fieldFlags & ~kz::kFfTypeMask) | kz::kFfDate;
            e.typeLetter = 'D';
        }
        return true;
    }

    bool dataField(const DataFieldItem& f) {
        const std::uint32_t type = fieldFlagsFromStored(f.entry.field.flags) & kz::kFfTypeMask;
        for (std::size_t i = 0; i < model.fields.size(); ++i) {
            auto& e = *model.fields[i];
            if (e.isDuplicate() || e.tableSlot != currentTable || !equalNoCase(e.name, f.name)) continue;
            if ((e.fieldFlags & kz::kFfTypeMask) != type && !takesDatetimeColumn(e, type)) continue;
            e.name = f.name;  // the stored letter case
            e.picture = fixCharacterPicture(e.fieldFlags, f.entry.field.pic);
            e.format2 = f.entry.field.pic2;  // a date-time's time part, a time's format
            e.displayWidth = static_cast<std::int32_t>(f.entry.field.length);
            e.decimals = f.entry.field.decimals;
            e.optionFlags = f.entry.field.flags3;
            // The width the report fixed in its unit, or none.
            e.useFlags = (e.useFlags & ~0x05u) | (f.entry.field.flags2 & 0x05u);
            e.measuredWidth = (e.useFlags & 0x05u) ? static_cast<std::int32_t>(f.entry.layout.hinCm) : 0;
            doc.entryLayouts.emplace_back(&e, f.entry);
            remember(f.entry.field.number, static_cast<int>(i));
            return true;
        }
        if (!usedByLayout(f.entry.field) || doc.quietData) return true;
        const std::string table = tableName(currentTable);
        const int text =
            currentTable == kz::kClassTextFile && (type & kz::kFfMemo) ? kStrFieldMissingInFile : kStrFieldMissing;
        return warn(kz::messageText(
            text, {std::string_view(typeName(type)), std::string_view(f.name), std::string_view(table)}));
    }

    // Where a related table or an index is looked for: the stored path made
    // usable (a bare name beside the master table, the master's drive in
    // front of a rooted path), then the master table's folder, the data
    // directory and the report's folder; indexes also under the default
    // index extension.
    std::vector<std::string> candidatesOf(const std::string& stored, bool index) const {
        std::vector<std::string> out;
        for (auto& c : kz::searchCandidates(stored, !index, pathContext())) out.push_back(std::move(c.path));
        return out;
    }

    // Pictures kept as files: found where they moved like the tables (and in
    // the picture folder); one found nowhere is asked for, and when the user
    // goes on without it keeps its stored path, so that the run names it
    // when it is drawn.
    void findPictures() {
        for (auto& picture : doc.pictures) {
            if (picture.path.empty() || picture.field) continue;
            std::vector<std::string> candidates = candidatesOf(picture.path, false);
            if (!doc.imageDirectory.empty())
                candidates.push_back(kz::candidatePath(kz::kPathDataDir, picture.path, [&] {
                    kz::PathContext ctx = pathContext();
                    ctx.dataDirectory = doc.imageDirectory;
                    return ctx;
                }()));
            bool found = false;
            for (const auto& candidate : candidates)
                if (auto existing = existingFile(candidate)) {
                    picture.path = *existing;
                    found = true;
                    break;
                }
            if (!found) locatePicture(picture);
        }
    }

    // A picture found nowhere: the user is told and may point at it (OK) or
    // go on without it (Ignore); a file chosen replaces the stored one.
    void locatePicture(kz::doc::PictureObject& picture) {
        const std::string name(kz::files::fileNamePart(picture.path));
        // The status bar shows the whole path while the user decides.
        const ShownPath shown(*doc.fileLocator, picture.path);
        if (doc.MessageDialog(kz::kMsgErrorIgnore, kz::messageText(kStrCannotOpenPicture, {std::string_view(name)})) !=
            kz::kIdOk)
            return;
        kz::LocateSettings settings = locateSettings();
        settings.imageDir = doc.imageDirectory;
        const auto chosen = doc.fileLocator->locate(kz::pictureFileRequest(picture.path, settings));
        if (!chosen || chosen->empty()) return;
        picture.path = *chosen;
        markChanged();
    }

    // An index file the report names: the first candidate that is there,
    // else the user's turn (an empty answer leaves the table without this
    // index). Nothing when no file was found or chosen.
    std::optional<std::string> findIndexFile(const std::string& stored, bool master, bool& cancelled) {
        cancelled = false;
        for (const auto& candidate : candidatesOf(stored, true))
            if (auto found = existingFile(candidate)) return found;
        const ShownPath shown(*doc.fileLocator, stored);
        locateMessage(stored, kz::EngineError::CannotOpenIndex);
        const auto chosen = doc.fileLocator->locate(kz::tableOrIndexRequest(
            stored, false, master, static_cast<int>(kz::EngineError::CannotOpenIndex), locateSettings()));
        if (!chosen) {
            cancelled = true;
            return std::nullopt;
        }
        markChanged();
        if (chosen->empty()) return std::nullopt;
        return chosen;
    }

    // A file the load gives up on: its name, then what is wrong with it.
    bool tableMessage(const std::string& stored, kz::EngineError code) {
        doc.MessageDialog(kz::kMsgError,
                          kz::formatMessage("%s: %s", {std::string_view(storedFileName(stored)),
                                                       std::string_view(model.GetEngineErrorText(code))}));
        return false;
    }

    // Before the user is asked where a file is: what is wrong, then the
    // file's name. A table that is nowhere is said to be missing, with the
    // path it was looked for at, not to be in use.
    void locateMessage(const std::string& stored, kz::EngineError code, bool missing = false) {
        if (missing && code == kz::EngineError::CannotOpenTable) {
            const std::string path = kz::files::resolvePath(stored).string();
            doc.MessageDialog(kz::kMsgError, kz::messageText(kStrTableFileNotFound, {std::string_view(path)}));
            return;
        }
        doc.MessageDialog(kz::kMsgError, kz::formatMessage("%s: %s", {std::string_view(model.GetEngineErrorText(code)),
                                                                      std::string_view(storedFileName(stored))}));
    }

    // The master index: looked for like a related table's file, under the
    // default index extension too; the user's turn when it is nowhere (an
    // empty choice goes on without master index). It opens as the master
    // table's scope index. A key type other than the stored one warns and
    // resets the scope (a FoxPro index names no key type of its own: the
    // stored one stands).
    bool openMasterIndex() {
        auto& c = doc.content;
        kz::TableSlot* master = model.Slot(0);
        if (c.masterPath.empty() || c.index.path.empty() || !master) return true;
        bool cancelled = false;
        const auto path = findIndexFile(c.index.path, true, cancelled);
        if (cancelled) return false;
        if (!path) {
            c.index = MasterIndex{};
            return true;
        }
        kz::EngineError opened = model.OpenScopeIndex(*path, c.index.tag.value_or(std::string()));
        if (!model.source().hasIndex(0) && c.index.tag && !c.index.tag->empty() && !doc.viewerMode) {
            // The saved tag is gone from the index: the designer's user may
            // pick another one, once; without one the read ends quietly.
            // The viewer reports the index it cannot open.
            std::uint32_t allowed = 0;
            bool tagNeeded = false;
            // A file of tags that does not open with the saved one.
            if (model.GetIndexKeyTypes(*path, std::string(), allowed, tagNeeded) == kz::EngineError::Ok && tagNeeded) {
                model.CloseScopeIndex();
                const std::string status = kz::messageText(
                    kStrSavedTagMissing, {std::string_view(*c.index.tag), std::string_view(storedFileName(*path))});
                const auto chosen = doc.fileLocator->chooseIndexTag(*path, *c.index.tag, status);
                if (!chosen || chosen->empty()) return false;
                c.index.tag = *chosen;
                opened = model.OpenScopeIndex(*path, *chosen);
                if (model.source().hasIndex(0)) markChanged();
            }
        }
        if (!model.source().hasIndex(0)) {
            model.CloseScopeIndex();
            // A damaged index is named for what is wrong with it, not as a
            // file that may be in use; a tag the file lacks stays "cannot
            // open" (the generic text would name no table).
            if (opened == kz::EngineError::Ok || opened == kz::EngineError::IndexTagMissing)
                opened = kz::EngineError::CannotOpenIndex;
            return tableMessage(c.index.path, opened);
        }
        char open = model.scope.type;
        const char stored = static_cast<char>(c.index.keyType);
        if ((master->state & kz::kStFoxIndex) && stored != 0) open = stored;
        // A dBASE numeric index holds dates as day numbers too: a stored
        // type the index's kind allows stands.
        std::uint32_t allowed = 0;
        bool tagNeeded = false;
        if (stored != 0 && open != stored &&
            model.GetIndexKeyTypes(*path, c.index.tag.value_or(std::string()), allowed, tagNeeded) ==
                kz::EngineError::Ok &&
            (allowed & kz::keyTypeOfLetter(stored)) != 0)
            open = stored;
        if (c.index.keyType != 0 && open != static_cast<char>(c.index.keyType)) {
            doc.MessageDialog(kz::kMsgWarning, kz::messageText(kStrIndexDiscrepancy));
            c.scope = Scope{};
        }
        c.index.keyType = static_cast<std::uint8_t>(open);
        model.scope.type = open;
        return model.AllocScopeValues() == kz::EngineError::Ok;
    }

    // The scope's bounds and the fields they are taken from: record
    // numbers, the keys' bytes, or a numeric key's text.
    void applyScope() {
        const Scope& sc = doc.content.scope;
        kz::ScopeState& scope = model.scope;
        auto copyBytes = [](std::vector<std::uint8_t>& to, const Bytes& from, std::size_t at) {
            if (to.size() <= at) return;
            const std::size_t n = std::min(from.size(), to.size() - at - 1);
            std::fill(to.begin() + static_cast<std::ptrdiff_t>(at), to.end(), 0);
            std::copy(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n),
                      to.begin() + static_cast<std::ptrdiff_t>(at));
        };
        if (scope.type == 0) {
            scope.lowRecord = static_cast<std::int32_t>(std::min<std::uint32_t>(sc.lowRecord, 0x7FFFFFFF));
            scope.highRecord = static_cast<std::int32_t>(std::min<std::uint32_t>(sc.highRecord, 0x7FFFFFFF));
        } else if (scope.type == 'N') {
            const std::size_t at = model.ScopeHasTextKeys() ? 0 : 8;
            copyBytes(scope.lowKey, Bytes(sc.lowText.begin(), sc.lowText.end()), at);
            copyBytes(scope.highKey, Bytes(sc.highText.begin(), sc.highText.end()), at);
            if (model.ScopeHasTextKeys() && sc.highText.empty() && !scope.highKey.empty()) scope.highKey[0] = 0xFF;
            model.ConvertNumericScopeTexts();
        } else {
            // Keys as stored: texts, or the double and its text.
            auto raw = [](std::vector<std::uint8_t>& to, const Bytes& from) {
                if (from.empty() || to.empty()) return;
                const std::size_t n = std::min(from.size(), to.size());
                std::fill(to.begin(), to.end(), 0);
                std::copy(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(n), to.begin());
            };
            raw(scope.lowKey, sc.lowKey);
            raw(scope.highKey, sc.highKey);
        }
        if (sc.low32 && *sc.low32 >= 0) model.scopeLowField = current(*sc.low32);
        if (sc.high32 && *sc.high32 >= 0) model.scopeHighField = current(*sc.high32);
        // The texts the Master Table dialog shows and compares against: a
        // bound taken from a field has none, the others read as the user
        // would type them.
        for (const bool high : {false, true}) {
            const bool fromField = (high ? model.scopeHighField : model.scopeLowField) >= 0;
            model.expressions().setStoredScopeText(model, high ? 1 : 0,
                                                   fromField ? std::string() : model.FormatScopeValue(high, 0));
        }
    }

    // A related table: its link field (a placeholder kept out of the layout
    // when the field is gone, so that the relation survives), the table
    // opened into a new slot, the relation kept on the slot and handed to
    // the data engine's index set-up when it is there.
    bool relatedTable(const RelatedTableItem& t) {
        if (kz::sql::SqlTables* sql = kz::sql::SqlTables::of(model)) {
            int slot = -1;
            if (!openSqlRelated(doc, model, *sql, t, storedTables, slot)) return false;
            currentTable = slot;
            for (auto& f : model.fields)
                if (f->tableSlot == slot) f->newFieldMark = true;
            return true;
        }
        const int linkSlot = mapTable(t.linkTable);
        if (linkSlot < 0) {
            doc.MessageDialog(kz::kMsgError, kz::messageText(kStrErrorReadingReport));
            return false;
        }
        int linkField = findField(t.linkField, t.linkType, linkSlot);
        if (linkField < 0) {
            kz::FieldEntry* e = model.AddFieldEntry();
            if (!e) return false;
            e->name = t.linkField;
            e->tableSlot = static_cast<std::uint8_t>(linkSlot);
            e->fieldFlags = t.linkType & ~static_cast<std::uint32_t>(kz::kFfCalculation);
            e->kindFlags = 0x1;   // kept out of the layout
            e->useFlags = 0x100;  // missing from the database
            e->width = 1;
            e->displayWidth = 1;
            linkField = model.GetFieldIndex(e);
            missingLinkField = true;
        }
        int slot = -1;
        std::vector<std::string> candidates = candidatesOf(t.path, false);
        putContainerPathFirst(t.containerName, candidates);
        if (!openTableSearching(t.path, candidates, false, t.alias, slot)) return false;
        kz::TableSlot* s = model.Slot(slot);
        if (!s) return false;
        s->tableNumber = t.table;
        s->relationFlags = static_cast<std::uint8_t>(
            t.flags & (kz::kRelScan | kz::kRelNoMatchMask | kz::kRelGroupTerminates | kz::kRelApproximate));
        s->linkField = linkField;
        s->tandem = t.tandemKey ? 1 : 0;
        s->tandemKey = t.tandemKey.value_or(std::string());
        s->partialMatchLength = t.partialLength ? *t.partialLength : 0;
        if (t.containerName) s->containerName = *t.containerName;
        s->tagName = t.tag.value_or(std::string());
        s->indexPath = t.indexPath;
        if (s->tandem && !tandemIndexFor(*s)) return false;
        if (!s->tandem && !t.indexPath.empty() && static_cast<unsigned char>(t.indexPath[0]) != 0xFF) {
            bool cancelled = false;
            const auto found = findIndexFile(t.indexPath, false, cancelled);
            if (cancelled) return false;
            if (found) s->indexPath = *found;
        }
        // The data engine's index set-up records the relation and puts the
        // table in its level and in the relation tree.
        const int kind = (t.flags & kz::kRelScan) ? 2 : (t.flags & kz::kRelApproximate) ? 1 : 0;
        // The viewer builds its own Tandem index before the relation is set.
        if (s->tandem == kz::kTandemViewerIndex && !buildTandem(slot)) return false;
        kz::EngineError code = model.source().setTableIndex(linkSlot, slot, linkField, s->indexPath, kind,
                                                            t.flags & kz::kRelNoMatchMask, s->tagName);
        if (code == kz::EngineError::RelatedIndexOpen && s->tandem == kz::kTandemIndex) {
            // The designer's Tandem index was deleted above: made again on
            // the key expression, then the relation is set once more.
            if (!buildTandem(slot)) return false;
            code = model.source().setTableIndex(linkSlot, slot, linkField, s->indexPath, kind,
                                                t.flags & kz::kRelNoMatchMask, s->tagName);
        }
        if (code == kz::EngineError::IndexTagMissing) {
            // The saved tag is gone from the index: the user may pick another
            // one, once; without one the read ends quietly. A viewer has
            // nobody to pick one: the read ends with the message.
            const std::string status = kz::messageText(
                kStrSavedTagMissing, {std::string_view(s->tagName), std::string_view(storedFileName(s->indexPath))});
            if (doc.viewerMode) {
                doc.MessageDialog(kz::kMsgError, status);
                return false;
            }
            const auto chosen = doc.fileLocator->chooseIndexTag(s->indexPath, s->tagName, status);
            if (!chosen || chosen->empty()) return false;
            s->tagName = *chosen;
            code = model.source().setTableIndex(linkSlot, slot, linkField, s->indexPath, kind,
                                                t.flags & kz::kRelNoMatchMask, s->tagName);
            if (code == kz::EngineError::Ok) markChanged();
        }
        if (code != kz::EngineError::Ok) return tableMessage(t.indexPath, code);
        // Without a stored partial length, a character link shorter than the
        // key matches the key's first characters.
        if (!t.partialLength) s->partialMatchLength = impliedPartialLength(model, *s);
        if (t.table < storedTables.size() && storedTables[t.table] < 0) storedTables[t.table] = slot;
        currentTable = slot;
        // The table's fields still want their layout defaults.
        for (auto& f : model.fields)
            if (f->tableSlot == slot) f->newFieldMark = true;
        return true;
    }

    // A Tandem relation's index is made anew in the private work folder
    // under the relation's alias (in the viewer with a suffix of its own):
    // the old file goes. An alias that is no plain name names no file.
    bool tandemIndexFor(kz::TableSlot& s) {
        std::optional<std::filesystem::path> path;
        if (doc.viewerMode) {
            // Seeded by the time to the millisecond; a name another run
            // holds now is passed over, since that run removes its index
            // when it ends.
            const auto now = std::chrono::system_clock::now().time_since_epoch();
            auto seed =
                static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count() +
                                           std::chrono::duration_cast<std::chrono::milliseconds>(now).count() % 1000);
            for (int attempt = 0; attempt < 100; ++attempt, ++seed) {
                path = kz::TandemIndexPath(std::string_view(s.alias), std::string_view(kz::MakeTandemSuffix(seed)));
                if (!path || !kz::files::fileExists(*path)) break;
            }
        } else {
            path = kz::TandemIndexPath(std::string_view(s.alias));
        }
        if (!path) {
            s.indexPath.clear();
            doc.MessageDialog(kz::kMsgError, tandemFailureText(s));
            return false;
        }
        s.indexPath = path->string();
        s.tagName.clear();
        s.tandem = doc.viewerMode ? kz::kTandemViewerIndex : kz::kTandemIndex;
        std::error_code ec;
        std::filesystem::remove(*path, ec);
        return true;
    }

    bool buildTandem(int slot) {
        kz::TableSlot* s = model.Slot(slot);
        if (s && model.source().buildTandemIndex(slot)) return true;
        if (s) doc.MessageDialog(kz::kMsgError, tandemFailureText(*s));
        return false;
    }

    static std::string tandemFailureText(const kz::TableSlot& s) {
        return kz::formatMessage(kTandemCreateFailed, {std::string_view(s.indexPath.empty() ? s.alias : s.indexPath),
                                                       std::string_view(s.tandemKey)});
    }

    // The text file: attached through the record model's text-file change
    // under the alias made from its name; a file that moved is looked for
    // beside the master table and in the data directory, then the user is
    // asked for it.
    bool textFile() {
        auto& tf = *doc.content.textFile;
        // Without the data engine's reader of text files there are no fields
        // to match: the source stays with the content as it was read.
        if (!kz::expr::textFileService(model).open) return true;
        const kz::PathContext ctx = pathContext();
        std::vector<std::string> candidates{tf.path, kz::candidatePath(kz::kPathMasterDir, tf.path, ctx)};
        if (!doc.dataDirectory.empty()) candidates.push_back(kz::candidatePath(kz::kPathDataDir, tf.path, ctx));
        std::optional<std::string> path;
        for (const auto& candidate : candidates)
            if ((path = existingFile(candidate))) break;
        if (!path) {
            const ShownPath shown(*doc.fileLocator, tf.path);
            locateMessage(tf.path, kz::EngineError::CannotOpenText);
            path = doc.fileLocator->locate(kz::missingTextFileRequest(
                tf.path, static_cast<int>(kz::EngineError::CannotOpenText), ctx.masterTablePath, locateSettings()));
            if (!path || path->empty()) return false;
            tf.path = *path;
            markChanged();
        }
        kz::expr::TextFileRequest request;
        request.path = *path;
        request.ansi = 1;
        model.MakeDefaultAlias(*path, request.alias);
        int removed = 0;
        const kz::EngineError code = kz::expr::checkTextFileChange(model, request, removed);
        if (code != kz::EngineError::Ok) {
            kz::expr::cancelTextFileChange(model);
            return tableMessage(tf.path, code);
        }
        kz::expr::applyTextFileChange(model, request);
        currentTable = kz::kClassTextFile;
        for (const auto& f : tf.fields)
            if (!dataField(f)) return false;
        currentTable = 0;
        return true;
    }

    // The report dictionary's calculation of that name, added when its
    // table opened (it is found, not made again, as a table's field is).
    kz::FieldEntry* dictionaryCalculation(const std::string& name) const {
        for (const auto& f : model.fields)
            if ((f->fieldFlags & kz::kFfCalculation) && !f->isDuplicate() && (f->optionFlags & kOptDictionaryCalc) &&
                equalNoCase(f->name, name))
                return f.get();
        return nullptr;
    }

    bool calculation(const CalculationItem& c) {
        if (kz::FieldEntry* found = c.parameter ? nullptr : dictionaryCalculation(c.name)) {
            // The dictionary's definition stands; the report keeps its layout
            // and display settings of it.
            found->name = c.name;
            found->picture = fixCharacterPicture(found->fieldFlags, c.entry.field.pic);
            found->format2 = c.entry.field.pic2;
            found->displayWidth = static_cast<std::int32_t>(c.entry.field.length);
            found->decimals = c.entry.field.decimals;
            found->useFlags = (found->useFlags & ~0x05u) | (c.entry.field.flags2 & 0x05u);
            found->measuredWidth = (found->useFlags & 0x05u) ? static_cast<std::int32_t>(c.entry.layout.hinCm) : 0;
            doc.entryLayouts.emplace_back(found, c.entry);
            remember(c.entry.field.number, model.GetFieldIndex(found));
            return true;
        }
        kz::FieldEntry* e = newEntry(c.entry, c.name);
        if (!e) return false;
        e->fieldFlags |= kz::kFfCalculation | kz::kFfUserDefined;
        e->tableSlot = c.table == 253 ? static_cast<std::uint8_t>(kz::kClassReport) : c.table;
        e->exprText = c.expression;
        e->description = c.comment;
        const int index = model.GetFieldIndex(e);
        remember(c.entry.field.number, index);
        // Compiled at once, without messages, over the tables read so far (a
        // table read later cannot make its names ambiguous); what fails here
        // is compiled again after the read, with its message.
        if (kz::expr::recompileField(model, *e, true) != 0) e->code.clear();
        if (c.parameter) {
            // The file keeps the parameters in their prompt order.
            e->promptOrder = parametersRead++;
            doc.entryParameters.emplace_back(e, *c.parameter);
            if (c.parameter->validation) parameters.emplace_back(index, *c.parameter);
        }
        return true;
    }

    bool total(const TotalItem& t) {
        kz::FieldEntry* e = newEntry(t.entry, t.name);
        if (!e) return false;
        e->kindFlags |= kz::kKfTotal;
        e->totalKind = t.kind;
        e->totalLevel = t.level;
        e->evalLevel = t.freq;
        e->totalCondText = t.condition;
        e->description = t.comment;
        e->tableSlot = kz::kClassReport;
        const int index = model.GetFieldIndex(e);
        remember(t.entry.field.number, index);
        pendingSources.emplace_back(index, t.source);
        conditionKinds.emplace_back(e, t.conditionKind);
        return true;
    }

    bool duplicate(const DuplicateItem& d) {
        const int source = current(d.source);
        kz::FieldEntry* src = source >= 0 ? model.GetFieldEntry(source) : nullptr;
        if (!src) return true;  // a duplicate of a field that was not read is dropped
        kz::FieldEntry* e = model.DuplicateFieldEntry(*src);
        if (!e) return false;
        // The copy takes its type from its source, but whether the layout
        // uses it is its own.
        e->fieldFlags = (e->fieldFlags & ~static_cast<std::uint32_t>(kz::kFfUsed)) |
                        (fieldFlagsFromStored(d.entry.field.flags) & kz::kFfUsed);
        // A copy keeps its own width and formats: its field block holds them.
        e->picture = fixCharacterPicture(e->fieldFlags, d.entry.field.pic);
        e->format2 = d.entry.field.pic2;
        e->displayWidth = static_cast<std::int32_t>(d.entry.field.length);
        e->decimals = d.entry.field.decimals;
        e->pointSize = static_cast<std::int32_t>(d.entry.layout.hpoints);
        doc.entryLayouts.emplace_back(e, d.entry);
        remember(d.entry.field.number, model.GetFieldIndex(e));
        return true;
    }

    // Deletes entries while the load still holds positions: with them go
    // the duplicates and totals taken from them; the stored-number map, the
    // parameters and the kept layouts follow (the totals' sources follow in
    // the model).
    void deleteEntries(std::vector<kz::FieldEntry*> doomed) {
        for (std::size_t k = 0; k < doomed.size(); ++k) {
            const int i = model.GetFieldIndex(doomed[k]);
            for (const auto& f : model.fields)
                if ((f->isDuplicate() || f->isTotal()) && f->sourceIndex == i &&
                    std::find(doomed.begin(), doomed.end(), f.get()) == doomed.end())
                    doomed.push_back(f.get());
        }
        while (!doomed.empty()) {
            // Highest position first, so that the others keep theirs until their turn.
            auto last = std::max_element(doomed.begin(), doomed.end(), [&](auto* a, auto* b) {
                return model.GetFieldIndex(a) < model.GetFieldIndex(b);
            });
            kz::FieldEntry* e = *last;
            doomed.erase(last);
            const int i = model.GetFieldIndex(e);
            if (i < 0) continue;
            auto renumber = [i](int& at) { at = at == i ? -1 : at > i ? at - 1 : at; };
            for (int& at : res.storedToCurrent) renumber(at);
            for (auto& [index, stored] : pendingSources) renumber(index);
            for (auto& [index, data] : parameters) renumber(index);
            std::erase_if(doc.entryLayouts, [e](const auto& kept) { return kept.first == e; });
            std::erase_if(conditionKinds, [e](const auto& kept) { return kept.first == e; });
            model.DeleteFieldEntry(e, 1);
            markChanged();
        }
        std::erase_if(parameters, [](const auto& p) { return p.first < 0; });
    }

    // A total's condition compiles and gives the type it was saved with.
    bool conditionCompiles(kz::FieldEntry& e) {
        std::int32_t kind = 0;
        for (const auto& [entry, k] : conditionKinds)
            if (entry == &e) kind = k;
        if (kind != 0) {
            kz::expr::CompileOutput out;
            if (kz::expr::compileExpression(model, e.totalCondText, out, &e) != 0) return false;
            if ((out.typeFlags & kz::kFfTypeMask) != (static_cast<std::uint32_t>(kind) & kz::kFfTypeMask)) return false;
        }
        return kz::expr::recompileField(model, e, true) == 0;
    }

    // The oldest totals kept no reset of their own: they count every
    // record, and a plain total of a group's field printed once per group
    // resets with that group.
    void oldTotalReset(kz::FieldEntry& e, int source) {
        constexpr std::uint8_t kOncePerGroup = 0x04;
        e.evalLevel = 252;
        if (e.totalKind != 0) return;
        for (std::size_t level = 0; level < doc.content.groups.size(); ++level) {
            const GroupOrder& g = doc.content.groups[level];
            if ((g.flags & kOncePerGroup) && g.field >= 0 && current(g.field) == source) {
                e.evalLevel = static_cast<std::uint8_t>(level);
                return;
            }
        }
    }

    bool compileAll() {
        // Totals take their sources by stored number first; a total whose
        // source is gone cannot be evaluated and goes.
        std::vector<kz::FieldEntry*> gone;
        for (auto& [index, stored] : pendingSources) {
            kz::FieldEntry* e = model.GetFieldEntry(index);
            const int source = current(stored);
            if (source < 0) {
                if (!warn(kz::messageText(kStrTotalCannotEvaluate, {std::string_view(e->name)}))) return false;
                gone.push_back(e);
                continue;
            }
            e->sourceIndex = source;
            if (const kz::FieldEntry* s = model.GetFieldEntry(source)) {
                e->tableSlot = s->tableSlot;
                if (!e->fieldFlags) e->fieldFlags = s->fieldFlags & kz::kFfTypeMask;
                if (doc.content.oldTotals) oldTotalReset(*e, source);
            }
        }
        deleteEntries(std::move(gone));
        for (std::size_t i = 0; i < model.fields.size(); ++i) {
            kz::FieldEntry& e = *model.fields[i];
            const bool used = (e.fieldFlags & kz::kFfUsed) != 0;
            if (e.isTotal()) {
                if (!e.totalCondText.empty() && !conditionCompiles(e)) {
                    if (!warn(kz::messageText(kStrTotalConditionEdit, {std::string_view(e.name)}))) return false;
                }
            } else if ((e.fieldFlags & kz::kFfCalculation) && !e.isDuplicate() && e.code.empty()) {
                if (kz::expr::recompileField(model, e, true) != 0) {
                    res.uncompiled.push_back(static_cast<int>(i));
                    if (used && !warn(kz::messageText(kStrCalculationEdit, {std::string_view(e.name)}))) return false;
                }
            }
        }
        for (const auto& [index, p] : parameters) {
            kz::expr::CompileOutput out;
            if (kz::expr::compileExpression(model, *p.validation, out, nullptr) != 0) {
                const kz::FieldEntry* e = model.GetFieldEntry(index);
                if (!warn(kz::messageText(kStrParameterEdit, {std::string_view(e ? e->name : std::string())})))
                    return false;
            }
        }
        return true;
    }

    // Sort, group, band-line conditions and the record-copies field take
    // current positions; sort and group lists end at the first missing field.
    void resolveReferences() {
        // A placeholder link field (gone from its table) ends a list too.
        auto usable = [&](int f) {
            const kz::FieldEntry* e = f >= 0 ? model.GetFieldEntry(f) : nullptr;
            return e && !(e->useFlags & 0x100u) ? f : -1;
        };
        bool cut = false;
        for (int i = 0; i < 8; ++i) {
            const int f = cut ? -1 : usable(current(doc.content.sorts[i].field));
            if (f < 0) cut = true;
            doc.sortFields[i] = f;
        }
        cut = false;
        for (int i = 0; i < 8; ++i) {
            const int f = cut ? -1 : usable(current(doc.content.groups[i].field));
            if (f < 0) cut = true;
            doc.groups[i].field = f;
        }
        for (int i = 0; i <= doc.lastBandLine && i < kMaxBandLinesInUse; ++i)
            if (doc.bandLines[i].band != kBandFree && doc.bandLines[i].conditionField >= 0)
                doc.bandLines[i].conditionField = current(doc.bandLines[i].conditionField);
        // The record-copies field must be numeric; the mail options name
        // their address and burst fields by number as well.
        auto& page = doc.content.page;
        if (page.recordCopiesField != 0xFFFF) {
            const int f = current(page.recordCopiesField);
            const kz::FieldEntry* e = f >= 0 ? model.GetFieldEntry(f) : nullptr;
            page.recordCopiesField = e && (e->fieldFlags & kz::kFfNumeric) ? static_cast<std::uint16_t>(f) : 0xFFFF;
        }
        for (auto& picture : doc.pictures)
            if (picture.field && *picture.field >= 0) picture.field = current(*picture.field);
        findPictures();
        auto& mail = doc.content.mail;
        if (mail.addressField >= 0) mail.addressField = current(mail.addressField);
        if (mail.burstField >= 0) mail.burstField = current(mail.burstField);
    }

    void run() {
        clearRecordModel(model);
        // The report's own formats decide its date texts from the first
        // compiled date literal on.
        kz::expr::setReportIntl(model, intlWithFormats(doc.programIntl, doc.content.formats));
        doc.entryLayouts.clear();
        doc.entryParameters.clear();
        doc.fieldPlacements.clear();
        // A report is read by its own edition: the SQL edition's reads
        // through a data source, the Xbase edition's from table files.
        kz::sql::SqlTables* sql = kz::sql::SqlTables::of(model);
        if ((sql != nullptr) != doc.content.sqlEdition) {
            doc.MessageDialog(kz::kMsgError, kz::messageText(kStrErrorReadingReport));
            res.outcome = kz::Outcome::Failed;
            return;
        }
        if (sql) {
            installSqlBuiltins();
            installSqlDefinitionChecks(model);
            if ((doc.content.masterSource && !connectReportSource(doc, *sql, *doc.content.masterSource)) ||
                !openSqlMaster(doc, model, *sql)) {
                res.outcome = kz::Outcome::Failed;
                return;
            }
            storedTables[0] = 0;
        } else {
            useReportContainer();
            if (!openMaster()) {
                res.outcome = kz::Outcome::Failed;
                return;
            }
        }
        if (!openMasterIndex() || (doc.content.textFile && !textFile())) {
            res.outcome = kz::Outcome::Failed;
            return;
        }
        bool ok = true;
        for (const auto& s : doc.content.items) {
            ok = std::visit(
                [&](const auto& v) -> bool {
                    using T = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<T, DataFieldItem>)
                        return dataField(v);
                    else if constexpr (std::is_same_v<T, CalculationItem>)
                        return calculation(v);
                    else if constexpr (std::is_same_v<T, TotalItem>)
                        return total(v);
                    else if constexpr (std::is_same_v<T, DuplicateItem>)
                        return duplicate(v);
                    else
                        return relatedTable(v);
                },
                s.item);
            if (!ok) break;
        }
        if (!ok || !compileAll()) {
            res.outcome = kz::Outcome::Failed;
            return;
        }
        resolveReferences();
        applyScope();
        // Levels and the tree from the relations read (a source that sets
        // no relation up leaves them to this), then the evaluation order.
        model.ComputeTableLevels();
        model.BuildRelationTree();
        model.BuildEvaluationOrder();
        // Names that several tables share are qualified in the expressions.
        for (int i = 1; i < kz::kMaxTables; ++i)
            if (model.Slot(i)) model.QualifyDuplicateFieldNames(i);
        // The query: texts written with the report's own space-dot
        // character, field numbers of the save made current positions; the
        // record model keeps it.
        std::vector<std::uint8_t> query = doc.content.queryCode;
        if (!query.empty()) {
            kz::ConvertQuerySpaceDots(query, static_cast<unsigned char>(doc.content.spaceDot));
            const auto& remap = queryService().remapFields;
            const bool found =
                remap ? remap(query, res.storedToCurrent) : kz::RemapQueryFields(query, res.storedToCurrent);
            if (!found) doc.MessageDialog(kz::kMsgWarning, kz::messageText(kStrQueryEdit));
        }
        if (!model.query.code.assign(std::move(query))) model.query.code.clear();
        model.query.usesComputedFields = kz::QueryUsesComputedFields(model, model.query.code.bytes());
        if (missingLinkField) {
            doc.MessageDialog(doc.viewerMode ? kz::kMsgError : kz::kMsgWarning, kz::messageText(kStrRelationEdit));
            if (doc.viewerMode) res.outcome = kz::Outcome::Failed;
        }
    }
};

}  // namespace

void clearRecordModel(kz::CKzComposite& model) {
    // The text file goes with the rest, so that the next report attaches its own.
    if (!kz::expr::getTextFileInfo(model).path.empty()) {
        kz::expr::TextFileRequest detach;
        int removed = 0;
        if (kz::expr::checkTextFileChange(model, detach, removed) == kz::EngineError::Ok)
            kz::expr::applyTextFileChange(model, detach);
        else
            kz::expr::cancelTextFileChange(model);
    }
    model.ResetModel();
    while (!model.fields.empty()) model.DeleteFieldEntry(model.fields.back().get(), 2);
    // The report's query and the run's filter belong to the report: the
    // next report starts without them (a stored query would otherwise
    // select by whatever field takes the same number there).
    model.query = kz::QueryState{};
    model.controlFilterField = -1;
    model.controlFilterUsesTotals = false;
    model.sortByTotals = false;
}

namespace {

kz::UnitMetrics layoutMetrics(const CKzDoc& doc) {
    kz::UnitMetrics m;
    m.pixelsPerInchX = doc.screenDpiX;
    m.charsPerInch = doc.CharsPerInch();
    return m;
}

// The layout's status bit of an object placed by itself (it never joins the
// object before it on its line).
constexpr std::uint8_t kPlacedApart = 0x02;

// A field's placement as the layout keeps it. The column is the anchor: the
// left edge of a left-aligned field, the middle of a centred one, the right
// edge of a right-aligned one; the layout keeps the left edge in pixels.
void placeEntryLayout(const FieldPlacement& placed, const kz::UnitMetrics& metrics, PlacedEntry& p) {
    p.layout.line = static_cast<std::uint8_t>(placed.line);
    const int at = kz::columnsToPixels(metrics, placed.column);
    const int width = kz::columnsToPixels(metrics, std::max(placed.width, 1));
    p.layout.left = placed.alignment == 2   ? std::max(at - width, 0)
                    : placed.alignment == 1 ? std::max(at - width / 2, 0)
                                            : at;
    p.layout.width = width;
    if (placed.left > 0) {
        // A report definition wrote the left edge in tenths of an inch: it
        // prints there, at the screen's true inch rather than the column
        // grid's wider one, and the field starts its own text as the
        // designer's fields do rather than joining the object before it.
        p.layout.left = (placed.left * (metrics.pixelsPerInchX > 0 ? metrics.pixelsPerInchX : 96) + 5) / 10;
        p.layout.status |= kPlacedApart;
    }
    if (placed.leftPixels >= 0) {
        // It continues the text of the object that ends there.
        p.layout.left = placed.leftPixels;
        p.layout.status &= ~static_cast<std::uint32_t>(kPlacedApart);
    }
    p.hrow = static_cast<std::uint8_t>(std::clamp(placed.column, 0, 255));
    p.layout.hatt = placed.style;
    if (placed.pointSize > 0) p.layout.hpoints = static_cast<std::uint32_t>(placed.pointSize);
}

// The relations the record model holds, each from its slot. The record read
// with the report (matched by table number) supplies only what the slot does
// not keep: a Tandem relation's stored index name (the slot's is the work
// file made at load) and whether the partial length was stored (one worked
// out from the link at load is not written). A relation made since the load
// takes the first table number no other holds.
std::vector<StreamItem> relationsFromSlots(const ReportContent& c, kz::CKzComposite& model) {
    std::vector<const RelatedTableItem*> read;
    for (const auto& s : c.items)
        if (const auto* r = std::get_if<RelatedTableItem>(&s.item)) read.push_back(r);
    std::vector<int> slots;
    for (int i = 1; i < kz::kMaxTables; ++i)
        if (const kz::TableSlot* slot = model.Slot(i); slot && model.GetFieldEntry(slot->linkField)) slots.push_back(i);
    std::stable_sort(slots.begin(), slots.end(),
                     [&](int a, int b) { return model.Slot(a)->level < model.Slot(b)->level; });
    auto taken = [&](std::uint8_t table) {
        return std::any_of(slots.begin(), slots.end(), [&](int i) { return model.Slot(i)->tableNumber == table; });
    };
    for (const int i : slots) {
        kz::TableSlot* slot = model.Slot(i);
        if (slot->tableNumber != 0) continue;
        std::uint8_t free = 1;
        while (free < 0xFF && taken(free)) ++free;
        slot->tableNumber = free;
    }
    std::vector<StreamItem> relations;
    for (const int i : slots) {
        const kz::TableSlot* slot = model.Slot(i);
        const kz::FieldEntry* link = model.GetFieldEntry(slot->linkField);
        const auto was = std::find_if(read.begin(), read.end(),
                                      [&](const RelatedTableItem* r) { return r->table == slot->tableNumber; });
        const RelatedTableItem* before = was == read.end() ? nullptr : *was;
        RelatedTableItem r;
        r.table = slot->tableNumber;
        r.flags = static_cast<std::uint8_t>(slot->relationFlags & (kRelationScan | kRelationFailureMask |
                                                                   kRelationScanGroupEnds | kRelationApproximate));
        const kz::TableSlot* linkTable = link->tableSlot < kz::kMaxTables ? model.Slot(link->tableSlot) : nullptr;
        r.linkTable = linkTable ? linkTable->tableNumber : link->tableSlot;
        r.linkField = link->name;
        r.linkType = link->fieldFlags & 0x3030Cu;
        // The table's and index's paths relative to the master table's
        // folder when they lie there, else whole (never relative to the
        // folder the program was started in).
        const kz::TableSlot* master = model.Slot(0);
        const std::string masterPath = master ? kz::files::fullPath(master->path) : std::string();
        r.path = kz::makeRelativePath(kz::files::fullPath(slot->path), masterPath);
        r.indexPath = slot->indexPath.empty() ? std::string("\xFF")
                                              : kz::makeRelativePath(kz::files::fullPath(slot->indexPath), masterPath);
        if (slot->tandem && before) r.indexPath = before->indexPath;
        if (!slot->tagName.empty()) r.tag = slot->tagName;
        r.alias = slot->alias;
        // The partial length goes out, 0 too: left out, the next load works
        // it out from the link as it then stands, and a link field gone from
        // its table or narrowed would turn a full match into a partial one.
        // Only a relation read without one (an older report) goes on without
        // it while it is still the length the load worked out.
        const bool partialStored = !before || before->partialLength.has_value();
        if (partialStored || slot->partialMatchLength != impliedPartialLength(model, *slot))
            r.partialLength = static_cast<std::uint16_t>(std::max(slot->partialMatchLength, 0));
        if (slot->tandem) r.tandemKey = slot->tandemKey;
        if (!slot->containerName.empty()) r.containerName = slot->containerName;
        relations.push_back({r});
    }
    return relations;
}

bool isParameterEntry(const kz::FieldEntry& e) {
    return (e.fieldFlags & kz::kFfCalculation) && !e.isDuplicate() && !e.isTotal() && (e.optionFlags & 0x10u);
}

// Whether the entry reads the field (its code, a total's condition, the
// source of a total or duplicate).
bool entryReads(const kz::FieldEntry& e, int field) {
    if ((e.isTotal() || e.isDuplicate()) && e.sourceIndex == field) return true;
    if (e.isTotal() && !e.totalCondCode.empty() && kz::expr::codeRefersToField(e.totalCondCode, field)) return true;
    if (const auto* code = kz::expr::entryCode(e); code && !code->empty() && kz::expr::codeRefersToField(*code, field))
        return true;
    return false;
}

// The reader makes the entries in the order it meets them: a related
// table's fields when it opens the table, a calculation, total or
// duplicate at its record. Written in the order of the field list (as far
// as what each reads allows), the reopened report numbers its fields as
// the saved one did, and a save after the reopen writes the same bytes.
// A unit is one entry's record, or a related table with its placed fields;
// a unit moves before the one in front of it when it comes earlier in the
// field list and does not read it.
void keepFieldListOrder(const kz::CKzComposite& model, std::vector<StreamItem>& items, const std::vector<int>& owner,
                        std::size_t fixedPrefix) {
    if (owner.size() != items.size() || fixedPrefix > items.size()) return;
    struct Unit {
        int owner;  // entry index, or -2 - slot
        std::size_t first, count;
        int key;
    };
    auto firstFieldOf = [&](int slot) {
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (!model.fields[i]->isDuplicate() && !(model.fields[i]->fieldFlags & kz::kFfCalculation) &&
                !model.fields[i]->isTotal() && model.fields[i]->tableSlot == slot)
                return static_cast<int>(i);
        return std::numeric_limits<int>::max();
    };
    std::vector<Unit> units;
    for (std::size_t i = fixedPrefix; i < items.size(); ++i) {
        if (owner[i] == -1) {
            if (units.empty()) return;  // a placed field that belongs to no table: leave the order alone
            ++units.back().count;
            continue;
        }
        units.push_back({owner[i], i, 1, owner[i] >= 0 ? owner[i] : firstFieldOf(-2 - owner[i])});
    }
    auto slotOfField = [&](int field) {
        const kz::FieldEntry* f = model.GetFieldEntry(field);
        return f ? static_cast<int>(f->tableSlot) : -1;
    };
    // Whether unit b must stay after unit a.
    auto needs = [&](const Unit& b, const Unit& a) {
        if (b.owner >= 0) {
            const kz::FieldEntry* e = model.GetFieldEntry(b.owner);
            if (!e) return true;
            if (a.owner >= 0) {
                // Parameters keep their prompt order, which only their order in the file carries.
                const kz::FieldEntry* before = model.GetFieldEntry(a.owner);
                if (before && isParameterEntry(*e) && isParameterEntry(*before)) return true;
                return entryReads(*e, a.owner);
            }
            const int slot = -2 - a.owner;
            for (std::size_t i = 0; i < model.fields.size(); ++i)
                if (model.fields[i]->tableSlot == slot && entryReads(*e, static_cast<int>(i))) return true;
            return false;
        }
        const kz::TableSlot* t = model.Slot(-2 - b.owner);
        if (!t) return true;
        if (a.owner >= 0) return t->linkField == a.owner;
        return slotOfField(t->linkField) == -2 - a.owner;
    };
    bool moved = true;
    for (std::size_t pass = 0; moved && pass <= units.size(); ++pass) {
        moved = false;
        for (std::size_t k = 1; k < units.size(); ++k)
            if (units[k].key < units[k - 1].key && !needs(units[k], units[k - 1])) {
                std::swap(units[k], units[k - 1]);
                moved = true;
            }
    }
    std::vector<StreamItem> out(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(fixedPrefix));
    for (const Unit& u : units)
        for (std::size_t i = 0; i < u.count; ++i) out.push_back(std::move(items[u.first + i]));
    items = std::move(out);
}

}  // namespace

std::vector<std::pair<const void*, PlacedEntry>> currentEntryLayouts(const CKzDoc& doc, const kz::CKzComposite& model) {
    std::vector<std::pair<const void*, PlacedEntry>> layouts = doc.entryLayouts;
    if (doc.fieldPlacements.empty()) return layouts;
    const kz::UnitMetrics metrics = layoutMetrics(doc);
    for (const FieldPlacement& placed : doc.fieldPlacements) {
        if (placed.field < 0 || static_cast<std::size_t>(placed.field) >= model.fields.size()) continue;
        const void* key = model.fields[static_cast<std::size_t>(placed.field)].get();
        auto it = std::find_if(layouts.begin(), layouts.end(), [key](const auto& l) { return l.first == key; });
        if (it == layouts.end()) it = layouts.insert(layouts.end(), {key, PlacedEntry{}});
        it->second.field.flags &= ~0x8000u;  // used by the layout
        placeEntryLayout(placed, metrics, it->second);
    }
    return layouts;
}

void storeModelIntoContent(CKzDoc& doc, kz::CKzComposite& model) {
    auto& c = doc.content;
    c.queryCode.assign(model.query.code.bytes().begin(), model.query.code.bytes().end());
    // Each relation goes out from its slot, by relation level then slot, so
    // that a table replaced, a relation changed and one deleted since the
    // load are saved as they now stand. Fields placed from its table follow
    // it, before the evaluation chains (a duplicate or total needs its
    // source read first). The SQL edition's joins come from its SQL layer.
    std::vector<StreamItem> relations;
    kz::sql::SqlTables* sql = kz::sql::SqlTables::of(model);
    if (sql)
        storeSqlSources(doc, model, *sql, relations);
    else
        relations = relationsFromSlots(c, model);
    c.items.clear();
    // The record model's evaluation order decides the order of the entries:
    // each is written after what it reads, so that the reader finds a
    // source, a link field or a called entry before it is needed.
    model.BuildEvaluationOrder();
    // The records of the user-defined entries, and which is whose.
    std::vector<StreamItem> entryRecords;
    std::vector<int> recordOf(model.fields.size(), -1);
    std::vector<std::pair<int, DataFieldItem>> tableFields;  // slot, field
    std::vector<DataFieldItem> textFileFields;
    std::uint8_t complete = c.exportEntries.empty() ? 1 : 0;
    std::vector<StreamItem> masterFields;
    const bool textFileAttached =
        kz::expr::textFileService(model).open && !kz::expr::getTextFileInfo(model).path.empty();
    if (const kz::TableSlot* master = model.Slot(0)) {
        // A table file opened by a name relative to the folder the program
        // was started in is stored by its whole path: another program, or
        // this one started elsewhere, reads it from another folder. An SQL
        // table's name is no file name and stays as it is.
        c.masterPath = sql ? master->path : kz::files::fullPath(master->path);
        c.alias = master->alias;
        // The index, key type and scope the master table dialog applied
        // live in the model only: the content keeps what was last read.
        storeMasterIndexAndScope(c, model);
        const std::string reportPath(doc.paths.get(kz::kPathReportFile));
        c.masterInReportDir =
            !reportPath.empty() && std::filesystem::path(kz::files::fullPath(reportPath)).parent_path() ==
                                       std::filesystem::path(c.masterPath).parent_path();
    }
    const kz::UnitMetrics metrics = layoutMetrics(doc);
    auto placementOf = [&](int index) -> const FieldPlacement* {
        for (const auto& p : doc.fieldPlacements)
            if (p.field == index) return &p;
        return nullptr;
    };
    auto storedLayout = [&](const kz::FieldEntry* e) -> const PlacedEntry* {
        for (const auto& [key, layout] : doc.entryLayouts)
            if (key == e) return &layout;
        return nullptr;
    };
    // Data fields the report names by number without placing them (a sort
    // or group on a field not printed, a band-line condition, the copies,
    // picture, mail and scope fields, the query's fields, what a total
    // totals) are kept as unplaced entries, so that the reopened report
    // still finds them by name.
    std::vector<bool> referenced(model.fields.size(), false);
    auto reference = [&](std::int32_t f) {
        if (f >= 0 && static_cast<std::size_t>(f) < referenced.size()) referenced[static_cast<std::size_t>(f)] = true;
    };
    for (int i = 0; i < 8; ++i) {
        reference(doc.sortFields[i]);
        reference(doc.groups[i].field);
    }
    for (int i = 0; i <= doc.lastBandLine && i < kMaxBandLinesInUse; ++i)
        if (doc.bandLines[i].band != kBandFree) reference(doc.bandLines[i].conditionField);
    if (c.page.recordCopiesField != 0xFFFF) reference(c.page.recordCopiesField);
    for (const auto& picture : doc.pictures)
        if (picture.field) reference(*picture.field);
    reference(c.mail.addressField);
    reference(c.mail.burstField);
    reference(model.scopeLowField);
    reference(model.scopeHighField);
    // The query names its fields by number too (subject and compared fields).
    kz::VisitQueryFields(model.query.code.bytes(), reference);
    for (std::int32_t f : doc.ChartFieldNumbers()) reference(f);
    for (const auto& f : model.fields)
        if (f->isTotal()) reference(f->sourceIndex);
    for (std::size_t i = 0; i < model.fields.size(); ++i) {
        const kz::FieldEntry& e = *model.fields[i];
        const FieldPlacement* placed = placementOf(static_cast<int>(i));
        const PlacedEntry* old = storedLayout(&e);
        PlacedEntry p = old ? *old : PlacedEntry{};
        bool used = old ? (old->field.flags & 0x8000u) == 0 : false;
        if (placed) {
            used = true;
            placeEntryLayout(*placed, metrics, p);
        }
        if (e.useFlags & 0x05u) p.layout.hinCm = static_cast<std::uint32_t>(std::max(e.measuredWidth, 0));
        p.field.number = static_cast<std::uint32_t>(i);
        p.field.flags =
            fieldFlagsToStored((e.fieldFlags & ~kz::kFfUsed) | (used ? static_cast<std::uint32_t>(kz::kFfUsed) : 0u));
        p.field.pic = e.picture;
        p.field.pic2 = e.format2;
        p.field.flags2 = e.useFlags;
        p.field.flags3 = e.optionFlags;
        p.field.length = static_cast<std::uint32_t>(std::max(e.displayWidth, 0));
        p.field.flagByte = e.kindFlags;
        p.field.decimals = e.decimals;
        // A report that needs a memo or holds a calculation that does not
        // compile is marked as not complete.
        const bool calculation = (e.fieldFlags & kz::kFfCalculation) && !e.isDuplicate() && !e.isTotal();
        if (used && (e.isMemo() || (calculation && e.code.empty()))) complete = 0;
        std::string expression = e.exprText;
        while (!expression.empty() && expression.back() == ' ') expression.pop_back();
        if (e.isDuplicate()) {
            entryRecords.push_back({DuplicateItem{p, e.sourceIndex}});
        } else if (e.isTotal()) {
            std::string condition = e.totalCondText;
            while (!condition.empty() && condition.back() == ' ') condition.pop_back();
            // The condition is kept with the type it gives (a text has no
            // type bit): a reopen asks for the condition to be edited when
            // it no longer gives that type.
            std::int32_t condKind = 0;
            if (!condition.empty())
                condKind = static_cast<std::int32_t>(
                    e.totalCondCode.empty()
                        ? kz::kFfLogical
                        : model.expressions().analyzeCode(model, e.totalCondCode, nullptr).resultType &
                              kz::kFfTypeMask);
            entryRecords.push_back({TotalItem{p, e.sourceIndex, e.totalKind, e.totalLevel, e.evalLevel, condKind,
                                              condition, e.name, e.description.str()},
                                    true});
        } else if (e.fieldFlags & kz::kFfCalculation) {
            const std::uint8_t table = e.tableSlot >= kz::kClassNoTable ? 253 : e.tableSlot;
            std::optional<ParameterData> parameter;
            if (e.optionFlags & 0x10u) {
                parameter = ParameterData{};
                for (const auto& [key, data] : doc.entryParameters)
                    if (key == &e) parameter = data;
            }
            entryRecords.push_back({CalculationItem{p, table, e.name, e.description.str(), expression, parameter}});
        } else if (!used && !referenced[i]) {
            // A data field neither placed nor named by the report is not stored.
        } else if (e.tableSlot == 0) {
            masterFields.push_back({DataFieldItem{p, e.name}});
        } else if (e.tableSlot == kz::kClassTextFile) {
            textFileFields.push_back(DataFieldItem{p, e.name});
        } else if (e.tableSlot < kz::kMaxTables && (e.kindFlags & 0x1) == 0) {
            tableFields.emplace_back(e.tableSlot, DataFieldItem{p, e.name});
        }
        if (e.isDuplicate() || e.isTotal() || (e.fieldFlags & kz::kFfCalculation))
            recordOf[i] = static_cast<int>(entryRecords.size()) - 1;
    }
    c.completeness = complete;

    // Relations: each once, with the fields placed from its table; one
    // linked by a calculation waits until that calculation is written.
    std::vector<bool> relationDone(relations.size(), false);
    auto slotOfRelation = [&](const RelatedTableItem& r) {
        for (int i = 1; i < kz::kMaxTables; ++i)
            if (const kz::TableSlot* s = model.Slot(i); s && s->tableNumber == r.table) return i;
        return -1;
    };
    // What each item stands for: the entry it makes (>= 0), the related
    // table it opens (-2 - slot), or a placed data field (-1).
    std::vector<int> itemOwner;
    auto emitRelation = [&](std::size_t k) {
        if (relationDone[k]) return;
        relationDone[k] = true;
        c.items.push_back(relations[k]);
        const int slot = slotOfRelation(std::get<RelatedTableItem>(relations[k].item));
        itemOwner.push_back(-2 - std::max(slot, 0));
        for (const auto& [fieldSlot, f] : tableFields)
            if (fieldSlot == slot) {
                c.items.push_back({f});
                itemOwner.push_back(-1);
            }
    };
    auto linkCalculation = [&](const RelatedTableItem& r) -> int {
        if (!(r.linkType & kz::kFfCalculation)) return -1;
        for (std::size_t i = 0; i < model.fields.size(); ++i)
            if (const int k = recordOf[i];
                k >= 0 && std::holds_alternative<CalculationItem>(entryRecords[k].item) &&
                equalNoCase(std::get<CalculationItem>(entryRecords[k].item).name, r.linkField))
                return static_cast<int>(i);
        return -1;
    };
    std::vector<bool> entryDone(model.fields.size(), false);
    // The reader lists parameter fields in the order it meets them, and so
    // does the prompt: the places the evaluation order gives parameters
    // (constants, read by nothing before the report's calculations are
    // compiled) take them in their prompt order.
    auto isParameter = [](const kz::FieldEntry& f) {
        return !f.isDuplicate() && (f.fieldFlags & kz::kFfCalculation) && (f.optionFlags & 0x10);
    };
    std::vector<int> promptOrdered;
    for (std::size_t i = 0; i < model.fields.size(); ++i)
        if (isParameter(*model.fields[i]) && recordOf[i] >= 0) promptOrdered.push_back(static_cast<int>(i));
    std::stable_sort(promptOrdered.begin(), promptOrdered.end(), [&model](int a, int b) {
        return model.fields[static_cast<std::size_t>(a)]->promptOrder <
               model.fields[static_cast<std::size_t>(b)]->promptOrder;
    });
    std::size_t nextParameter = 0;
    std::vector<bool> parameterPlaceTaken(model.fields.size(), false);
    auto emitEntry = [&](const kz::FieldEntry* e, bool levelChain) {
        int i = model.GetFieldIndex(e);
        if (i < 0 || recordOf[static_cast<std::size_t>(i)] < 0) return;
        if (isParameter(*e)) {
            if (parameterPlaceTaken[static_cast<std::size_t>(i)]) return;
            parameterPlaceTaken[static_cast<std::size_t>(i)] = true;
            if (nextParameter < promptOrdered.size()) i = promptOrdered[nextParameter++];
        }
        if (entryDone[static_cast<std::size_t>(i)]) return;
        entryDone[static_cast<std::size_t>(i)] = true;
        StreamItem item = entryRecords[static_cast<std::size_t>(recordOf[static_cast<std::size_t>(i)])];
        item.chainMark = item.chainMark || levelChain;
        c.items.push_back(std::move(item));
        itemOwner.push_back(i);
        for (std::size_t k = 0; k < relations.size(); ++k)
            if (!relationDone[k] && linkCalculation(std::get<RelatedTableItem>(relations[k].item)) == i) {
                relations[k].chainMark = true;  // a relation among the calculations
                emitRelation(k);
            }
    };
    auto emitChain = [&](const kz::FieldEntry* head, bool levelChain) {
        for (std::size_t guard = 0; head && guard <= model.fields.size(); ++guard, head = head->evalNext)
            emitEntry(head, levelChain);
    };
    // The parameters first, in their prompt order: the file has no other
    // place for it, and a constant reads nothing that must come before it.
    std::vector<const kz::FieldEntry*> parameters;
    for (const auto& f : model.fields)
        if ((f->fieldFlags & kz::kFfCalculation) && !f->isDuplicate() && !f->isTotal() && (f->optionFlags & 0x10u))
            parameters.push_back(f.get());
    std::stable_sort(parameters.begin(), parameters.end(),
                     [](const kz::FieldEntry* a, const kz::FieldEntry* b) { return a->promptOrder < b->promptOrder; });
    // The master table's placed fields first: they make no entry, and the
    // records after a related table's are that table's.
    for (const auto& f : masterFields) {
        c.items.push_back(f);
        itemOwner.push_back(-1);
    }
    for (const kz::FieldEntry* p : parameters) emitEntry(p, false);
    emitChain(model.chains.tableFreeChain, false);
    for (int level = 0; level < kz::kMaxTables; ++level) {
        std::vector<int> slots;
        model.ResetRelationTreeWalk();
        while (kz::TableSlot* t = model.NextTableAtLevel(level)) slots.push_back(model.SlotIndex(t));
        if (slots.empty()) continue;
        for (const int slot : slots) {
            for (std::size_t k = 0; slot != 0 && k < relations.size(); ++k) {
                const auto& r = std::get<RelatedTableItem>(relations[k].item);
                const int link = linkCalculation(r);
                if (slotOfRelation(r) == slot && (link < 0 || entryDone[static_cast<std::size_t>(link)]))
                    emitRelation(k);
            }
        }
        for (const int slot : slots)
            if (const kz::TableSlot* t = model.Slot(slot); t && t->fieldChain >= 0)
                emitChain(model.GetFieldEntry(t->fieldChain), false);
    }
    // A relation the tree walk did not meet still comes before the entries
    // after the tables.
    for (std::size_t k = 0; k < relations.size(); ++k)
        if (linkCalculation(std::get<RelatedTableItem>(relations[k].item)) < 0) emitRelation(k);
    emitChain(model.chains.afterTablesChain, false);
    for (int level = 7; level >= 0; --level) emitChain(model.chains.levelChains[static_cast<std::size_t>(level)], true);
    emitChain(model.chains.pageChain, true);
    emitChain(model.chains.reportChain, true);
    for (const kz::FieldEntry* e : model.chains.unordered) emitEntry(e, false);
    // What the order left out (a calculation that does not compile) keeps
    // its list order, and so does a relation whose table is not open.
    for (const auto& e : model.fields) emitEntry(e.get(), false);
    for (std::size_t k = 0; k < relations.size(); ++k) emitRelation(k);
    keepFieldListOrder(model, c.items, itemOwner, masterFields.size());
    if (c.textFile && textFileAttached) c.textFile->fields = std::move(textFileFields);
    for (int i = 0; i < 8; ++i) {
        c.sorts[i] = SortOrder{doc.sortFields[i], doc.sortDirections[i]};
        c.groups[i].field = doc.groups[i].field;
        c.groups[i].flags = doc.groups[i].flags1;
    }
}

QueryService& queryService() {
    static QueryService service;
    return service;
}

ModelLoadResult loadContentIntoModel(CKzDoc& doc, kz::CKzComposite& model) {
    // While it reads, the loader keeps the stored numbers itself (the
    // document's references are stored numbers until they are resolved):
    // the document's handler stands aside and comes back after.
    struct HandlerAside {
        kz::CKzComposite& m;
        std::shared_ptr<kz::FieldDeletionHandler> owner;
        kz::FieldDeletionHandler* current;
        explicit HandlerAside(kz::CKzComposite& model)
            : m(model), owner(std::move(model.ownerDeletionHandler)), current(model.fieldDeletionHandler) {
            m.ownerDeletionHandler.reset();
            m.fieldDeletionHandler = &kz::noFieldDeletionHandler();
        }
        ~HandlerAside() {
            m.ownerDeletionHandler = std::move(owner);
            m.fieldDeletionHandler = current;
        }
        HandlerAside(const HandlerAside&) = delete;
        HandlerAside& operator=(const HandlerAside&) = delete;
    } aside(model);
    Loader loader(doc, model);
    loader.run();
    return loader.res;
}

}  // namespace kz::doc
