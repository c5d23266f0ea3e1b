// FILE INFORMATION (the master table with its index, scope and memo file,
// the related tables, their relations and scan groups) and QUERY
// INFORMATION (the query in plain words).
#include <array>
#include <filesystem>

#include "document/kz_doc.h"
#include "expr/query/query_text.h"
#include "listing/spec_common.h"
#include "model/composite.h"
#include "xbase/index/index_engine.h"
#include "xbase/xbase_tables.h"

namespace kz::listing {

namespace {

// Writes a report's tables and its query as text through a SpecWriter, taking what it needs from
// the model and document in ListingInput. The table in slot 0 is treated as the master and gets
// its own block; the other tables follow in the order ListTablesByLevel gives, and both kinds of
// block share the helpers for key, link type and memo file. Key details are read from the index
// file while the listing is written, so an index that cannot be opened still gets a block, with
// default words. Output is sequential: the order of calls is the order on the page. The query
// section stands apart and needs nothing from the table section.
const char* typeWord(char letter) {
    switch (letter) {
    case 'A': return "DateTime";
    case 'C': return "Character";
    case 'D': return "Date";
    default: return "Numeric";
    }
}

// Opens the index file just long enough to read the key of the given tag. The result is empty when
// the model has no Xbase tables, the path is empty, or the open or read fails; indexBlock then
// falls back to its defaults.
std::optional<IndexKeyInfo> keyInfo(const CKzComposite& model, const std::string& path, const std::string& tag) {
    XbaseTables* tables = XbaseTables::of(model);
    if (!tables || path.empty()) return std::nullopt;
    IndexEngine& engine = tables->indexEngine();
    IndexHandle* h = nullptr;
    if (engine.OpenIndexFile(path, h, tag) != 0 || !h) return std::nullopt;
    IndexKeyInfo info;
    const bool ok = engine.ReadIndexKeyInfo(h, info) == 0;
    // The handle is closed before the read result is looked at, so a failed read does not leave
    // the index file open.
    engine.CloseIndexFile(h);
    if (!ok) return std::nullopt;
    return info;
}

// A path whose first byte is 0xFF counts as no index, just like an empty one. The cast matters:
// where char is signed, that byte would compare as -1 and never equal 0xFF.
bool hasIndex(const TableSlot& t) { return !t.indexPath.empty() && static_cast<unsigned char>(t.indexPath[0]) != 0xFF; }

void linkType(SpecWriter& w, char letter) { w.print("     %s %s", "Link Type:", typeWord(letter)); }

// keyType: the key's type when the index does not say (the FoxPro kinds
// take it from the field they serve).
void indexBlock(SpecWriter& w, const ListingInput& in, const TableSlot& t, char keyType) {
    if (!t.tagName.empty()) {
        w.newLine();
        w.padBlanks(12);
        w.print("%s %s", "Tag:", t.tagName.c_str());
    }
    const auto info = keyInfo(in.model, t.indexPath, t.tagName);
    if (info) w.labelledText(std::string_view("Key Expression:"), info->expression, 12, false, 12, false);
    w.newLine();
    w.padBlanks(12);
    // Without key info the line still appears and reads "Ascending". The widths keep the columns
    // fixed: after 12 blanks, 10 characters for the direction and 33 for the right-aligned "Type:"
    // put the end of that word at column 55 in each block.
    w.print("%-10s", info && info->descending ? "Descending" : "Ascending");
    // A zero typeLetter means the index does not tell its type, so the caller's keyType is used.
    // With no info and keyType 'D' the line ends in "Type: Date".
    w.print("%33s %s", "Type:", typeWord(info && info->typeLetter ? info->typeLetter : keyType));
    if (info && info->unique) {
        w.newLine();
        w.padBlanks(12);
        w.putString("Unique");
    }
}

// The table's memo file: the one beside it that exists, else its name
// with ".DBT".
void memoFile(SpecWriter& w, const ListingInput& in, const TableSlot& t, std::optional<std::string_view> label) {
    // A memo file is listed only if some field of this table is a memo and is not a duplicate
    // entry; a table without one gets no line at all.
    bool memo = false;
    for (const auto& e : in.model.fields)
        if (e->tableSlot == t.tableNumber && e->isMemo() && !e->isDuplicate()) memo = true;
    if (!memo || t.path.empty()) return;
    std::filesystem::path p(t.path);
    std::string shown = p.replace_extension(".DBT").string();
    // The first extension that env.modified finds a file for wins, so .dbt is preferred over .fpt
    // when both lie beside the table. The spelling tried is the spelling shown: on a file system
    // that ignores case, an existing ORDERS.DBT is listed with ".dbt".
    for (const char* ext : {".dbt", ".DBT", ".fpt", ".FPT"}) {
        std::filesystem::path q(t.path);
        q.replace_extension(ext);
        if (in.env.modified(q.string())) {
            shown = q.string();
            break;
        }
    }
    // Without a label of its own the label line stays, empty.
    fileLine(w, in, label.value_or(""), shown, true, std::nullopt);
}

// The name stored with the table comes first; only when it is empty is the container asked to look
// the table up by its path. That result may be empty too, which masterBlock checks for.
std::string containerName(const ListingInput& in, const TableSlot& t) {
    if (!t.containerName.empty()) return t.containerName;
    return in.model.container->tableNameOfPath(t.path);
}

// Gives the letter typeWord understands for the field that links this table. A missing field
// counts as character. DateTime is tested before Date, so a field carrying both flags is shown as
// DateTime.
char linkLetter(const CKzComposite& model, const TableSlot& t) {
    const FieldEntry* e = model.GetFieldEntry(t.linkField);
    if (!e) return 'C';
    const std::uint32_t type = e->valueType();
    if (type & kFfDateTime) return 'A';
    if (type & kFfDate) return 'D';
    if (type & kFfNumeric) return 'N';
    return 'C';
}

void masterBlock(SpecWriter& w, const ListingInput& in, const std::string& aliasText) {
    const TableSlot* t = in.model.Slot(0);
    const bool container = in.model.container->inUse();
    // The model may have no master table. The path stored in the document then stands in, so the
    // Master File line is still written, and the block ends after it.
    std::string name = t ? t->path : in.doc.Content().masterPath;
    if (container && in.doc.Content().containerPath) {
        fileLine(w, in, std::string_view("Database Container:"), *in.doc.Content().containerPath, false, aliasText);
        // In a container the table's name replaces its path, but only if one is found; otherwise
        // the path stays on the Master File line.
        if (t)
            if (const std::string c = containerName(in, *t); !c.empty()) name = c;
    }
    fileLine(w, in, std::string_view("Master File:"), name, false, aliasText);
    if (!t || t->path.empty()) return;
    w.print("     %s %lu", "Record Count:", static_cast<unsigned long>(t->recordCount));
    if (hasIndex(*t))
        fileLine(w, in, std::string_view("Master Index:"), container ? containerName(in, *t) : t->indexPath, true,
                 std::nullopt);
    else
        fileLine(w, in, std::string_view("Master Index:"), "Record number order", false, std::nullopt);
    // A nonzero scope type means the records are limited by key value, and the same letter serves
    // as the key type. Zero means they are limited by record number, so the first and last record
    // are printed instead and no index block is written.
    if (in.model.scope.type != 0) {
        linkType(w, in.model.scope.type);
        indexBlock(w, in, *t, in.model.scope.type);
        w.labelledText(std::string_view("Master File Low Value:"), in.model.FormatScopeValue(false, 0), 8, false, 10,
                       false);
        w.labelledText(std::string_view("Master File High Value:"), in.model.FormatScopeValue(true, 0), 8, false, 10,
                       false);
    } else {
        w.labelledText(std::string_view("Master File Starting Record:"), std::to_string(in.model.scope.lowRecord), 8,
                       false, 10, false);
        w.labelledText(std::string_view("Master File Ending Record:"), std::to_string(in.model.scope.highRecord), 8,
                       false, 10, false);
    }
    memoFile(w, in, *t, std::string_view("Master Memo File:"));
    if (const auto& text = in.doc.Content().textFile)
        fileLine(w, in, std::string_view("Text File:"), text->path, false, std::nullopt);
}

// Like masterBlock but for a linked table: there is no scope, and the link type comes from the
// linking field. Only the first table passes a label, so "Related Files:" stands once above the
// whole list.
void relatedBlock(SpecWriter& w, const ListingInput& in, const TableSlot& t, bool first) {
    const std::string aliasText = "   (Alias: " + t.alias + ")";
    const bool container = in.model.container->inUse();
    const std::optional<std::string_view> label =
        first ? std::optional<std::string_view>("Related Files:") : std::nullopt;
    fileLine(w, in, label, container ? containerName(in, t) : t.path, !container, aliasText);
    w.print("     %s %lu", "Record Count:", static_cast<unsigned long>(t.recordCount));
    if (!hasIndex(t)) {
        fileLine(w, in, std::nullopt, "Record number order", false, std::nullopt);
    } else {
        fileLine(w, in, std::nullopt, t.indexPath, true, std::nullopt);
        linkType(w, linkLetter(in.model, t));
        indexBlock(w, in, t, linkLetter(in.model, t));
    }
    memoFile(w, in, t, std::nullopt);
    w.newLine();
}

// A scan group (a table and the tables after it under the same parent),
// then the groups under each of its members.
void scanGroups(SpecWriter& w, const TableSlot* s, int depth) {
    // The depth limit ends the recursion if the child links ever run deeper than the number of
    // table slots.
    if (!s || depth > kMaxTables) return;
    // A table with no sibling after it forms no group and prints nothing, but its children are
    // still visited. If A has children B and C, and B has children D and E, the output is the
    // group B, C and then the group D, E.
    if (s->nextSibling) {
        w.newLine();
        w.newLine();
        w.padBlanks(10);
        w.putString(s->alias);
        for (const TableSlot* m = s->nextSibling; m; m = m->nextSibling) {
            w.newLine();
            w.padBlanks(10);
            w.putString(m->alias);
        }
        w.newLine();
        w.padBlanks(10);
        // The setting for the whole group is read from its first member; the flag on later members
        // is not looked at.
        w.putString((s->relationFlags & kRelGroupTerminates) ? "Terminate on group failure"
                                                             : "Continue on group failure");
    }
    scanGroups(w, s->firstChild, depth + 1);
    for (const TableSlot* m = s->nextSibling; m; m = m->nextSibling) scanGroups(w, m->firstChild, depth + 1);
}

}  // namespace

void writeFileInformation(SpecWriter& w, const ListingInput& in) {
    w.newLine();
    w.newLine();
    w.sectionTitle("FILE INFORMATION");
    const TableSlot* master = in.model.Slot(0);
    masterBlock(w, in, "   (Alias: " + (master ? master->alias : in.doc.Content().alias) + ")");
    w.newLine();
    int tables = 0;
    for (int i = 0; i < kMaxTables; ++i) tables += in.model.Slot(i) ? 1 : 0;
    // With the master alone there are no relations or scan groups, so the section ends here
    // without their headings.
    if (tables < 2) return;
    std::array<std::uint8_t, kMaxTables> order{};
    in.model.ListTablesByLevel(order);
    bool first = true;
    for (std::uint8_t slot : order) {
        // 255 ends the list. Slot 0 is skipped below because the master already has its block.
        if (slot == 255) break;
        const TableSlot* t = in.model.Slot(slot);
        if (!t || slot == 0) continue;
        relatedBlock(w, in, *t, first);
        first = false;
    }
    in.model.UpdatePartialMatchFlags();
    w.newLine();
    w.newLine();
    w.padBlanks(8);
    w.putString("File Relations:");
    w.newLine();
    for (int n = 1; n < kMaxTables; ++n) {
        std::string text;
        // The first number that gives no relation ends the list, so relations numbered after a gap
        // would not be shown.
        if (in.model.FormatRelation(n, text) != 0) break;
        w.newLine();
        w.padBlanks(10);
        w.putString(text);
    }
    w.newLine();
    w.newLine();
    w.padBlanks(8);
    w.putString("Scan Groups:");
    scanGroups(w, master, 0);
}

void writeQueryInformation(SpecWriter& w, const ListingInput& in) {
    w.newLine();
    w.newLine();
    w.sectionTitle("QUERY INFORMATION");
    w.newLine();
    w.padBlanks(8);
    expr::QueryEnvironment env;
    env.intl = in.doc.programIntl;
    env.sqlEdition = in.edition == Edition::Sql;
    std::string text;
    // The tests run in this order so that an empty query is never formatted. No query, a failed
    // conversion and an empty result all print "None".
    if (in.model.query.code.empty() || !expr::GetQueryText(in.model, env, 1 << 20, text) || text.empty()) {
        w.putString("None");
        return;
    }
    std::string_view rest = text;
    for (;;) {
        // Pieces of at most 72 columns after an indent of 8 fill an 80-column line. rest is a view
        // into text, which must stay unchanged during the loop.
        TextPiece p = breakText(rest, 72, w.spaceDot());
        w.putString(p.piece);
        w.newLine();
        w.padBlanks(8);
        // p.rest is the offset where the next piece begins; npos or an offset at the end means the
        // text is used up. It has to be above zero otherwise, or the loop would not advance.
        if (p.rest == std::string_view::npos || p.rest >= rest.size()) break;
        rest.remove_prefix(p.rest);
    }
}

}  // namespace kz::listing
