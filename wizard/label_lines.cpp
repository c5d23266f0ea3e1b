/*
 * Carries the label from the grid of boxes to the preview text. BuildLabelItems packs the filled
 * boxes into rows of the item table, dropping empty boxes and empty grid lines; BuildLabelPreview
 * then reads that table from the state and joins each row into a line with sample values. Typed
 * text travels with doubled ampersands and field names unchanged, so that the preview can look the
 * fields up by name.
 */
#include "wizard/label_lines.h"

#include "wizard/samples.h"

namespace kz::wiz {

namespace {

std::string trimBlanks(const std::string& t) {
    const auto b = t.find_first_not_of(' ');
    if (b == std::string::npos) return {};
    const auto e = t.find_last_not_of(' ');
    return t.substr(b, e - b + 1);
}

std::string trimTrailing(const std::string& t) {
    const auto e = t.find_last_not_of(' ');
    return e == std::string::npos ? std::string() : t.substr(0, e + 1);
}

// CountLineItems: the non-empty boxes of a range; raises maxItems.
bool countLineItems(const LabelGrid& grid, int first, int last, LabelItems& items) {
    int n = 0;
    for (int k = first; k <= last; ++k)
        if (!grid[static_cast<std::size_t>(k)].text.empty()) ++n;
    if (n > items.maxItems) items.maxItems = n;
    return n != 0;
}

}  // namespace

std::string LabelBoxTag(const WizardState& state, const std::string& text) {
    return FieldIndexOf(state, text) >= 0 ? "F" : "T";
}

void ClearLabelItems(LabelItems& items) { items = LabelItems{}; }

bool LabelLineOfBox(int box, int& firstBox) {
    switch (box) {
    case 4: firstBox = 0; return true;
    case 5:
    case 6:
    case 7: firstBox = box - 1; return true;
    case 12: firstBox = 7; return true;
    default: return false;
    }
}

bool BuildLabelItems(const LabelGrid& grid, LabelItems& items) {
    ClearLabelItems(items);
    int p = 0;
    for (int k = 0; k < kLabelBoxes; ++k) {
        int first = 0;
        // A row is closed only when the next grid line begins, and only if it held something. With
        // boxes 0, 2 and 5 filled, box 4 closes row 0 with two items, box 5 finds the line before
        // it empty and goes into row 1 itself, and box 6 closes that row: lineCount is 2 and
        // maxItems 2.
        if (LabelLineOfBox(k, first) && countLineItems(grid, first, k - 1, items)) {
            ++items.lineCount;
            p = 0;
        }
        const LabelBox& box = grid[static_cast<std::size_t>(k)];
        if (box.text.empty()) continue;
        auto line = static_cast<std::size_t>(items.lineCount);
        auto at = static_cast<std::size_t>(p);
        items.kind[line][at] = box.tag;
        items.text[line][at] = box.tag == "T" ? DoubleAmpersands(box.text) : box.text;
        ++p;
    }
    // No box follows the last one to close its line, so that is done here.
    if (countLineItems(grid, 12, 12, items)) ++items.lineCount;
    return items.lineCount != 0;
}

void BuildLabelPreview(WizardState& state) {
    const LabelItems& items = state.label;
    auto& lines = state.labelPreviewLines;
    for (int i = 0; i < items.lineCount; ++i) {
        const auto li = static_cast<std::size_t>(i);
        std::string line;
        // maxItems is the length of the longest row; the unused places of shorter rows have an
        // empty kind and add nothing.
        for (int c = 0; c < items.maxItems; ++c) {
            const auto ci = static_cast<std::size_t>(c);
            const std::string& kind = items.kind[li][ci];
            if (kind == "T") {
                // The item keeps its ampersands doubled for the script's
                // writer; the preview shows them as the label prints them.
                line += UndoubleAmpersands(items.text[li][ci]) + " ";
            } else if (kind == "F") {
                line += trimTrailing(SampleOfField(state, items.text[li][ci]));
                // Typed text joins the field before it without a blank, so a sample "Smith"
                // followed by "," reads "Smith,". Testing for the last column first keeps the look
                // ahead within maxItems.
                const bool textFollows = c != items.maxItems - 1 && items.kind[li][ci + 1] == "T";
                if (!textFollows) line += " ";
            }
        }
        lines[li] = line;
    }
    // Empty lines are removed; the line that moves up is not looked at again.
    for (int j = 0; j < items.lineCount; ++j) {
        const auto ji = static_cast<std::size_t>(j);
        // Trimming also takes off the blank that the joining leaves after the last item, so a line
        // of empty samples counts as empty.
        lines[ji] = trimBlanks(lines[ji]);
        if (lines[ji].empty()) {
            for (int k = j; k < items.lineCount - 1; ++k)
                lines[static_cast<std::size_t>(k)] = lines[static_cast<std::size_t>(k + 1)];
            // After the shift the last line stands twice; this clears the spare copy.
            lines[static_cast<std::size_t>(items.lineCount - 1)].clear();
        }
    }
}

std::string DoubleAmpersands(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

std::string UndoubleAmpersands(const std::string& text) {
    std::string out;
    // Comparing with the end of the output rather than the input is what reduces a run of any
    // length to one ampersand.
    for (char c : text)
        if (!(c == '&' && !out.empty() && out.back() == '&')) out += c;
    return out;
}

}  // namespace kz::wiz
