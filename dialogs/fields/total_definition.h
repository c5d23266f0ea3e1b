#pragma once
// The Total dialog's OK: a new, edited or copied total takes its kind,
// source, reset level, accumulation, processing, name and condition, with
// every check a total must pass; the format follows the source. Plain C++
// so that each refusal and its focus are tested without the dialog.
#include <string>

#include "dialogs/fields/calc_prompts.h"

namespace kz {
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::fields {

// Total kinds (the dialog's radio buttons 207 to 213 in this order).
enum TotalKind : int { kCount = 0, kSum, kAverage, kMinimum, kMaximum, kStdDeviation, kVariance };

// Reset levels and accumulations beyond the group levels 0 to 7.
constexpr int kLevelGrand = 255;
constexpr int kLevelPage = 254;
constexpr int kAccumulateAutomatic = 252;
constexpr int kAccumulateEveryComposite = 253;

// What the dialog's controls say.
struct TotalChoice {
    std::string name;
    int kind = kCount;
    int source = -1;  // field index
    int resetLevel = kLevelGrand;
    int accumulation = kAccumulateAutomatic;
    bool preprocessed = false;
    std::string condition;
};

// Whether a field may be totalled by the kind: any field for Count,
// Minimum and Maximum, numeric or logical ones for the others; never a
// memo, a page-number-related field, a reference copy, a missing field,
// the edited total itself or a field that depends on it (marked).
bool isTotalSource(const FieldEntry& field, int kind, const FieldEntry* edited);

// Reset and accumulation list lines to their codes and back. The SQL
// designer's accumulation list has no Automatic line.
int resetLevelOfLine(int line, bool pageLine);
int resetLineOfLevel(int level, bool pageLine);
int accumulationOfLine(int line, bool sql = false);
int accumulationLineOf(int accumulation, bool sql = false);

// The accumulation kept once a report ends, which only the SQL designer
// shows ("End of report").
constexpr int kAccumulateEndOfReport = 255;

// A total or a field that depends on one.
bool isTotalDerived(const FieldEntry& field);
// The total a field takes its values from: the field itself when it is a
// total; for a calculation, the first field along its chain of referred
// fields that is no calculation, when that one is a total; else null.
const FieldEntry* derivedTotal(const CKzComposite& model, const FieldEntry& field);
// Whether a total may be computed before the run at this reset level and
// accumulation: never a reference copy, a page total, one kept once per
// page, nor one over a chain of totals that reads the page number.
bool canPreprocessTotal(const CKzComposite& model, const FieldEntry& total, int reset, int accumulation);
// SQL designer: the accumulation a total over the source has (the
// source's own for a total, Every composite for a field that derives from
// no total, else that of the total it derives from).
int sqlAccumulationOf(const CKzComposite& model, const FieldEntry& source);

class TotalDefinition {
public:
    TotalDefinition(CKzComposite& model, CalcPrompts& prompts = noCalcPrompts());
    // The SQL designer's rules: the accumulation follows the source, and
    // Once per page is checked for edited totals only.
    bool sql = false;

    // The total being edited (its dependents are marked so that none of
    // them can become its source), and the copied one.
    void setEdited(FieldEntry* edited);
    FieldEntry* edited() const { return edited_; }

    enum class Focus { None, Field, Name, Accumulation, Condition };
    // OK: false after a message, with the control to correct in focus().
    bool apply(const TotalChoice& choice);
    Focus focus() const { return focus_; }
    FieldEntry* result() const { return result_; }
    // Clears the dependency marks the edit set (at the dialog's end).
    void finish();

private:
    bool refuse(unsigned textId, Focus focus, const std::string& insert = {});

    CKzComposite& model_;
    CalcPrompts& prompts_;
    FieldEntry* edited_ = nullptr;
    FieldEntry* result_ = nullptr;
    Focus focus_ = Focus::None;
};

}  // namespace kz::fields
