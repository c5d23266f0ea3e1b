#pragma once
// Edit Key of the Relate dialog: a related table linked through a Tandem
// index, which the system builds itself on a key expression the user
// writes over the table's fields. The index is built at once, from every
// record of the table, in the private work folder under the relation's
// alias ("<alias>.kzx"). The expression editor and the build's progress
// dialog belong to the host; the order of the steps and what each failure
// leaves are decided here.
#include <optional>
#include <string>
#include <vector>

#include "dialogs/fields/calc_prompts.h"
#include "model/tandem.h"

namespace kz {
class CKzComposite;
}

namespace kz::data {

struct RelateForm;

// The fields of a table file as the key editor lists them, in table order:
// "NAME (Char/ 20)", "AMOUNT (Numeric/ 7.2)", "PAID (Logical)"...; memo
// fields are left out (no key can be made of them). Nothing when the file
// is no table that can be read.
std::optional<std::vector<std::string>> tableFieldLines(const std::string& tablePath);

// What Edit Key asks of the user.
class TandemKeyHost {
public:
    virtual ~TandemKeyHost() = default;
    // The key expression edited over the table's field lines (it comes in
    // with the current index's key, or empty); false when cancelled.
    virtual bool editKey(std::string& /*expression*/, const std::vector<std::string>& /*fieldLines*/) { return false; }
    // What the build shows while it reads the records, and its Cancel.
    virtual TandemProgress& progress() { return noTandemProgress(); }
};
TandemKeyHost& noTandemKeyHost();

struct TandemKeyOutcome {
    bool built = false;
    // The control to focus after a refusal; 0 after a cancel (nothing shown).
    int focus = 0;
};

// editTandemKey: the table must be chosen and the alias (the table's name
// when empty) free and plain; the key is edited and upper-cased, and the
// index built through the progress (a cancel or a failure there leaves any
// index file there as it was). Built: the form holds the index file, its
// key expression and the Tandem key. Otherwise its index path is empty.
TandemKeyOutcome editTandemKey(CKzComposite& model, RelateForm& form, TandemKeyHost& host,
                               fields::CalcPrompts& prompts);

}  // namespace kz::data
