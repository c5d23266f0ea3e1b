#pragma once
// The run-time parameter prompt: the report's parameter fields that have
// Prompt at Runtime and are in use, in their prompt order. A value typed
// for one becomes its constant (built from the value, never compiled from
// the typed text), is shown in the parameter's own picture and checked
// against its validation. With Replace with Input Value off the design
// default is kept aside at the first accepted value, so that the run's
// values can be taken back after it and the report stays as designed.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/report_data.h"
#include "platform/dialogs/dialog_runner.h"

namespace kz {
class CKzDoc;
class CKzComposite;
struct FieldEntry;
}  // namespace kz

namespace kz::params {

// What the parameter prompt's options byte holds.
inline constexpr std::uint8_t kPromptAtRuntime = 1;
inline constexpr std::uint8_t kReplaceWithInput = 2;

class ParameterPrompt {
public:
    // given: parameters whose value the run was given (not asked).
    explicit ParameterPrompt(CKzDoc& doc, const std::vector<std::string>& given = {});

    // The parameters listed, in prompt order.
    int count() const { return static_cast<int>(lines_.size()); }
    // A listed parameter whose validation does not compile: its name (the
    // run cannot go on until it is edited).
    std::optional<std::string> uncompiledValidation() const;

    // The caption, else the name.
    std::string label(int i) const;
    std::string instructions(int i) const;
    // The current value in the parameter's own picture, trailing blanks removed.
    std::string currentValue(int i) const;
    bool logical(int i) const;
    bool logicalValue(int i) const;
    // What the report prints for true and false: the captions of the
    // buttons that take a logical value.
    const std::string& trueText() const;
    const std::string& falseText() const;
    // The New value box: the value in a picture one can type back, and the
    // most characters the box takes.
    std::string editText(int i) const;
    int editLimit(int i) const;

    // Takes a typed value (a logical one as "True" or "False"): nothing
    // when it was taken and passes validation, else the message to show.
    // A value of the wrong form is not taken; one that fails validation is.
    std::optional<std::string> accept(int i, std::string_view typed);
    // The design default (or the current default) again: the New value
    // box's text, or the message when it does not compile.
    std::optional<std::string> revert(int i, std::string* editText);
    // Nothing when the value passes the validation, else the message.
    std::optional<std::string> validate(int i) const;
    // Whether a value was accepted for it in this prompt.
    bool accepted(int i) const { return lines_[static_cast<std::size_t>(i)].accepted; }
    // A value accepted in this prompt that changes which records are
    // sorted, or their order, drops the sorted-records file.
    void DiscardSortFileIfAffected(int i);

    // After the run: parameters without Replace with Input Value take
    // their design default back. With it on, an accepted value is the new
    // default and the report is modified.
    void restoreDesignDefaults();

private:
    struct Line {
        FieldEntry* entry = nullptr;
        doc::ParameterData data;
        bool accepted = false;
        std::optional<std::string> savedText;  // the design default kept aside
        std::vector<std::uint8_t> savedCode;
        std::uint8_t savedSizeLow = 0, savedSizeHigh = 0;  // the default's value width
    };
    std::vector<std::uint8_t> evaluate(const FieldEntry& e) const;
    std::string formatted(const FieldEntry& e, std::uint32_t picture, bool ownPicture) const;
    std::string typeMessage(const FieldEntry& e) const;
    CKzDoc& doc_;
    CKzComposite* model_;
    std::vector<Line> lines_;
};

// A parameter's current value as the report prints it (trailing blanks removed).
std::string printedParameterValue(CKzDoc& doc, const FieldEntry& e);
// The picture a parameter's format shows ("999.99", "mm/dd/yy").
std::string parameterPicture(CKzDoc& doc, const FieldEntry& e);

// The viewers' prompt goes on by itself after this long without a
// command, unless the notice (DOK) that then shows is answered within its
// own time.
inline constexpr int kPromptIdleMs = 120000;
inline constexpr int kAutoProceedMs = 10000;

// The dialog procedure of DParamRead over the prompt; timed: the viewers'
// idle timer.
DialogProc parameterPromptProc(ParameterPrompt& prompt, bool timed = false);
// The procedure of the self-closing notice DOK: OK ends it with 1, its
// timer with 0.
DialogProc autoProceedProc();

// AskParameterValues: runs the prompt (template DParamRead) when a
// parameter is to be asked: -1 cancelled, 1 a listed parameter's
// validation must be edited first (its message shown unless quiet), 0 go
// on. timed: the viewers' prompt, which goes on by itself when left alone.
int AskParameterValues(ParameterPrompt& prompt, bool quiet = false, bool timed = false);

}  // namespace kz::params
