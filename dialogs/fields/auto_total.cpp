/*
 * Creates one total for each chosen source field and numbers the default names so that they do not
 * collide. canAutoTotal is the check to make first: it tests the fields, the room in the band-line
 * table and whether enough numbers are left. makeAutoTotals then collects the numbers in use,
 * draws a new one where a default name is needed and applies a TotalDefinition per source, undoing
 * them all if one is refused. bandOfResetLevel and firstLineOfBand tell the caller where the
 * totals belong.
 */
#include "dialogs/fields/auto_total.h"

#include <algorithm>

#include "dialogs/fields/field_kinds.h"
#include "dialogs/fields/field_strings.h"
#include "dialogs/fields/total_definition.h"
#include "document/kz_doc.h"
#include "expr/compile/compile.h"
#include "model/composite.h"
#include "platform/strings/string_table.h"
#include "services/collation.h"

namespace kz::fields {

namespace {

constexpr int kHighestNumber = 99999;
constexpr std::size_t kPrefixLength = 5;
constexpr std::size_t kDigits = 5;

// The text before the number in the default-name format ("Total").
std::string namePrefix() {
    // A format without '%' is used whole, because substr then gets npos as its length.
    const std::string format = stringTableString(kStrTotalNameFormat);
    return format.substr(0, format.find('%'));
}

}  // namespace

DefaultTotalNames DefaultTotalNames::of(const CKzComposite& model) {
    DefaultTotalNames names;
    for (const auto& up : model.fields)
        if (!up->isDuplicate()) names.note(up->name);
    return names;
}

void DefaultTotalNames::note(std::string_view name) {
    const std::string prefix = namePrefix().substr(0, kPrefixLength);
    if (name.size() < kPrefixLength + kDigits ||
        strCompareNoCase(std::string(name.substr(0, kPrefixLength)).c_str(), prefix.c_str()) != 0)
        return;
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    for (std::size_t i = kPrefixLength; i < kPrefixLength + kDigits; ++i)
        if (!digit(name[i])) return;
    int number = 0;
    // Digits beyond the fifth count too, so "Total000123" notes 123. The loop ends once the number
    // passes kHighestNumber, which keeps a long run of digits from overflowing the int.
    for (std::size_t i = kPrefixLength; i < name.size() && digit(name[i]) && number <= kHighestNumber; ++i)
        number = number * 10 + (name[i] - '0');
    // Zero is not noted, because highest_ == 0 stands for "no number in use".
    if (number <= 0) return;
    if (highest_ == 0) {
        lowest_ = highest_ = number;
        return;
    }
    lowest_ = std::min(lowest_, number);
    highest_ = std::max(highest_, number);
}

// With 3 and 7 in use the draws are 1, 2, 8, 9: next_ climbs until it meets lowest_, then highest_
// grows. With none in use they are 1, 2, 3. A result of 0 leaves the counters unchanged.
int DefaultTotalNames::next() {
    int number = 0;
    if (highest_ == 0) {
        number = next_;
        lowest_ = highest_ = number;
    } else if (next_ < lowest_) {
        number = next_;
    } else if (highest_ < kHighestNumber) {
        number = ++highest_;
    }
    if (number > 0) next_ = number + 1;
    return number;
}

bool DefaultTotalNames::has(int count) const {
    DefaultTotalNames copy = *this;
    for (int i = 0; i < count; ++i)
        if (copy.next() == 0) return false;
    return true;
}

std::string DefaultTotalNames::name(int number) {
    std::string digits = std::to_string(number);
    if (digits.size() < kDigits) digits.insert(0, kDigits - digits.size(), '0');
    return namePrefix() + digits;
}

int bandOfResetLevel(int level) {
    // The two special levels are tested first; other levels count from 0, so level 2 gives the
    // third group footer.
    if (level == kLevelGrand) return doc::kBandSummary;
    if (level == kLevelPage) return doc::kBandPageFooter;
    return doc::kBandGroupFooter1 + level;
}

int firstLineOfBand(const CKzDoc& doc, int band) {
    // lastBandLine is inclusive, and the size test guards against a table shorter than it says.
    for (int line = 0; line <= doc.lastBandLine && line < int(doc.bandLines.size()); ++line)
        if (doc.bandLines[std::size_t(line)].band == band) return line;
    return -1;
}

bool canAutoTotal(const CKzDoc& doc, const CKzComposite& model, const std::vector<int>& fields) {
    // Room for one more line means that the last usable slot is still free. The size test comes
    // first so that the index is valid.
    if (fields.empty() || doc.bandLines.size() < std::size_t(doc::kMaxBandLinesInUse) ||
        doc.bandLines[doc::kMaxBandLinesInUse - 1].band != doc::kBandFree)
        return false;
    for (int index : fields) {
        const FieldEntry* f = model.GetFieldEntry(index);
        if (!f || f->isMemo() || (f->fieldFlags & kFfPageDepend)) return false;
    }
    return DefaultTotalNames::of(model).has(int(fields.size()));
}

bool makeAutoTotals(CKzComposite& model, const std::vector<int>& sources, const AutoTotalChoice& choice,
                    CalcPrompts& prompts, std::vector<int>& made) {
    // made must not be the same vector as sources, since it is emptied before sources is read.
    made.clear();
    DefaultTotalNames names = DefaultTotalNames::of(model);
    // The SQL designer has no Automatic: a total keeps its source's
    // accumulation, as its Total dialog would show it.
    const bool sql = expr::compileState(model).sqlEdition;
    std::vector<FieldEntry*> totals;
    for (int source : sources) {
        TotalChoice c;
        c.kind = choice.kind;
        c.source = source;
        c.resetLevel = choice.resetLevel;
        c.condition = choice.condition;
        // A typed name is used only for a single source; with several, each draws its own number.
        c.name = sources.size() == 1 && !choice.name.empty() ? choice.name : DefaultTotalNames::name(names.next());
        if (const FieldEntry* f = model.GetFieldEntry(source); sql && f) {
            // A duplicate takes the accumulation of the field it copies, or its own if that field
            // is not found.
            const FieldEntry* original = f->isDuplicate() ? model.GetFieldEntry(f->sourceIndex) : f;
            c.accumulation = sqlAccumulationOf(model, original ? *original : *f);
        }
        TotalDefinition definition(model, prompts);
        definition.sql = sql;
        if (!definition.apply(c)) {
            // Removed newest first, after which the evaluation order is rebuilt without them.
            for (auto it = totals.rbegin(); it != totals.rend(); ++it) model.DeleteFieldEntry(*it, 1);
            model.BuildEvaluationOrder();
            return false;
        }
        totals.push_back(definition.result());
    }
    // Indexes are looked up only after the last total is added, so made stays empty on a refusal.
    for (FieldEntry* t : totals) made.push_back(model.GetFieldIndex(t));
    return true;
}

}  // namespace kz::fields
