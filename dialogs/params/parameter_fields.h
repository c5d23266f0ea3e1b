#pragma once
// Parameter field definitions apart from their dialogs: the Parameter
// Fields list in prompt order (moves, additions, deletions, and the orders
// written back so that they always run 0 to n-1), and the definition of
// one parameter (its name and default value compiled as a constant, its
// caption, instructions, error text, prompting options and validation).
// A parameter this definition created is removed again when it is
// cancelled, so that no parameter is left out of the orders.
#include <optional>
#include <string>
#include <vector>

#include "dialogs/fields/calc_prompts.h"
#include "document/report_data.h"

namespace kz {
class CKzDoc;
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::params {

bool isParameterField(const FieldEntry& e);
// A character parameter: its value type has none of the other types' bits.
bool isCharacterParameter(const FieldEntry& e);

// FillParameterList: the report's parameters in prompt order.
std::vector<FieldEntry*> FillParameterList(const CKzComposite& model);
// ShowParameterDefault: the default value as the dialogs show it; a
// character value without the blanks before its closing delimiter.
std::string ShowParameterDefault(const CKzComposite& model, const FieldEntry& e);
// A quoted character default made exactly width characters between its
// delimiters (blanks added before the closing one, or the text cut).
std::string refitCharacterDefault(const std::string& text, int width);

// The prompt data kept for a parameter (the default data when none).
doc::ParameterData parameterDataOf(const CKzDoc& doc, const FieldEntry& e);
void setParameterData(CKzDoc& doc, const FieldEntry& e, const doc::ParameterData& data);
// Drops the prompt data of entries that are no longer in the report.
void pruneParameterData(CKzDoc& doc);

// The lines of the Parameter Fields list.
class ParameterList {
public:
    explicit ParameterList(CKzDoc& doc);
    const std::vector<FieldEntry*>& lines() const { return lines_; }
    int count() const { return static_cast<int>(lines_.size()); }
    // Moves a line one place; the orders are written on close.
    bool moveUp(int line);
    bool moveDown(int line);
    // A new parameter at the end, its order its position.
    void add(FieldEntry& e);
    void replace(int line, FieldEntry& e);
    // Every parameter's order becomes its line (Close, and after a refused delete).
    void numberByLine();
    // Delete, after asking about what depends on it: the others numbered
    // in list order first. True when it was deleted (the lines are read
    // again); refused or blocked, every order is its line again.
    bool remove(int line, fields::CalcPrompts& prompts);

private:
    CKzDoc& doc_;
    std::vector<FieldEntry*> lines_;
};

// The controls of the parameter definition dialog.
struct ParameterForm {
    std::string name, defaultValue, caption, instructions, errorText, validation;
    bool prompt = true, replace = false;
};

enum class ParameterFocus { Name, DefaultValue };

class ParameterDefinition {
public:
    enum class Mode { New, Copy, Edit };
    // edited: the parameter being edited; copySource: the one a copy is
    // made of (both null: a new one).
    ParameterDefinition(CKzDoc& doc, FieldEntry* edited, const FieldEntry* copySource,
                        fields::CalcPrompts& prompts = fields::noCalcPrompts());

    Mode mode() const { return mode_; }
    ParameterForm start() const;
    // ApplyParameterDefinition: the name and default value compiled and
    // applied (the default shown again in the form). False: refused, the
    // message told, the focus at focus().
    bool applyDefinition(ParameterForm& form);
    ParameterFocus focus() const { return focus_; }
    // The parameter defined so far (null before the first apply of a new one).
    FieldEntry* entry() const { return entry_; }
    // A validation expression from the editor: kept in the form when it is
    // logical; otherwise false with its message told.
    bool takeValidation(ParameterForm& form, const std::string& text);
    // OK: the definition applied, then the texts, options and validation
    // stored. False: refused (the dialog stays).
    bool accept(ParameterForm& form);
    // Cancel: a parameter this definition created goes again.
    void cancel();
    // Whether the report changed.
    bool modified() const { return modified_; }

private:
    CKzDoc& doc_;
    CKzComposite* model_;
    fields::CalcPrompts& prompts_;
    Mode mode_;
    FieldEntry* entry_ = nullptr;
    const FieldEntry* copySource_ = nullptr;
    bool created_ = false;
    bool modified_ = false;
    ParameterFocus focus_ = ParameterFocus::DefaultValue;
};

}  // namespace kz::params
