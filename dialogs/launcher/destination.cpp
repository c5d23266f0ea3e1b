// The destination table and what OK of the Report Destination dialog does.
#include "dialogs/launcher/destination.h"

#include <algorithm>
#include <filesystem>

namespace kz::launcher {
namespace {

// Holds the table of report destinations and the rules for choosing an output file and storing the
// choice in an item. A destination travels as an index into the table while the dialog runs and as
// the entry's letter in the item; one lookup turns the letter into the index, and storing turns it
// back. Each filter string is a run of caption and pattern pairs separated by bars.
constexpr const char* kText = "Text (*.TXT)|*.TXT|All files (*.*)|*.*|";
constexpr const char* kXbase = "Xbase (*.DBF)|*.DBF|All files (*.*)|*.*|";
constexpr const char* kHtml = "HTML Files (*.HTM,*.HTML)|*.HTM;*.HTML|All files (*.*)|*.*|";
constexpr const char* kWord = "MS Word Documents (*.DOC)|*.DOC|All files (*.*)|*.*|";
constexpr const char* kRtf = "Rich Text Files (*.RTF)|*.RTF|All files (*.*)|*.*|";
constexpr const char* kSheet = "Worksheet (*.XLS)|*.XLS|All files (*.*)|*.*|";
constexpr const char* kAll = "All files (*.*)|*.*|All files (*.*)|*.*|";
constexpr const char* kPdf = "Adobe Acrobat Files (*.PDF)|*.PDF|All files (*.*)|*.*|";

}  // namespace

// Strips blanks only, so tabs stay. For "  AB " first is 2 and the last non-blank is at 3, which
// gives a length of 2.
std::string trimmedText(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

const std::vector<DestinationEntry>& destinationTable() {
    // The order matters: positions serve as indexes, and kPrintToFileIndex must stay the position
    // of "Print to File".
    static const std::vector<DestinationEntry> table = {
        {"Printer", 'P', false, "", ""},
        {"Print to File", ' ', true, kAll, ""},
        {"Text File", 'T', true, kText, "txt"},
        {"Text Data File", 'C', true, kText, "txt"},
        {"XBase (DBF)", 'X', true, kXbase, "dbf"},
        {"XBase - Consolidate", '+', true, kAll, ""},
        {"HTML (HTM)", 'H', true, kHtml, "htm"},
        {"MS Word Merge", 'M', true, kWord, "doc"},
        {"Rich Text (RTF)", 'R', true, kRtf, "rtf"},
        {"Worksheet (XLS)", 'W', true, kSheet, "xls"},
        {"Prompt at Run Time", '?', false, kAll, ""},
    };
    return table;
}

int destinationIndexOf(char letter) {
    const auto& table = destinationTable();
    for (std::size_t i = 0; i < table.size(); ++i)
        if (table[i].letter == letter) return static_cast<int>(i);
    return 0;
}

std::vector<std::string> destinationPrinterList(const std::vector<std::string>& installed) {
    std::vector<std::string> list;
    // An installed printer of the same name is left out here, so that the one added below is not a
    // duplicate.
    for (const std::string& name : installed)
        if (name != kPdfPrinter) list.push_back(name);
    list.emplace_back(kPdfPrinter);
    std::sort(list.begin(), list.end());
    return list;
}

// The index is not checked and must be a valid position in the table.
OutputFileDialogSetup outputFileDialogSetup(const std::string& outputFile, int destinationIndex,
                                            const std::string& selectedPrinter, const std::string& exportPath) {
    OutputFileDialogSetup setup;
    const std::string file = trimmedText(outputFile);
    if (file.empty()) {
        setup.folder = exportPath;
    } else {
        // "out/list.txt" splits into the folder "out" and the name "list.txt"; a bare file name
        // leaves the folder empty.
        const std::filesystem::path path(file);
        setup.folder = path.parent_path().string();
        setup.name = path.filename().string();
    }
    const DestinationEntry& entry = destinationTable()[static_cast<std::size_t>(destinationIndex)];
    setup.filter = entry.filter;
    setup.extension = entry.extension;
    // Comes after the table's values so that the pseudo-printer's own filter and extension replace
    // them.
    if (selectedPrinter == kPdfPrinter) {
        setup.filter = kPdf;
        setup.extension = "pdf";
    }
    return setup;
}

std::optional<std::string> storeDestination(ReportItem& item, int destinationIndex, const std::string& outputFile,
                                            const std::string& printer) {
    const DestinationEntry& entry = destinationTable()[static_cast<std::size_t>(destinationIndex)];
    const std::string file = trimmedText(outputFile);
    // The test runs before the first store, so a refused item is unchanged. A file of blanks
    // counts as none.
    if (file.empty() && entry.letter != '?' && entry.letter != 'P')
        return std::string("Please enter an output file, or select 'Printer' as the destination.");
    item.RI_PRINTER = entry.letter;
    item.RI_OUTFILE = file;
    item.Printer = printer;
    return std::nullopt;
}

}  // namespace kz::launcher
