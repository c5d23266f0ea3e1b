#pragma once
// The Master Table Information dialogs apart from their widgets: the
// report's saved master table shown shortened, where each file dialog
// starts, how a chosen index is kept (a bare name in the start folder),
// and what OK checks and stores. The SQL items' dialog chooses the data
// source its table chooser lists.
#include <optional>
#include <string>

#include "dialogs/launcher/launcher_context.h"
#include "launcher/report_item.h"

namespace kz::launcher {

// ShortenPath: the text itself when it is not longer than width, else its
// first three characters, "..." and the longest tail that begins at a
// folder separator after the fourth character and keeps the result
// shorter than width.
std::string shortenPath(const std::string& text, std::size_t width);

// The saved master table, index and (when there is one) tag, one a line.
std::string savedMasterInfoText(const SavedReportSettings& saved);

struct FileDialogStart {
    std::string folder, name;
};
// SetMasterTableDefaults: from the table box, else the saved master table,
// else the data folder.
FileDialogStart masterTableStart(const std::string& tableBox, const SavedReportSettings& saved,
                                 const std::string& dataPath);
// SetMasterIndexDefaults: from the index box; else the previous start name
// in the folder of the table box, the saved master table or the data folder.
FileDialogStart masterIndexStart(const std::string& indexBox, const std::string& tableBox,
                                 const SavedReportSettings& saved, const std::string& dataPath,
                                 const std::string& previousName);
// The index box after a choice: the bare file name when it lies in the
// start folder, else the full path.
std::string chosenIndexText(const std::string& chosenPath, const std::string& startFolder);

inline constexpr const char* kMasterIndexFilter =
    "FoxPro compound (*.CDX)|*.cdx|FoxPro individual (*.IDX)|*.idx|dBase multiple (*.MDX)|*.mdx|dBase individual "
    "(*.NDX)|*.ndx|SuccessWare (*.NSX)|*.nsx|Clipper (*.NTX)|*.ntx|Wordtech (*.WDX)|*.wdx|All files (*.*)|*.*|";
inline constexpr const char* kNoIndexTypeMessage = "Please select an index type.";
// OK of the Xbase dialog: the refusal when an index or tag has no index
// type, else the item stores the four values.
std::optional<std::string> storeMasterInfo(ReportItem& item, const std::string& table, const std::string& index,
                                           const std::string& tag, char indexType);

// The data source whose tables the SQL dialog offers: the item's own, else
// the report's.
std::string masterDataSource(const ReportItem& item, const SavedReportSettings& saved);

}  // namespace kz::launcher
