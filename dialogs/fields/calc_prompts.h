#pragma once
// What the Calculations dialogs' sequences ask and tell the user: messages,
// an error at its place in the expression, and the dependency confirmation.
// The dialogs answer through message boxes and the "DDelCon" dialog; the
// sequences and their tests through this seam.
#include <string>
#include <string_view>
#include <vector>

namespace kz::fields {

// The dependency confirmation: the action (its caption), the sentence of
// what goes or must be edited, the dependents each with their kind, and the
// charts that will need corrections.
struct DependencyQuestion {
    int action = 0;
    std::string caption;
    std::string heading;
    std::vector<std::string> lines;
    std::vector<std::string> chartTitles;
};

class CalcPrompts {
public:
    virtual ~CalcPrompts() = default;
    virtual void error(std::string_view /*message*/) {}
    virtual void information(std::string_view /*caption*/, std::string_view /*message*/) {}
    // An expression error: the position (a character offset) is selected
    // in the expression box before the message shows.
    virtual void expressionError(std::string_view message, int /*position*/) { error(message); }
    // True when the user goes on in spite of the dependents; the default
    // backs out, as Cancel (the dialog's default button) does.
    virtual bool confirmDependents(const DependencyQuestion& /*question*/) { return false; }
};

CalcPrompts& noCalcPrompts();

}  // namespace kz::fields
