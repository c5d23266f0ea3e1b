#pragma once
// The Record Layout dialog's decisions apart from its widgets: the report's
// columns, record width and height (typed, or from a label stock), the
// order across or down, copies by number or by a numeric field, the record
// band's formatting switches and the records printed; what OK refuses, in
// the dialog's order, and what it writes. Every check is made before
// anything is written, so that a refused OK (or Cancel after it) leaves the
// report as it was.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "document/label_stocks.h"

namespace kz {
class CKzDoc;
}

namespace kz::layout {

// The dialog's controls' values.
struct RecordLayoutValues {
    int stock = 0;  // 0 "User-defined", else 1 + the position in the stock list
    std::string columns, width, height;
    bool orderDown = false;
    bool copiesByField = false;
    std::string copies;
    int copiesField = -1;
    // "Compress Record/Group Lines", "Suppress Record Lines", "Begin New
    // Line on Semicolon", "Headers/Footers in Summary", "Break Record Area
    // Across Pages", as checked.
    std::array<bool, 5> formatting{};
    int printRecords = 0;  // 0 non-deleted, 1 deleted, 2 all
};

// A refused OK: the message and the control it puts the focus on.
struct LayoutRefusal {
    unsigned message = 0;
    int control = 0;
};

class RecordLayoutModel {
public:
    RecordLayoutModel(CKzDoc& doc, std::vector<doc::LabelStock> stocks);

    const std::vector<doc::LabelStock>& stocks() const { return stocks_; }
    bool metric() const { return metric_; }
    // The values the dialog opens with.
    RecordLayoutValues start() const;
    // A label stock chosen: Across, its columns, width and height in the
    // report's unit. "User-defined" keeps what the controls show.
    void chooseStock(RecordLayoutValues& v, int stock) const;
    // The stock's list line for the status bar; empty for "User-defined".
    std::string describe(int stock) const;
    // OK's checks, in the dialog's order; nothing when OK may write.
    std::optional<LayoutRefusal> check(const RecordLayoutValues& v) const;
    // OK: checks, then writes; a refusal changes nothing. Whether the
    // report changed is the caller's to see (changed()).
    std::optional<LayoutRefusal> apply(const RecordLayoutValues& v);
    bool changed() const { return changed_; }

private:
    CKzDoc& doc_;
    std::vector<doc::LabelStock> stocks_;
    bool metric_ = false;
    bool changed_ = false;
};

// A measure typed with up to two decimals (blanks skipped) in hundredths;
// nothing when it is not a number.
std::optional<int> parseHundredths(const std::string& text);
std::string formatHundredths(int value, char decimal = '.');
// The decimal character the report writes its numbers with.
char reportDecimal(const CKzDoc& doc);
// StepDecimalEdit: one step of an up-down beside a measure moves it 0.10
// up (direction > 0) or down, kept within lowest and 99.99 (hundredths).
// Nothing to write when the text is no number or the measure is already
// at that end.
std::optional<std::string> stepMeasure(const std::string& text, int direction, int lowest);

}  // namespace kz::layout
