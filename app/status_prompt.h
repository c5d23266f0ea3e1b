#pragma once
// The texts of the status bar's prompt pane: the current object described
// by its kind (a field with its table, type and width or its calculation,
// a picture, chart, embedded object, line, box or text with its band and
// size) and the print condition of the selected band lines. Plain C++
// over the document and its record model.
#include <optional>
#include <string>
#include <vector>

#include "platform/dialogs/status_prompt.h"

namespace kz {

class CKzDoc;
class CKzComposite;
struct UiSettings;

// The prompt pane holds at most this many characters.
inline constexpr std::size_t kPromptChars = 100;

struct PromptOptions {
    bool viewHasFocus = true;
    bool fieldListComments = false;  // [Preferences] FieldLists is 1
    bool showCalcComment = false;    // [Save List] ShowCalcComment
};

// GetPromptText: the object's description; *missing tells a field that its
// table no longer has. Empty for an object whose record is gone.
std::string objectPrompt(const CKzDoc& doc, CKzComposite& model, const PromptObject& object,
                         const PromptOptions& options, bool* missing = nullptr);

// A field chosen in a dialog's field list, described as the layout's
// fields are while the view has not the focus, cut to the pane; empty for
// no field (-1).
std::string fieldListPrompt(const CKzDoc& doc, CKzComposite& model, int field, const UiSettings& ui);

// ShowPrintWhenPrompt: "Print when FIELD is TRUE" when every selected band
// line has the same condition field and the same print-when-false flag;
// nothing otherwise (or without a selected line).
std::optional<std::string> printWhenPrompt(const CKzDoc& doc, CKzComposite& model, const std::vector<int>& lines);

}  // namespace kz
