#pragma once
// The paper list of the report's printer as the page dialogs offer it:
// the papers' names (the printer's own when it names every paper, else the
// program's text for each standard code), their sizes when the printer
// gives them, and each line's paper code. A line is found by its code,
// never by its position: without the printer's names, codes above 68 have
// no line, so positions and the printer's papers stop pairing there.
#include <optional>
#include <string>
#include <vector>

#include "services/doc_services.h"

namespace kz::layout {

// The user-defined paper's code.
constexpr int kUserPaper = 256;

struct PaperLine {
    int code = 0;
    std::string name;
    // Portrait size in tenths of a millimetre; 0 when the printer gave none.
    int width = 0, length = 0;
};

class PaperList {
public:
    // FillPaperSizeList: takes the printer's papers (at most 68 are taken:
    // a printer reporting more gives an empty list).
    void FillPaperSizeList(const std::vector<PrinterPaper>& reported);
    // The same from the report's printer (the installed paper source, else
    // the standard papers).
    void FillPaperSizeList();

    const std::vector<PaperLine>& lines() const { return lines_; }
    // The combo is enabled whenever the printer reported papers, also when
    // there were too many to list.
    bool enabled() const { return reported_ != 0; }
    bool haveSizes() const { return haveSizes_; }
    // PaperIndex: the line of a paper code, 0 when it has none.
    int PaperIndex(int code) const;
    // Whether a line of this code exists.
    bool contains(int code) const;
    // The line's size (portrait, tenths of a millimetre): the printer's, else
    // the standard size of its code; nothing when neither is known.
    std::optional<std::pair<int, int>> sizeOf(int line) const;
    // ShowUserPaperSize: "User defined: w x h inches" (or centimetres) for
    // the user-defined paper of a list read with sizes; empty otherwise.
    std::string ShowUserPaperSize(int line, bool metric) const;

private:
    std::vector<PaperLine> lines_;
    std::size_t reported_ = 0;
    bool haveSizes_ = false;
};

}  // namespace kz::layout
