#pragma once
// Auto Total: one total for each field selected on the layout, default
// names ("Total00001") drawn for them, and the band line their totals go
// on. Plain C++: the dialog reads its controls into these and the layout
// places what they made.
#include <string>
#include <string_view>
#include <vector>

#include "dialogs/fields/calc_prompts.h"

namespace kz {
class CKzComposite;
class CKzDoc;
struct FieldEntry;
}  // namespace kz

namespace kz::fields {

// The default names of totals: free numbers below the lowest in use come
// first, then numbers above the highest (gaps between are never filled).
class DefaultTotalNames {
public:
    // The numbers the report's fields use now.
    static DefaultTotalNames of(const CKzComposite& model);
    // Notes a name of the default form ("Total" and five digits).
    void note(std::string_view name);
    // The next number; 0 when 99999 is used.
    int next();
    // Whether count numbers can be drawn (the counters are left as they are).
    bool has(int count) const;
    static std::string name(int number);

private:
    int lowest_ = 0, highest_ = 0, next_ = 1;
};

// The band a reset level's totals print in: a group footer, the summary
// for a grand total, the page footer for a page total.
int bandOfResetLevel(int level);
// The first band line of a band, -1 when the report has none.
int firstLineOfBand(const CKzDoc& doc, int band);

// Whether Auto Total can act on the fields selected on the layout (their
// indexes; empty when an object that is no field is selected): each is
// neither memo nor page-number-related, default names are left for all,
// and the band-line table has room for one more line.
bool canAutoTotal(const CKzDoc& doc, const CKzComposite& model, const std::vector<int>& fields);

// What the Auto Total dialog says.
struct AutoTotalChoice {
    int kind = 0;
    int resetLevel = 255;
    std::string name;  // the one total's name (a single field); else default names
    std::string condition;
};

// Makes a running, automatic total for each source in order (in the SQL
// designer, kept at its source's accumulation). On any
// refusal every total made by this run is taken away again (so no default
// name can repeat), and false comes back after the message.
bool makeAutoTotals(CKzComposite& model, const std::vector<int>& sources, const AutoTotalChoice& choice,
                    CalcPrompts& prompts, std::vector<int>& made);

}  // namespace kz::fields
