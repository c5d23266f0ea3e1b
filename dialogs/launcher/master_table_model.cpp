// The Master Table Information dialogs' texts, file dialog starts and stores.
#include "dialogs/launcher/master_table_model.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "dialogs/launcher/destination.h"

namespace kz::launcher {
namespace {

// Supplies the master table dialogs with everything that needs no widget: shortened texts for
// display, the folder and name a file dialog opens with, and the store into an item. The start
// functions try their sources from the most specific to the data path, and the folder they return
// is later handed to chosenIndexText to see whether the chosen file stayed there.
std::string folderOf(const std::string& path) { return std::filesystem::path(path).parent_path().string(); }
std::string nameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

bool sameFolder(std::string a, std::string b) {
    const auto lower = [](std::string& s) {
        for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    };
    lower(a);
    lower(b);
    while (a.size() > 1 && a.back() == '/') a.pop_back();
    while (b.size() > 1 && b.back() == '/') b.pop_back();
    return a == b;
}

}  // namespace

// Keeps the first three characters and the longest tail, beginning at a slash, that makes the
// whole shorter than width. With width 20, "C:/data/archive/old/main.dbf" (28) first gives 27
// characters, then "C:/.../old/main.dbf" with 19, which is returned. When no tail fits, only the
// start and the dots remain.
std::string shortenPath(const std::string& text, std::size_t width) {
    const std::string t = trimmedText(text);
    if (t.size() <= width) return t;
    std::string best = t.substr(0, 3) + "...";
    for (std::size_t at = 4; at < t.size(); ++at) {
        if (t[at] != '/') continue;
        const std::string candidate = t.substr(0, 3) + "..." + t.substr(at);
        if (candidate.size() < width) return candidate;
    }
    return best;
}

std::string savedMasterInfoText(const SavedReportSettings& saved) {
    std::string text =
        "Master Table = " + shortenPath(saved.MasterTable, 50) + "\nIndex = " + shortenPath(saved.MasterIndex, 50);
    // The tag line appears only when there is a tag; table and index lines are there even when
    // empty.
    if (!saved.IndexTag.empty()) text += "\nTag = " + saved.IndexTag;
    return text;
}

FileDialogStart masterTableStart(const std::string& tableBox, const SavedReportSettings& saved,
                                 const std::string& dataPath) {
    if (!tableBox.empty()) return {folderOf(tableBox), nameOf(tableBox)};
    if (!saved.MasterTable.empty()) return {folderOf(saved.MasterTable), nameOf(saved.MasterTable)};
    return {dataPath, {}};
}

FileDialogStart masterIndexStart(const std::string& indexBox, const std::string& tableBox,
                                 const SavedReportSettings& saved, const std::string& dataPath,
                                 const std::string& previousName) {
    const std::string index = trimmedText(indexBox);
    // A filled index box decides folder and name alone; the later cases find only a folder, so
    // they reuse the name from the previous click.
    if (!index.empty()) return {folderOf(index), nameOf(index)};
    if (!tableBox.empty()) return {folderOf(tableBox), previousName};
    if (!saved.MasterTable.empty()) return {folderOf(saved.MasterTable), previousName};
    return {dataPath, previousName};
}

std::string chosenIndexText(const std::string& chosenPath, const std::string& startFolder) {
    // With start folder "/data", "/data/a.cdx" becomes "a.cdx" and "/old/a.cdx" stays whole.
    return sameFolder(folderOf(chosenPath), startFolder) ? nameOf(chosenPath) : chosenPath;
}

std::optional<std::string> storeMasterInfo(ReportItem& item, const std::string& table, const std::string& index,
                                           const std::string& tag, char indexType) {
    const bool typed = indexType == 'N' || indexType == 'C' || indexType == 'D';
    // Tested before the first assignment, so a refusal leaves the item untouched. A table alone
    // needs no key type, and blanks in the index or tag box count as empty.
    if ((!trimmedText(index).empty() || !trimmedText(tag).empty()) && !typed) return std::string(kNoIndexTypeMessage);
    item.RI_MASTER = table;
    item.MasterIndex = index;
    item.MasterIndexTag = tag;
    // Any letter other than the three is stored as 0, the value for no type.
    item.MasterIndexType = typed ? indexType : 0;
    return std::nullopt;
}

std::string masterDataSource(const ReportItem& item, const SavedReportSettings& saved) {
    // Trimming serves only the test for blank; the name itself is returned as stored.
    return trimmedText(item.DataSource).empty() ? saved.DataSource : item.DataSource;
}

}  // namespace kz::launcher
