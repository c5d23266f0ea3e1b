#pragma once
// What the join editor ("DRelate" of the SQL designer) holds while it is
// open, without a window: the related table and its fields, the field pairs
// (one in the compact form; a list with a new-pair line once the options
// are shown), the to-fields a from-field's type admits, the match kind and
// the unmatched records with the rules that enable them, and when OK may
// be pressed. The dialog shows this state and passes the user's choices in.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/sql/joins.h"

namespace kz {
class CKzComposite;
namespace sql {
class SqlTables;
}
}  // namespace kz

namespace kz::sqldlg {

// A field of the related table as the to-field list offers it.
struct JoinColumn {
    std::string name;
    std::uint32_t typeBits = 0;
    bool missing = false;
};

class JoinEditor {
public:
    // position: 0 for a new join, else the join's position.
    JoinEditor(CKzComposite& model, sql::SqlTables& tables, int position);

    // Reads the join being edited: 0, or the message that ends the editor
    // (too many pairs, the join cannot be read).
    unsigned begin();

    int position() const { return position_; }
    int editedSlot() const { return editedSlot_; }
    JoinForm& form() { return form_; }
    const JoinForm& form() const { return form_; }
    bool expanded() const { return expanded_; }
    bool tableChosen() const { return !form_.table.empty(); }
    // Join Help has both ends to show: a related table and one from-table
    // (the dictionary's option decides the rest).
    bool joinHelpReady() const { return tableChosen() && !fromTableAlias().empty(); }

    // Table...: the related table becomes name; its fields are read (an
    // error's text answered, nothing changed), every to-field dropped, the
    // pairs without from-field closed up and the default alias given.
    std::string setTable(const std::string& name);

    // The pair the field lists edit: in the compact form the first; in the
    // expanded form the selected line, where pairs().size() is the line of
    // a new pair.
    int line() const { return line_; }
    void selectLine(int line);
    // A from-field chosen for the pair: 0, or the message refusing it (the
    // field is no longer in its table, an eleventh pair).
    unsigned chooseFrom(int field);
    // A to-field chosen (by its name) for the pair: 0, or the message.
    unsigned chooseTo(const std::string& name);
    // Delete: removes the selected pair; the line before it is selected.
    void deletePair();
    // Options >>: the pair lists are shown, with a new-pair line.
    void expand();

    // The from-field of the pair being edited (null none) and its to-field
    // name (empty none).
    const FieldEntry* currentFrom() const;
    std::string currentTo() const;
    // The to-fields the current from-field admits (all of them without
    // one); empty: "<<no matching types>>".
    std::vector<std::string> toChoices() const;
    // A to-field as the list shows it: a field no longer in its table with
    // its placeholder's "?_".
    std::string toLabel(const std::string& name) const;

    // The lines of the two pair lists, the new-pair line last.
    std::vector<std::string> fromLines() const;
    std::vector<std::string> toLines() const;
    // The table of the from-fields: its alias and name, "Multi-table" or
    // " (None)" (alias empty then).
    std::string fromTableName() const;
    std::string fromTableAlias() const;
    // The related table as its box shows it: " (None)" until one is chosen.
    std::string relatedTableName() const;

    void setMatch(int match);
    void setUnmatched(int unmatched) { form_.unmatched = unmatched; }
    bool approximateAllowed() const { return approximateAllowed_; }
    // Approximate, High and Low need exactly one pair; On Left and On Right
    // the outer-join rule and an exact match.
    bool approximateEnabled() const;
    bool outerEnabled() const;
    bool unmatchedEnabled() const;
    bool okEnabled() const;
    bool deleteEnabled() const;

private:
    JoinPairForm* pair();
    const JoinPairForm* pair() const;
    void dropUnmatchedTo(JoinPairForm& p);
    bool isMissingColumn(const std::string& name) const;
    // The to-field of a name among the choices, when there is one.
    void takeToOfName(JoinPairForm& p, const std::string& name);
    void forceExactWithPairs();

    CKzComposite& model_;
    sql::SqlTables& tables_;
    int position_;
    int editedSlot_ = -1;
    JoinForm form_;
    std::vector<JoinColumn> columns_;
    bool expanded_ = false;
    int line_ = 0;
    int outerJoinStyle_ = 7;
    bool approximateAllowed_ = true;
};

}  // namespace kz::sqldlg
