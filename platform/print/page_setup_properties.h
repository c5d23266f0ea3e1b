#pragma once
// The Properties of a printer on Qt: the print system's page set-up dialog
// over a QPrinter on the CUPS queue (or the PDF writer for the PDF
// pseudo-printer), its paper taken from and given back as Windows paper
// codes, its paper source as Windows paper bins.
#include <QPrinter>

#include "platform/printers/printer_properties.h"

namespace kz::print {

class PageSetupProperties : public printers::PrinterProperties {
public:
    bool edit(const std::string& printer, printers::PageChoice& choice) override;
};

// The choice put on a printer, and read back from it.
void applyPageChoice(const printers::PageChoice& choice, QPrinter& printer);
printers::PageChoice pageChoiceOf(const QPrinter& printer);

}  // namespace kz::print
