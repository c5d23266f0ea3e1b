/*
 * Lists, orders, defines and deletes a report's parameters, whose data lies in two places. The
 * field entry holds name, expression and promptOrder; caption, instructions, error text, options
 * and validation sit in doc.entryParameters, keyed by the entry's address. Since a definition can
 * replace its entry, that data has to move to the new address before pruning drops the old key. A
 * ParameterDefinition is used in order: start, then applyDefinition and takeValidation as needed,
 * then accept or cancel.
 */
#include "dialogs/params/parameter_fields.h"

#include <algorithm>

#include "dialogs/fields/definition_list.h"
#include "dialogs/fields/dependency_question.h"
#include "dialogs/params/param_strings.h"
#include "dialogs/params/parameter_prompt.h"
#include "document/kz_doc.h"
#include "expr/compile/compile.h"
#include "expr/definitions/definition_errors.h"
#include "expr/definitions/field_definition.h"
#include "expr/definitions/field_dictionary.h"
#include "model/composite.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "platform/strings/string_table.h"

namespace kz::params {

namespace {

constexpr std::uint32_t kParameterBit = 0x10;
constexpr std::uint32_t kOtherTypes = kFfNumeric | kFfLogical | kFfDate | kFfDateTime | kFfTime;
constexpr std::size_t kMaxCaption = 40, kMaxText = 256;

// The minimum of two characters lets callers take substr(1, size - 2) without the length wrapping
// below zero.
bool isQuoted(const std::string& text) {
    return text.size() >= 2 && (text.front() == '"' || text.front() == '\'' || text.front() == '[');
}

std::string trimmedRight(std::string s, char keptBlank = ' ') {
    while (!s.empty() && (s.back() == ' ' || s.back() == keptBlank)) s.pop_back();
    return s;
}

}  // namespace

bool isParameterField(const FieldEntry& e) {
    return !e.isDuplicate() && (e.fieldFlags & kFfCalculation) && (e.optionFlags & kParameterBit);
}

// Having none of the other types' bits is the whole test, so an entry without any type bit counts
// as character too.
bool isCharacterParameter(const FieldEntry& e) { return (e.valueType() & kOtherTypes) == 0; }

// Entries with equal promptOrder stay in the model's field order, because the sort is stable. The
// pointers are borrowed from the model and hold only while their fields remain in it.
std::vector<FieldEntry*> FillParameterList(const CKzComposite& model) {
    std::vector<FieldEntry*> out;
    for (const auto& f : model.fields)
        if (f && isParameterField(*f)) out.push_back(f.get());
    std::stable_sort(out.begin(), out.end(),
                     [](const FieldEntry* a, const FieldEntry* b) { return a->promptOrder < b->promptOrder; });
    return out;
}

// A character default is stored padded to its width, and the padding is dropped for display: "AB
// " is shown as "AB" with its quotes. Other types and unquoted text lose just their trailing
// blanks.
std::string ShowParameterDefault(const CKzComposite& model, const FieldEntry& e) {
    std::string text = trimmedRight(e.exprText);
    if (!isCharacterParameter(e) || !isQuoted(text)) return text;
    const char close = text.back();
    // Blanks inside a stored value are the kept blank.
    std::string inner = trimmedRight(text.substr(1, text.size() - 2), static_cast<char>(model.compare.spaceDotChar));
    return text.front() + inner + close;
}

// Pads or cuts what stands between the quotes: "ABCD" becomes "ABCD  " at width 6 and "AB" at
// width 2. Unquoted text or a negative width comes back unchanged.
std::string refitCharacterDefault(const std::string& text, int width) {
    if (!isQuoted(text) || width < 0) return text;
    std::string inner = text.substr(1, text.size() - 2);
    inner.resize(static_cast<std::size_t>(width), ' ');
    return text.front() + inner + text.back();
}

// Returns a copy, so changes to it count only after setParameterData. An entry with no data kept
// is taken as prompted at run time.
doc::ParameterData parameterDataOf(const CKzDoc& doc, const FieldEntry& e) {
    for (const auto& [key, data] : doc.entryParameters)
        if (key == &e) return data;
    doc::ParameterData data;
    data.options = kPromptAtRuntime;
    return data;
}

// Overwrites the data already kept for the entry or appends it, so that an entry does not get a
// second record.
void setParameterData(CKzDoc& doc, const FieldEntry& e, const doc::ParameterData& data) {
    for (auto& [key, kept] : doc.entryParameters)
        if (key == &e) {
            kept = data;
            return;
        }
    doc.entryParameters.emplace_back(&e, data);
}

// Keys are compared as addresses and not followed, so one whose field is gone does no harm here.
// Left in place, it could pass its data to a later entry allocated at the same address. Without a
// model everything goes.
void pruneParameterData(CKzDoc& doc) {
    const CKzComposite* model = doc.RecordModel();
    std::erase_if(doc.entryParameters, [model](const auto& kept) {
        if (!model) return true;
        for (const auto& f : model->fields)
            if (f.get() == kept.first) return false;
        return true;
    });
}

// ---- the list --------------------------------------------------------------

ParameterList::ParameterList(CKzDoc& doc) : doc_(doc) {
    if (const CKzComposite* model = doc.RecordModel()) lines_ = FillParameterList(*model);
}

bool ParameterList::moveUp(int line) {
    if (line <= 0 || line >= count()) return false;
    std::swap(lines_[static_cast<std::size_t>(line)], lines_[static_cast<std::size_t>(line - 1)]);
    return true;
}

bool ParameterList::moveDown(int line) {
    if (line < 0 || line + 1 >= count()) return false;
    std::swap(lines_[static_cast<std::size_t>(line)], lines_[static_cast<std::size_t>(line + 1)]);
    return true;
}

void ParameterList::add(FieldEntry& e) {
    lines_.push_back(&e);
    // The count already includes the new line: added after two others, it gets order 2.
    e.promptOrder = count() - 1;
}

void ParameterList::replace(int line, FieldEntry& e) {
    if (line >= 0 && line < count()) lines_[static_cast<std::size_t>(line)] = &e;
}

void ParameterList::numberByLine() {
    for (int i = 0; i < count(); ++i) lines_[static_cast<std::size_t>(i)]->promptOrder = i;
}

// False means that nothing was deleted: no such line, a scope question not answered with Yes, or a
// deletion that did not go through.
bool ParameterList::remove(int line, fields::CalcPrompts& prompts) {
    CKzComposite* model = doc_.RecordModel();
    if (!model || line < 0 || line >= count()) return false;
    FieldEntry* gone = lines_[static_cast<std::size_t>(line)];
    // A scope set on the parameter would be left without it.
    const int index = model->GetFieldIndex(gone);
    if (index >= 0 && (index == model->scopeLowField || index == model->scopeHighField)) {
        const std::string question = formatMessage(
            "Deleting %s will invalidate a scope setting. Do you wish to continue?", {std::string_view(gone->name)});
        if (showMessage(kMsgQuestionNo, question) != kIdYes) return false;
    }
    // The survivors are numbered without the one to go (of A, B and C without B, A gets 0 and C
    // gets 1) because the lines are refilled by promptOrder below; moves not yet written would
    // otherwise be lost. If the deletion fails, numberByLine gives the kept entry its place again.
    int order = 0;
    for (FieldEntry* e : lines_)
        if (e != gone) e->promptOrder = order++;
    if (fields::deleteCalcOrTotal(*model, *gone, prompts) != fields::DeleteResult::Deleted) {
        numberByLine();
        return false;
    }
    pruneParameterData(doc_);
    doc_.modified = true;
    // Refilled from the model, so that no line keeps a pointer to the deleted entry.
    lines_ = FillParameterList(*model);
    return true;
}

// ---- one definition --------------------------------------------------------

ParameterDefinition::ParameterDefinition(CKzDoc& doc, FieldEntry* edited, const FieldEntry* copySource,
                                         fields::CalcPrompts& prompts)
    : doc_(doc),
      model_(doc.RecordModel()),
      prompts_(prompts),
      mode_(edited       ? Mode::Edit
            : copySource ? Mode::Copy
                         : Mode::New),
      entry_(edited),
      copySource_(edited ? nullptr : copySource) {}

ParameterForm ParameterDefinition::start() const {
    ParameterForm form;
    const FieldEntry* from = mode_ == Mode::Edit ? entry_ : copySource_;
    // A new parameter keeps the form's own initial values. A copy takes all but the name, which
    // has to be typed.
    if (!from) return form;
    const doc::ParameterData data = parameterDataOf(doc_, *from);
    if (mode_ == Mode::Edit) form.name = from->name;
    form.defaultValue = ShowParameterDefault(*model_, *from);
    form.caption = data.caption;
    form.instructions = data.instructions;
    form.errorText = data.errorText;
    form.validation = data.validation.value_or("");
    form.prompt = (data.options & kPromptAtRuntime) != 0;
    form.replace = (data.options & kReplaceWithInput) != 0;
    return form;
}

// Works in two stages: prepareFieldDefinition checks the request, and once any question about
// dependents is answered, applyFieldDefinition puts it into the model. On false entry_ is as
// before; on true it may be another object, and the form's default has been read back from it.
bool ParameterDefinition::applyDefinition(ParameterForm& form) {
    if (!model_) return false;
    // Assumed before the checks, so that a refusal points at the default unless its code or status
    // concerns the name.
    focus_ = ParameterFocus::DefaultValue;
    // Takes at most 511 characters. If the entry is 5 wide and "AB" is typed, the length inside
    // the quotes is 2, and the step below pads it to 5; a longer text goes on uncut.
    std::string text = form.defaultValue.substr(0, 511);
    // An edited character parameter keeps its width.
    if (entry_ && isQuoted(text) && isCharacterParameter(*entry_) &&
        static_cast<int>(text.size()) - 2 < entry_->displayWidth)
        text = refitCharacterDefault(text, entry_->displayWidth);
    expr::FieldDefinitionRequest req;
    req.kind = expr::DefParameter;
    req.name = form.name.substr(0, 10);
    req.expression = text;
    req.entry = entry_;
    int affected = 0;
    if (const int code = expr::prepareFieldDefinition(*model_, req, affected)) {
        if (code == kErrInvalidFieldName || code == kErrFieldNameUsed || code == kErrNameInUse ||
            req.status == expr::kDefConcernsName)
            focus_ = ParameterFocus::Name;
        prompts_.error(definitionErrorMessage(code, req.nameInError));
        return false;
    }
    if (affected > 0 && !prompts_.confirmDependents(fields::dependencyQuestion(
                            *model_, fields::kEditCalculation, entry_ ? entry_->name : form.name, entry_))) {
        // The question was declined before anything was applied, so the marks and the prepared
        // request are dropped and entry_ still stands.
        expr::clearWorkMarks(*model_);
        expr::cancelFieldDefinition(*model_, req);
        return false;
    }
    // Read before the definition is applied, because the data is found by the entry's address and
    // that entry may be replaced.
    const doc::ParameterData data = entry_ ? parameterDataOf(doc_, *entry_) : doc::ParameterData{};
    const bool hadEntry = entry_ != nullptr;
    expr::applyFieldDefinition(*model_, req);
    // Remembers that cancel() has to remove the entry. A later apply finds an entry and leaves the
    // flag set.
    if (!hadEntry) created_ = true;
    // The new entry keeps the prompt data of the one it replaces.
    if (hadEntry && req.entry != entry_) setParameterData(doc_, *req.entry, data);
    entry_ = req.entry;
    // Has to follow the copying above; the replaced entry's key can then be dropped without loss.
    pruneParameterData(doc_);
    modified_ = true;
    doc_.modified = true;
    form.defaultValue = ShowParameterDefault(*model_, *entry_);
    return true;
}

// Blank text is accepted and means no validation. On false the message has been shown or there is
// no model, and the form keeps its former expression.
bool ParameterDefinition::takeValidation(ParameterForm& form, const std::string& text) {
    if (!model_) return false;
    if (text.find_first_not_of(' ') == std::string::npos) {
        form.validation.clear();
        return true;
    }
    // Compiled on its own: no field is made for the check.
    expr::CompileOutput out;
    if (const int code = expr::compileExpression(*model_, text, out, nullptr)) {
        prompts_.error(definitionErrorMessage(code, ""));
        return false;
    }
    if (!(out.typeFlags & kFfLogical)) {
        prompts_.error(stringTableString(kStrValidationNotLogical));
        return false;
    }
    form.validation = trimmedRight(text);
    return true;
}

bool ParameterDefinition::accept(ParameterForm& form) {
    if (!applyDefinition(form)) return false;
    doc::ParameterData data = parameterDataOf(doc_, *entry_);
    const doc::ParameterData before = data;
    // Cuts first and trims afterwards: a caption of 45 characters whose 40th is a blank after a
    // letter is kept as 39.
    const auto cut = [](const std::string& s, std::size_t n) { return trimmedRight(s.substr(0, n)); };
    data.caption = cut(form.caption, kMaxCaption);
    data.instructions = cut(form.instructions, kMaxText);
    data.errorText = cut(form.errorText, kMaxText);
    // Replaces the two bits the form shows and carries the other option bits over unchanged.
    data.options =
        static_cast<std::uint8_t>((data.options & ~(kPromptAtRuntime | kReplaceWithInput)) |
                                  (form.prompt ? kPromptAtRuntime : 0) | (form.replace ? kReplaceWithInput : 0));
    // No validation is kept as an empty optional, not as blank text, so blanks count as none.
    if (form.validation.find_first_not_of(' ') == std::string::npos)
        data.validation.reset();
    else
        data.validation = form.validation;
    setParameterData(doc_, *entry_, data);
    if (data.caption != before.caption || data.instructions != before.instructions ||
        data.errorText != before.errorText || data.options != before.options || data.validation != before.validation) {
        modified_ = true;
        doc_.modified = true;
    }
    // From here the entry belongs to the report, and a later cancel() leaves it alone.
    created_ = false;
    return true;
}

void ParameterDefinition::cancel() {
    if (!created_ || !entry_ || !model_) return;
    // Made by Format or Validation "Edit..." and then cancelled: it goes,
    // so that the orders stay 0 to n-1.
    model_->ClearFieldMarks();
    // All marks were cleared just before, since the purge goes by them and a leftover mark would
    // take another field along.
    entry_->fieldFlags |= kFfMarked;
    model_->PurgeMarkedFields();
    // Runs after the purge, as it keeps the data of each field still in the model.
    pruneParameterData(doc_);
    entry_ = nullptr;
    created_ = false;
}

}  // namespace kz::params
