// The Relations and Joins dialogs' cells, lines and file dialog starts.
#include "dialogs/launcher/relations_model.h"

#include <cctype>
#include <filesystem>

#include "dialogs/launcher/destination.h"

namespace kz::launcher {
namespace {

// The last part of the path: "data/orders.dbf" gives "orders.dbf", and an empty path gives an
// empty name.
std::string nameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }
std::string folderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }
// The error code overload makes a path that cannot be examined count as no file instead of
// throwing. Folders do not count either.
bool isFile(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

std::string trimmedAlias(const std::string& text) { return trimmedText(text); }

std::string relationFileCell(const RelationEntry& entry) { return nameOf(entry.RelatedFile); }

std::string relationIndexCell(const RelationEntry& entry) {
    std::string cell = nameOf(entry.RelatedIndex);
    std::string ext = std::filesystem::path(entry.RelatedIndex).extension().string();
    // toupper needs a value in the range of unsigned char; a plain char above 127 could be
    // negative. Only this copy is raised, so the cell keeps the spelling of the name.
    for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // "idx/cust.cdx" with tag NAME shows as "cust.cdx / NAME"; an index with another extension
    // shows its name alone.
    if (ext == ".MDX" || ext == ".CDX") cell += " / " + entry.Tag;
    return cell;
}

std::string savedRelationLine(const RelationEntry& saved) {
    std::string line = "Saved relation: " + saved.RelatedFile + "/" + saved.RelatedIndex;
    if (!saved.Tag.empty()) line += "  Tag=" + saved.Tag;
    return line;
}

std::string droppedRelationWarning(const std::string& alias) {
    return "Relation alias no longer found in report: " + alias + "\r\n\r\nRemoving this relation setting.";
}

std::string savedJoinLine(const JoinEntry& saved) { return "Saved Join: " + saved.RelatedTable; }

std::string droppedJoinWarning(const std::string& alias) {
    return "Join alias no longer found in report: " + alias + "\r\n\r\nRemoving this Join setting.";
}

// The first choice that applies wins: the typed file, then the saved related file, if they exist
// on disk. Failing both, the saved file's name is offered in the master table's folder: with
// "old/items.dbf" gone and the master "data/orders.dbf", the dialog starts in "data" with
// "items.dbf".
RelationFileStart relationTableStart(const std::string& tableBox, const RelationEntry& saved,
                                     const std::string& savedMasterTable, const std::string& dataPath) {
    if (isFile(tableBox)) return {folderOf(tableBox), nameOf(tableBox)};
    if (isFile(saved.RelatedFile)) return {folderOf(saved.RelatedFile), nameOf(saved.RelatedFile)};
    if (!savedMasterTable.empty()) return {folderOf(savedMasterTable), nameOf(saved.RelatedFile)};
    return {dataPath, {}};
}

RelationFileStart relationIndexStart(const std::string& indexBox, const std::string& tableBox,
                                     const std::string& savedMasterTable, const std::string& dataPath) {
    if (isFile(indexBox)) return {folderOf(indexBox), nameOf(indexBox)};
    // Only the folder is taken from the table, as its name would be no index name.
    if (isFile(tableBox)) return {folderOf(tableBox), {}};
    // Text that names no existing file still ranks above the master table: "idx/new.cdx" starts in
    // "idx" with "new.cdx" proposed.
    if (!trimmedText(indexBox).empty()) return {folderOf(indexBox), nameOf(indexBox)};
    if (!savedMasterTable.empty()) return {folderOf(savedMasterTable), {}};
    return {dataPath, {}};
}

}  // namespace kz::launcher
