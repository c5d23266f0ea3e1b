#pragma once
// The text export's page writer: composed lines become lines of characters
// at the columns their positions give (characters per inch of the report),
// right-aligned and centred runs placed as the records say, kept blanks as
// spaces, lines ended with CR LF (or one break per band), the DOS character
// set as the OEM code page. Fonts, colours and graphics do not show.
#include <string>
#include <string_view>

#include "drivers/writers/output_sink.h"

namespace kz::exportw {

struct TextPageOptions {
    int charsPerInch = 10;
    int blankChar = 183;  // the blank of the characters written (250 in the DOS set)
    bool dosCharset = false;
    bool breakPerBand = false;  // one line break per band instead of one per line
};

class TextPageWriter {
public:
    TextPageWriter(OutputSink& out, TextPageOptions options);
    void openLine();
    // Line data (characters and page records); false when it does not read.
    bool copyCell(std::string_view data);
    void closeLine();
    void bandDone();
    // Moves down: a blank line for every sixth of an inch (amount in 1/720 inch).
    void advance(int amount);
    // The column of a layout x position (96 per inch).
    int columnOf(int x) const;

private:
    void place(int column, std::string_view text);
    void breakLine();
    OutputSink& out_;
    TextPageOptions options_;
    std::string line_;
    int cursor_ = 0;
    bool pendingBreak_ = false;
    int oemPage_ = 0;
};

}  // namespace kz::exportw
