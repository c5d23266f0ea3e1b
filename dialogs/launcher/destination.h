#pragma once
// The Report Destination dialog apart from its widgets: the destination
// table (caption, letter, whether OK wants an output file, the file
// dialog's filter and extension), the printer list with the PDF
// pseudo-printer, and the checks and stores of OK.
#include <optional>
#include <string>
#include <vector>

#include "launcher/report_item.h"

namespace kz::launcher {

inline constexpr const char* kPdfPrinter = "K&Z PDF Export";

struct DestinationEntry {
    const char* caption;
    char letter;
    bool needsFile;
    const char* filter;     // the file dialog's filter
    const char* extension;  // default extension; empty for none
};
const std::vector<DestinationEntry>& destinationTable();
// The entry of the letter: the first entry when no entry has it.
int destinationIndexOf(char letter);
inline constexpr int kPrintToFileIndex = 1;

// The installed printers with the pseudo-printer once, sorted.
std::vector<std::string> destinationPrinterList(const std::vector<std::string>& installed);

// Where the "..." file dialog starts and what it offers.
struct OutputFileDialogSetup {
    std::string folder, name, filter, extension;
};
OutputFileDialogSetup outputFileDialogSetup(const std::string& outputFile, int destinationIndex,
                                            const std::string& selectedPrinter, const std::string& exportPath);

// OK: the message that refuses it, or nothing and the item stored.
std::optional<std::string> storeDestination(ReportItem& item, int destinationIndex, const std::string& outputFile,
                                            const std::string& printer);

std::string trimmedText(const std::string& text);

}  // namespace kz::launcher
