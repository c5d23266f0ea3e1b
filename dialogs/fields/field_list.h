#pragma once
// The designer's one field list: the lines every dialog shows when the user
// picks a field of the report (by table, A-Z or by type), the folding of a
// table under its heading, type-ahead and what a line names. Plain C++: the
// list widget (field_list_control.h) only shows these lines and passes the
// user's clicks and keys back.
#include <functional>
#include <string>
#include <vector>

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::fields {

// How the fields are grouped; the numbers are the radio buttons' values.
enum class Arrangement { ByTable = 0, AtoZ = 1, ByType = 2 };

// What a field line shows (the FieldLists preference).
enum class LineText { Name = 0, Description = 1, NameAndDescription = 2 };

// The preferences that shape every list.
struct FieldListSettings {
    LineText lineText = LineText::Name;
    bool sortNames = false;  // SortFieldNames
    // The arrangement a dialog that offers the choice starts with.
    Arrangement startArrangement() const { return sortNames ? Arrangement::AtoZ : Arrangement::ByTable; }
};

// Whether a table's fields are folded under its heading in the field lists.
// Only the lists read and write it; it lasts while the table stays open
// (a table opened again under another file starts unfolded).
bool isTableFolded(const CKzComposite& model, int slot);
void setTableFolded(const CKzComposite& model, int slot, bool folded);

// A caller's choice among the listable fields.
using FieldFilter = std::function<bool(const FieldEntry&)>;

// One line: a field (its index in the field list) or a heading (-1).
struct FieldListLine {
    std::string text;
    int field = -1;
};

// Whether a line's text is a field line: a marker, then a blank.
inline bool isFieldLineText(const std::string& text) { return text.size() >= 2 && text[1] == ' '; }

// One field line: marker, blank, name or description, the description
// after ": " with NameAndDescription, then the table suffix.
std::string formatFieldLine(char marker, const FieldEntry& entry, LineText lineText, const std::string& suffix);

class FieldList {
public:
    FieldList(CKzComposite& model, FieldListSettings settings, FieldFilter filter = {});

    void setFilter(FieldFilter filter) { filter_ = std::move(filter); }
    void setArrangement(Arrangement arrangement) { arrangement_ = arrangement; }
    Arrangement arrangement() const { return arrangement_; }
    const FieldListSettings& settings() const { return settings_; }
    CKzComposite& model() const { return model_; }

    // Fills the lines and selects the current field's line (-1 none): its
    // table is unfolded so that it shows, and it is listed even when the
    // filter rejects it (not a report dictionary calculation). Answers the
    // number of field lines.
    int fill(int currentField);

    const std::vector<FieldListLine>& lines() const { return lines_; }
    int selectedLine() const { return selected_; }
    void select(int line) { selected_ = line >= 0 && line < int(lines_.size()) ? line : -1; }
    // The field of a line, or null for a heading or no line.
    FieldEntry* fieldAt(int line) const;
    FieldEntry* selectedField() const { return fieldAt(selected_); }
    int selectedFieldIndex() const;
    // True when nothing is selected or the selected line is a heading.
    bool noFieldSelected() const { return selectedField() == nullptr; }
    // Selects the line of a field; false when it is not listed.
    bool selectField(int fieldIndex);

    // The list's selection moved to line. A table heading reached by a
    // click folds or unfolds its table (true: the lines changed); a move
    // by the arrow keys, Home or End only selects.
    bool selectionChanged(int line);
    void noteKeyboardMove() { keyboardMove_ = true; }

    // Type-ahead: the next field line after the selection (wrapping) whose
    // name starts with the character; never a heading or a "?" line. -1
    // when none other than the selection.
    int typeAhead(char c) const;

    // Whether a field is listable under a table slot (reference copies and
    // nameless entries never are; entries of no table go with slot 0).
    bool matches(const FieldEntry& e, int slot) const;

private:
    void fillSection(int section, int currentField);
    bool inSection(const FieldEntry& e, int index, int section, int slot, int currentField) const;
    std::string headingOf(int slot) const;
    void insertSorted(FieldListLine line, std::size_t from);
    int tablesOpen() const;

    CKzComposite& model_;
    FieldListSettings settings_;
    FieldFilter filter_;
    Arrangement arrangement_;
    std::vector<FieldListLine> lines_;
    int selected_ = -1;
    bool keyboardMove_ = false;
};

}  // namespace kz::fields
