#pragma once
// File > Page Setup's decisions apart from its widgets: the report's
// paper (a line of the printer's paper list, found by its code), the
// orientation and the four margins in the report's unit. OK checks every
// margin, and that the margins leave room on the paper as it is turned,
// before anything is written; a refusal changes nothing.
#include <optional>
#include <string>

#include "dialogs/layout/paper_list.h"
#include "dialogs/layout/record_layout_model.h"

namespace kz {
class CKzDoc;
}

namespace kz::layout {

// The page dialogs' margin controls.
enum MarginItem : int { kIdTopMargin = 201, kIdBottomMargin = 203, kIdLeftMargin = 205, kIdRightMargin = 207 };

struct PageSetupValues {
    int paper = -1;  // the line of the paper list; -1 none chosen
    bool landscape = false;
    std::string top, bottom, left, right;
};

class PageSetupModel {
public:
    PageSetupModel(CKzDoc& doc, PaperList papers);

    const PaperList& papers() const { return papers_; }
    bool metric() const { return metric_; }
    // The values the dialog opens with: the line of the report's paper
    // (by its code, else by its size), the first line when it has none.
    PageSetupValues start() const;
    // OK's checks in the dialog's order; nothing when OK may write.
    std::optional<LayoutRefusal> check(const PageSetupValues& v) const;
    // OK: checks, then writes. Whether the report changed: changed().
    std::optional<LayoutRefusal> apply(const PageSetupValues& v);
    bool changed() const { return changed_; }

private:
    // The chosen paper's size, portrait, in tenths of a millimetre: the
    // report's own when no line is chosen or its size is unknown.
    std::pair<int, int> paperSize(const PageSetupValues& v) const;
    CKzDoc& doc_;
    PaperList papers_;
    bool metric_ = false;
    bool changed_ = false;
};

// A margin in the report's unit (hundredths of an inch or of a centimetre)
// in tenths of a millimetre.
int tenthsOfMm(int hundredths, bool metric);

}  // namespace kz::layout
