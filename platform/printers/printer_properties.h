#pragma once
// A printer's properties as the print dialog's Properties button edits
// them: the paper, the orientation and the paper source. The programs
// install the page set-up of the print system; the default edits nothing.
#include <string>

namespace kz::printers {

struct PageChoice {
    int paperCode = 0;  // a Windows paper code; 0 none named
    bool landscape = false;
    int paperSource = 1;  // a Windows paper bin (1 upper or only one)
};

class PrinterProperties {
public:
    virtual ~PrinterProperties() = default;
    // Shows the properties of the printer over the choice: true when the
    // user accepted them (the choice then holds what was chosen).
    virtual bool edit(const std::string& /*printer*/, PageChoice& /*choice*/) { return false; }
};

inline PrinterProperties& noPrinterProperties() {
    static PrinterProperties none;
    return none;
}

}  // namespace kz::printers
