/*
 * Works out which parameters a run still has to ask for, turns their values into text for display
 * and editing, and swaps typed values into the model's own field entries. The constructor fixes
 * the list once, and the other methods address its lines by index. Values are not cached: each
 * display, edit or validation evaluates the entry's current code again through one shared helper.
 * Because an accepted value overwrites the entry itself, the first accept keeps the old text, code
 * and sizes in the line, and revert or restoreDesignDefaults copies them back. The sort file check
 * depends on the accepted mark, so it has to come before that restore.
 */
#include "dialogs/params/parameter_prompt.h"

#include <cstring>

#include <algorithm>

#include "dialogs/fields/purge.h"
#include "dialogs/formats/property_selection.h"
#include "dialogs/params/param_strings.h"
#include "document/doc_strings.h"
#include "document/kz_doc.h"
#include "expr/compile/compile.h"
#include "expr/definitions/field_definition.h"
#include "expr/run/interpreter_model.h"
#include "model/composite.h"
#include "model/parameter_order.h"
#include "platform/strings/message_text.h"
#include "platform/strings/string_table.h"
#include "run/field_values.h"
#include "run/value_formatter.h"

namespace kz::params {

namespace {

constexpr std::uint32_t kParameterBit = 0x10;
constexpr std::uint32_t kUsedInSecondWord = 0x800;
// Numeric styles (the picture's low nibble) and date codes of the New value box.
constexpr std::uint32_t kScientific = 1, kGeneral = 2, kPercent = 4, kFixed = 5, kCurrency = 6, kComma = 7;
constexpr std::uint32_t kMonthFirstDate = 0x1010, kDayFirstDate = 0x2010;
constexpr std::uint32_t kShowDatePart = 0x10;

// Duplicates are left out, and the option bit counts only together with the calculation flag.
bool isParameter(const FieldEntry& e) {
    return !e.isDuplicate() && (e.fieldFlags & kFfCalculation) && (e.optionFlags & kParameterBit);
}
// Use is recorded in two separate words, and a mark in either one is enough.
bool inUse(const FieldEntry& e) { return (e.fieldFlags & kFfUsed) || (e.useFlags & kUsedInSecondWord); }

std::string trimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Runs the entry's code and returns the raw value bytes. The buffer is zeroed and never shorter
// than 16 bytes, so a caller may read the first byte whatever size the model reports.
std::vector<std::uint8_t> evaluateParameter(const CKzComposite& model, const FieldEntry& e) {
    std::vector<std::uint8_t> buffer(std::max<std::uint32_t>(model.GetFieldBufferSize(e), 16), 0);
    // The value goes into the caller's own buffer: the run makes its own.
    FieldEntry& entry = const_cast<FieldEntry&>(e);
    std::uint8_t* kept = entry.value;
    entry.value = buffer.data();
    expr::evaluateCalculation(const_cast<CKzComposite&>(model), entry);
    // The old pointer has to go back before returning: the buffer now belongs to the caller, and
    // the entry would otherwise point at memory that is soon released.
    entry.value = kept;
    return buffer;
}

// The run's formatting settings of the report, as its values print.
run::FormatSettings formatSettingsOf(const CKzDoc& doc, const formats::FormatContext& context) {
    run::FormatSettings settings;
    settings.intl = context.intl;
    settings.keptBlank = context.keptBlank;
    settings.trueText = doc.content.trueText;
    settings.falseText = doc.content.falseText;
    return settings;
}

// With ownPicture true the picture argument is ignored and the entry's own format is used. The
// widths below are only ever raised: a numeric field of width 6 is formatted at 20, while one of
// width 24 stays at 24.
std::string formatParameter(const CKzDoc& doc, const CKzComposite& model, const FieldEntry& e, std::uint32_t picture,
                            bool ownPicture) {
    const std::vector<std::uint8_t> value = evaluateParameter(model, e);
    run::FieldFormat format = run::fieldFormatOf(model, e);
    if (!ownPicture) format.picture = picture;
    // A number is shown whole, whatever width the default value gave it.
    if (e.valueType() & kFfNumeric) format.width = std::max<std::uint32_t>(format.width, 20);
    // A logical value in the report's whole text for it, which may have
    // grown since the parameter was made.
    if (e.valueType() & kFfLogical)
        format.width = std::max<std::uint32_t>(
            format.width,
            static_cast<std::uint32_t>(std::max(doc.content.trueText.size(), doc.content.falseText.size())));
    // A character value is shown as it is, however wide the field prints.
    if (!(e.valueType() & (kFfNumeric | kFfLogical | kFfDate | kFfDateTime | kFfTime | kFfMemo)))
        format.width = std::max<std::uint32_t>(
            format.width,
            static_cast<std::uint32_t>(::strnlen(reinterpret_cast<const char*>(value.data()), value.size())));
    const formats::FormatContext context = formats::formatContextOf(doc);
    const run::FormatSettings settings = formatSettingsOf(doc, context);
    run::ValueCell cell;
    run::ValueFormatter(settings).FormatFieldValue(format, run::fieldValueOf(model, e, value.data()), cell, -1,
                                                   run::ValueForm::Text);
    std::string text(cell.view());
    // The run's kept blanks are blanks here.
    std::replace(text.begin(), text.end(), static_cast<char>(context.keptBlank), ' ');
    return text;
}

}  // namespace

ParameterPrompt::ParameterPrompt(CKzDoc& doc, const std::vector<std::string>& given)
    : doc_(doc), model_(doc.RecordModel()) {
    // Without a record model the list stays empty, so count() is 0 and no valid index exists for
    // the methods that use model_.
    if (!model_) return;
    std::vector<FieldEntry*> parameters;
    for (const auto& f : model_->fields)
        if (f && isParameter(*f)) parameters.push_back(f.get());
    if (parameters.empty()) return;
    // Listed by prompt order; an order no parameter holds is skipped.
    std::stable_sort(parameters.begin(), parameters.end(),
                     [](const FieldEntry* a, const FieldEntry* b) { return a->promptOrder < b->promptOrder; });
    // Which fields the report uses, as a run sees them; the marks the
    // model had are left as they were.
    std::vector<std::uint32_t> marks;
    // The saved marks are matched to the fields by position, so the field list must keep its size
    // and order until they are put back.
    for (const auto& f : model_->fields) marks.push_back(f->fieldFlags & kFfUsed);
    fields::markUsedFields(doc, *model_);
    // A single memo field in use makes every parameter count as used, whatever its own marks say.
    bool everyOne = false;
    for (const auto& f : model_->fields)
        if (f && !f->isDuplicate() && f->isMemo() && inUse(*f)) everyOne = true;
    // Use has to be read here, between the marking and the loop that puts the old marks back;
    // after that loop the fresh kFfUsed marks are gone.
    std::vector<bool> used;
    for (FieldEntry* e : parameters) used.push_back(everyOne || inUse(*e));
    // Only the kFfUsed bit is put back; the other bits of fieldFlags keep the value they have now.
    for (std::size_t i = 0; i < marks.size(); ++i)
        model_->fields[i]->fieldFlags = (model_->fields[i]->fieldFlags & ~kFfUsed) | marks[i];
    for (std::size_t k = 0; k < parameters.size(); ++k) {
        FieldEntry* e = parameters[k];
        Line line;
        line.entry = e;
        // A parameter with no stored data is therefore asked. Stored data replaces the whole
        // record, options included, so it can turn the prompt off.
        line.data.options = kPromptAtRuntime;
        for (const auto& [key, data] : doc.entryParameters)
            if (key == e) line.data = data;
        if (!(line.data.options & kPromptAtRuntime) || !used[k]) continue;
        // Names are compared exactly, so a given name that differs in case does not keep the
        // parameter out of the list.
        if (std::find(given.begin(), given.end(), e->name) != given.end()) continue;
        lines_.push_back(std::move(line));
    }
}

// Returns the first failing line in prompt order. An absent or blank validation is passed over.
// Only the compile result counts here; whether the expression is logical is tested in validate().
std::optional<std::string> ParameterPrompt::uncompiledValidation() const {
    for (const Line& l : lines_) {
        if (!l.data.validation || l.data.validation->find_first_not_of(' ') == std::string::npos) continue;
        expr::CompileOutput out;
        if (expr::compileExpression(*model_, *l.data.validation, out, nullptr) != 0) return l.entry->name;
    }
    return std::nullopt;
}

// As in the other methods that take a line, i is not checked and must lie from 0 to count() - 1.
std::string ParameterPrompt::label(int i) const {
    const Line& l = lines_[static_cast<std::size_t>(i)];
    return l.data.caption.empty() ? l.entry->name : l.data.caption;
}

std::string ParameterPrompt::instructions(int i) const { return lines_[static_cast<std::size_t>(i)].data.instructions; }

bool ParameterPrompt::logical(int i) const {
    return (lines_[static_cast<std::size_t>(i)].entry->valueType() & kFfLogical) != 0;
}

std::vector<std::uint8_t> ParameterPrompt::evaluate(const FieldEntry& e) const { return evaluateParameter(*model_, e); }

const std::string& ParameterPrompt::trueText() const { return doc_.content.trueText; }

const std::string& ParameterPrompt::falseText() const { return doc_.content.falseText; }

bool ParameterPrompt::logicalValue(int i) const {
    const std::vector<std::uint8_t> v = evaluate(*lines_[static_cast<std::size_t>(i)].entry);
    return v[0] != 0;
}

std::string ParameterPrompt::formatted(const FieldEntry& e, std::uint32_t picture, bool ownPicture) const {
    return formatParameter(doc_, *model_, e, picture, ownPicture);
}

// Builds the picture from the format alone, so the parameter is not evaluated. The result is empty
// when there is no record model.
std::string parameterPicture(CKzDoc& doc, const FieldEntry& e) {
    const CKzComposite* model = doc.RecordModel();
    if (!model) return {};
    run::FieldFormat format = run::fieldFormatOf(*model, e);
    const formats::FormatContext context = formats::formatContextOf(doc);
    const run::FormatSettings settings = formatSettingsOf(doc, context);
    run::FieldPicture picture;
    run::ValueFormatter(settings).BuildFieldPicture(format, picture);
    std::string text(picture.view());
    std::replace(text.begin(), text.end(), static_cast<char>(context.keptBlank), ' ');
    return trimmedRight(text);
}

std::string printedParameterValue(CKzDoc& doc, const FieldEntry& e) {
    const CKzComposite* model = doc.RecordModel();
    return model ? trimmedRight(formatParameter(doc, *model, e, 0, true)) : std::string();
}

std::string ParameterPrompt::currentValue(int i) const {
    const FieldEntry& e = *lines_[static_cast<std::size_t>(i)].entry;
    std::string text = trimmedRight(formatted(e, 0, true));
    // A number stands right in its width: its blanks in front go too.
    if (e.valueType() & kFfNumeric) text.erase(0, text.find_first_not_of(' '));
    return text;
}

// The text is meant to be typed back, so numbers, dates and the date part of a date-time may be
// shown in another picture than the report's; other types keep their own.
std::string ParameterPrompt::editText(int i) const {
    const FieldEntry& e = *lines_[static_cast<std::size_t>(i)].entry;
    const std::uint32_t type = e.valueType();
    // Any first letter other than 'm' selects the day-first code.
    const bool monthFirst = expr::compileState(*model_).dateSettings.dateOrder.order[0] == 'm';
    const std::uint32_t dateCode = monthFirst ? kMonthFirstDate : kDayFirstDate;
    std::string text;
    if (type & kFfNumeric) {
        // A style one cannot type back is shown in one that can.
        const std::uint32_t word = e.picture & ~0x3200u;
        // The style is compared with the 0x3200 bits masked off, but those bits stay in the
        // picture used. For example 0x0206 compares as 6 (currency) and becomes 0x0205 (fixed). A
        // picture with other bits set above the low nibble matches no style and is used unchanged.
        std::uint32_t picture = e.picture;
        if (word == kScientific) picture = (e.picture & ~0xFu) | kGeneral;
        if (word == kPercent || word == kCurrency || word == kComma) picture = (e.picture & ~0xFu) | kFixed;
        text = formatted(e, picture, false);
    } else if (type & kFfDate) {
        text = formatted(e, dateCode, false);
    } else if (type & kFfDateTime) {
        const bool datePart = (e.format2 & kShowDatePart) != 0;
        // With a date part, the bits in 0xF20F are cleared and the date code is put in: 0x3125
        // becomes 0x0120, then 0x1130 for month first. Without one, the entry's own picture is
        // used and the argument has no effect.
        text = formatted(e, datePart ? (e.picture & ~0xF20Fu) | dateCode : e.picture, !datePart);
    } else {
        text = formatted(e, 0, true);
    }
    const std::size_t first = text.find_first_not_of(' ');
    return first == std::string::npos ? std::string() : trimmedRight(text.substr(first));
}

// The first matching type bit decides. The 20 for numbers equals the least width formatParameter
// gives them.
int ParameterPrompt::editLimit(int i) const {
    const std::uint32_t type = lines_[static_cast<std::size_t>(i)].entry->valueType();
    if (type & kFfNumeric) return 20;
    if (type & kFfDate) return 10;
    if (type & kFfDateTime) return 22;
    if (type & kFfTime) return 11;
    return 254;
}

// The first matching type bit decides, time before date-time, numeric and date. Types with none of
// these bits get the general constant message.
std::string ParameterPrompt::typeMessage(const FieldEntry& e) const {
    const std::uint32_t type = e.valueType();
    const bool monthFirst = expr::compileState(*model_).dateSettings.dateOrder.order[0] == 'm';
    const unsigned id = (type & kFfTime)       ? kStrTimeRequired
                        : (type & kFfDateTime) ? kStrDateTimeRequired
                        : (type & kFfNumeric)  ? kStrNumericRequired
                        : (type & kFfDate)     ? (monthFirst ? kStrDateRequired : kStrDayFirstDateRequired)
                                               : kStrInvalidConstant;
    return stringTableString(id);
}

// The text, code and sizes are copied first, because after a successful setParameterValue the
// entry holds the typed value. When that call fails, the method returns before the line is marked
// accepted or a default is kept.
std::optional<std::string> ParameterPrompt::accept(int i, std::string_view typed) {
    Line& l = lines_[static_cast<std::size_t>(i)];
    FieldEntry& e = *l.entry;
    const std::string text = e.exprText;
    const std::vector<std::uint8_t> code = e.code;
    const std::uint8_t sizeLow = e.resultSizeLow, sizeHigh = e.resultSizeHigh;
    if (expr::setParameterValue(*model_, e, typed) != 0) return typeMessage(e);
    // The design default is kept aside at the first value taken.
    if (!(l.data.options & kReplaceWithInput) && !l.savedText) {
        // Happens once per line: with a default of 5 and then 7 and 9 typed, the kept text is
        // still that of 5.
        l.savedText = text;
        l.savedCode = code;
        l.savedSizeLow = sizeLow;
        l.savedSizeHigh = sizeHigh;
    }
    l.accepted = true;
    // Set before validation, so the report counts as modified even when the value then fails it.
    if (l.data.options & kReplaceWithInput) doc_.modified = true;
    return validate(i);
}

// The kept default and the accepted mark both stay, so a later accept does not take a new copy and
// restoreDesignDefaults still works. With nothing kept, the entry's current code is used. A null
// edit skips building the text.
std::optional<std::string> ParameterPrompt::revert(int i, std::string* edit) {
    Line& l = lines_[static_cast<std::size_t>(i)];
    if (l.savedText) {
        l.entry->exprText = *l.savedText;
        l.entry->code = l.savedCode;
        l.entry->resultSizeLow = l.savedSizeLow;
        l.entry->resultSizeHigh = l.savedSizeHigh;
    }
    if (l.entry->code.empty()) return stringTableString(kStrInvalidConstant);
    if (edit) *edit = editText(i);
    return std::nullopt;
}

std::optional<std::string> ParameterPrompt::validate(int i) const {
    const Line& l = lines_[static_cast<std::size_t>(i)];
    if (!l.data.validation || l.data.validation->find_first_not_of(' ') == std::string::npos) return std::nullopt;
    // The validation reads the parameter's value by its name.
    FieldEntry& e = *l.entry;
    // The value buffer must outlive evaluateCode below, since the entry points into it while the
    // validation runs.
    std::vector<std::uint8_t> value = evaluate(e);
    std::uint8_t* kept = e.value;
    e.value = value.data();
    // Stays false unless every step succeeds: an expression that does not compile, is not logical,
    // fails to run or yields a zero first byte all end in the error text.
    bool passes = false;
    expr::CompileOutput out;
    if (expr::compileExpression(*model_, *l.data.validation, out, nullptr) == 0 && (out.typeFlags & kFfLogical)) {
        // The compiled code is copied out of the model's code area, so the evaluation reads bytes
        // of its own.
        const std::vector<std::uint8_t> code(expr::codeArea(*model_), expr::codeArea(*model_) + out.codeLength);
        std::uint8_t result[64] = {};
        std::uint32_t flags = 0;
        int previousMemo = 0;
        passes = expr::evaluateCode(*model_, code.data(), result, 63, &flags, &previousMemo) == 0 && result[0] != 0;
    }
    // Put back before either return, because the local buffer ends with this call.
    e.value = kept;
    if (passes) return std::nullopt;
    return l.data.errorText.empty() ? stringTableString(kStrParameterFailsValidation) : l.data.errorText;
}

// Lines with Replace with Input Value never get a kept text, so they are skipped and hold on to
// their new value and accepted mark. Clearing the kept text makes a second call do nothing and
// lets a later accept keep the default afresh.
void ParameterPrompt::restoreDesignDefaults() {
    for (Line& l : lines_) {
        if (!l.savedText) continue;
        l.entry->exprText = *l.savedText;
        l.entry->code = l.savedCode;
        l.entry->resultSizeLow = l.savedSizeLow;
        l.entry->resultSizeHigh = l.savedSizeHigh;
        l.savedText.reset();
        l.accepted = false;
    }
}

// Does nothing for a line without an accepted value, which includes lines already reset by
// restoreDesignDefaults.
void ParameterPrompt::DiscardSortFileIfAffected(int i) {
    const Line& l = lines_[static_cast<std::size_t>(i)];
    if (l.accepted && model_ && l.entry && ParameterChangeAffectsSort(*model_, *l.entry)) doc_.DiscardSortFile();
}

}  // namespace kz::params
