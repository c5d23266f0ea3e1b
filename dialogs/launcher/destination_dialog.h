#pragma once
// frmDestination, "Report Destination": where the current item's report
// goes and on which printer.
#include <string>
#include <vector>

#include "launcher/report_set.h"

class QWidget;

namespace kz::launcher {

// The installed printers' names, as Qt has them from CUPS.
std::vector<std::string> installedPrinterNames();

// Runs the dialog on the set's current item; true after OK (the item and
// the set's Changed flag then hold the choice).
bool runDestinationDialog(QWidget* owner, ReportSet& set, const std::vector<std::string>& installedPrinters,
                          const std::string& exportPath);

}  // namespace kz::launcher
