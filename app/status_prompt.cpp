/*
 * Words the status bar's description of a field, of another layout object or of the print
 * condition of band lines. objectPrompt chooses the form by kind and leaves fields to a helper
 * that weighs the field's comment against its technical details; fieldListPrompt uses the same
 * path for lists outside the view and shortens the result. Sizes given in pixels become hundredths
 * of an inch first and are then written in the report's unit. Nothing is kept between calls.
 */
#include "app/status_prompt.h"

#include <algorithm>

#include "app/app_strings.h"
#include "dialogs/fields/definition_list.h"
#include "dialogs/fields/field_kinds.h"
#include "document/kz_doc.h"
#include "document/measure.h"
#include "listing/spec_common.h"
#include "model/composite.h"
#include "platform/codepage/codepage.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"
#include "services/settings.h"
#include "services/text_helpers.h"

namespace kz {

namespace {

bool inches(const CKzDoc& doc) { return doc.measuringSystem == 1; }

std::string bandOf(const CKzDoc& doc, CKzComposite& model, int line) {
    // A line outside the list gives an empty band name, so the object's prompt still appears, only
    // without its band.
    if (line < 0 || static_cast<std::size_t>(line) >= doc.bandLines.size()) return {};
    const listing::ListingInput in(doc, model);
    return listing::bandNameOf(in, doc.bandLines[static_cast<std::size_t>(line)].band);
}

// A measure in hundredths of an inch in the report's unit, two decimals.
std::string measureText(const CKzDoc& doc, int hundredths) {
    // Clamped before narrowing to 16 bits: 70000 becomes 65535, where a bare cast would give 4464,
    // and a negative measure becomes 0.
    const auto value = static_cast<std::uint16_t>(std::clamp(hundredths, 0, 65535));
    // A stored decimal character of 0 means none is set, and a point is used.
    const char decimal = doc.Content().formats.decimal ? static_cast<char>(doc.Content().formats.decimal) : '.';
    return formatFixed(inches(doc) ? value : doc::convertHorzMeasure(value, 2, 1, doc.CharsPerInch(), false), 2,
                       decimal);
}

std::string unitText(const CKzDoc& doc) { return messageText(inches(doc) ? kStrInches : kStrCentimetres); }

std::string sizeText(const CKzDoc& doc, int widthHundredths, int heightHundredths) {
    return measureText(doc, widthHundredths) + "W x " + measureText(doc, heightHundredths) + "H " + unitText(doc);
}

// A picture's stored size: hundredths of the report's unit already.
std::string storedSizeText(const CKzDoc& doc, std::uint32_t width, std::uint32_t height) {
    const char decimal = doc.Content().formats.decimal ? static_cast<char>(doc.Content().formats.decimal) : '.';
    const auto text = [&](std::uint32_t v) { return formatFixed(std::min(v, 65535U), 2, decimal); };
    return text(width) + "W x " + text(height) + "H " + unitText(doc);
}

// Half the divisor is added to round to the nearest: 36 pixels at 96 per inch give (3600 + 48) /
// 96 = 38, not 37. Without a usable resolution the pixels are returned unchanged, which also
// avoids dividing by zero.
int hundredthsOf(int pixels, int perInch) { return perInch > 0 ? (pixels * 100 + perInch / 2) / perInch : pixels; }

std::string fieldPrompt(CKzComposite& model, int index, const PromptOptions& options, bool* missing) {
    const FieldEntry* e = model.GetFieldEntry(index);
    // A repeated placement is described by the field it repeats.
    if (e && e->isDuplicate()) {
        // The index moves along with the entry because the qualified name below is looked up by
        // index. The source may be absent too, hence the null test after this.
        index = e->sourceIndex;
        e = model.GetFieldEntry(index);
    }
    if (!e) return {};
    const std::string namePart = listing::qualifiedName(model, index) + ":";
    const std::string comment(e->description.view());
    // A comment takes the place of the details when the view has the focus or fieldListComments is
    // off. In a list with that option on, the prompt gives the details instead.
    const bool useComment = !comment.empty() && (options.viewHasFocus || !options.fieldListComments);
    const bool detail = !useComment;
    const std::string typeText = messageText(fieldTypeTextId(e->valueType()));
    if (fields::isCalculated(*e) || fields::isTotal(*e)) {
        // Calculated fields and totals need showCalcComment as well before their comment is shown;
        // otherwise the expression or the total's description is.
        if (options.showCalcComment && useComment) return comment;
        if (!fields::isTotal(*e)) return namePart + " " + stripTabsAndLineBreaks(e->exprText);
        std::string text = namePart + " " + fields::describeTotal(model, *e);
        // Trailing blanks are cut from a copy, so a condition made of blanks alone adds nothing to
        // the prompt.
        std::string condition = e->totalCondText;
        while (!condition.empty() && condition.back() == ' ') condition.pop_back();
        if (!condition.empty()) text += " " + messageText(kStrPromptCondition) + condition;
        return text;
    }
    if (e->isMemo()) {
        if (useComment) return (detail ? "(" + typeText + ") " : std::string()) + comment;
        return namePart + "    (" + typeText + ")";
    }
    const bool gone = fields::isMissingField(*e);
    // Reported before the comment can be returned, so the caller learns that the field is missing
    // even when the text does not say so.
    if (missing) *missing = gone;
    const int width = e->width > 0 ? e->width : e->displayWidth;
    std::string widthText;
    // The stored width includes the decimals and the point: width 10 with 2 decimals reads "7.2",
    // as 10 - 2 - 1 = 7 digits stand before the point.
    if ((e->fieldFlags & kFfNumeric) && e->decimals > 0)
        widthText = std::to_string(width - e->decimals - 1) + "." + std::to_string(e->decimals);
    else if (width > 0)
        widthText = std::to_string(width);
    std::string text = useComment ? comment : namePart;
    if (!detail) return text;
    if (useComment) text += ":";
    text += "  (";
    if (gone) text += messageText(kStrPromptMissing);
    text += typeText;
    if (!widthText.empty()) text += " / " + widthText;
    return text + ")";
}

}  // namespace

std::string objectPrompt(const CKzDoc& doc, CKzComposite& model, const PromptObject& o, const PromptOptions& options,
                         bool* missing) {
    // Cleared at the start because only the field branch can set it; for other kinds the caller
    // would otherwise keep an old value.
    if (missing) *missing = false;
    // Raising a negative index to 0 only makes the cast harmless. The text and picture branches
    // test o.index itself, so -1 is not taken for the first object.
    const auto at = static_cast<std::size_t>(std::max(o.index, 0));
    const std::string band = bandOf(doc, model, o.bandLine);
    switch (o.kind) {
    case PromptObject::Kind::Field: return fieldPrompt(model, o.index, options, missing);
    case PromptObject::Kind::Text: {
        if (o.index < 0 || at >= doc.textObjects.size()) return {};
        // The text as the user typed it: the kept blanks back to blanks,
        // which the line-draw face keeps as its own character.
        const doc::TextObject& t = doc.textObjects[at];
        const auto& faces = doc.Content().fontFaces;
        // A font number beyond the face list counts as an ordinary face.
        const bool lineDraw =
            t.layout.font < faces.size() && codepage::equalNoCase(faces[t.layout.font], doc::kLineDrawFace);
        return messageText(kStrPromptText) + ": \"" +
               objectTextWithBlanks(t.text, lineDraw, static_cast<unsigned char>(model.compare.spaceDotChar)) + "\"";
    }
    case PromptObject::Kind::Picture: {
        if (o.index < 0 || at >= doc.pictures.size()) return {};
        const doc::PictureObject& p = doc.pictures[at];
        return messageText(kStrPromptPicture) + ": " + std::string(files::fileNamePart(p.path)) + "  (" + band + ", " +
               storedSizeText(doc, p.xinch, p.yinch) + ")";
    }
    case PromptObject::Kind::Chart: return messageText(kStrPromptChart) + " (" + band + ")";
    case PromptObject::Kind::Embedded:
        return messageText(kStrPromptEmbedded) + ": " + o.typeName + "  (" + band + ", " +
               sizeText(doc, hundredthsOf(o.widthPixels, o.pixelsPerInchX),
                        hundredthsOf(o.heightPixels, o.pixelsPerInchY)) +
               ")";
    case PromptObject::Kind::Line: {
        // A line is described by one length, the greater of its two extents. Each is converted
        // with its own resolution first, since pixel counts do not compare when the resolutions
        // differ.
        const int longer =
            std::max(hundredthsOf(o.widthPixels, o.pixelsPerInchX), hundredthsOf(o.heightPixels, o.pixelsPerInchY));
        return messageText(kStrPromptLine) + " (" + band + "," + measureText(doc, longer) + " " + unitText(doc) + ")";
    }
    case PromptObject::Kind::Box:
        return messageText(kStrPromptBox) + " (" + band + "," +
               sizeText(doc, hundredthsOf(o.widthPixels, o.pixelsPerInchX),
                        hundredthsOf(o.heightPixels, o.pixelsPerInchY)) +
               ")";
    case PromptObject::Kind::None: break;
    }
    return {};
}

std::string fieldListPrompt(const CKzDoc& doc, CKzComposite& model, int field, const UiSettings& ui) {
    if (field < 0) return {};
    PromptOptions options;
    options.viewHasFocus = false;
    // As the view has no focus here, fieldLists at 1 leads to the details and other values let a
    // comment through.
    options.fieldListComments = ui.fieldLists == 1;
    options.showCalcComment = ui.showCalcComment != 0;
    const std::string text = objectPrompt(doc, model, {PromptObject::Kind::Field, field}, options);
    // Only this entry point shortens the text; objectPrompt returns it in full.
    return text.substr(0, std::min(text.size(), kPromptChars));
}

// Gives a prompt only when the lines agree: two lines on field 5, both printing when true, share
// one, but if either prints when false there is none. Numbers outside the band lines are skipped,
// while a single line without a condition ends the search with no prompt.
std::optional<std::string> printWhenPrompt(const CKzDoc& doc, CKzComposite& model, const std::vector<int>& lines) {
    constexpr std::uint8_t kPrintWhenFalse = 0x08;
    std::optional<std::int32_t> field;
    std::optional<bool> whenFalse;
    for (int l : lines) {
        if (l < 0 || static_cast<std::size_t>(l) >= doc.bandLines.size()) continue;
        const doc::BandLine& line = doc.bandLines[static_cast<std::size_t>(l)];
        const bool isFalse = (line.flags & kPrintWhenFalse) != 0;
        if (line.conditionField < 0) return std::nullopt;
        if ((field && *field != line.conditionField) || (whenFalse && *whenFalse != isFalse)) return std::nullopt;
        field = line.conditionField;
        whenFalse = isFalse;
    }
    // Reached with no field when the selection is empty or holds only numbers out of range.
    if (!field) return std::nullopt;
    const FieldEntry* e = model.GetFieldEntry(*field);
    // A condition field without an entry in the model still gives a prompt, with an empty name.
    return messageText(kStrPromptPrintWhen,
                       {std::string_view(e ? e->name : std::string()),
                        std::string_view(messageText(*whenFalse ? kStrPromptFalse : kStrPromptTrue))});
}

}  // namespace kz
