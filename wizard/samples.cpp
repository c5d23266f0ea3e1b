/*
 * Finds fields by name and walks the sample records with one cursor kept in the wizard state,
 * turning stored sample texts into value lists and sorted previews. A field's position in the
 * field table is also the first index into its samples, so lookups by name go through
 * FieldIndexOf. A walk begins with FirstSample and goes on while NextSample returns true.
 * FieldDataValues and SortPreviewValues walk with that same shared cursor and do not put it back,
 * so what SampleAt returns changes after either call.
 */
#include "wizard/samples.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <tuple>

#include "wizard/wizard_numbers.h"

namespace kz::wiz {

int FieldIndexOf(const WizardState& state, const std::string& name) {
    for (std::size_t i = 0; i < state.fields.size(); ++i)
        if (state.fields[i].name == name) return static_cast<int>(i);
    return -1;
}

// The script writer's column layout takes an empty code as "no column here" and skips the slot.
// That is why an unknown name gives "0" instead: a column with a heading but no field is still
// laid out, left-aligned.
std::string FieldAlignCode(const WizardState& state, const std::string& name) {
    const int i = FieldIndexOf(state, name);
    if (i < 0) return "0";
    switch (state.fields[static_cast<std::size_t>(i)].type) {
    case kTypeCharacter:
    case kTypeLogical: return "0";
    case kTypeNumeric: return "2";
    case kTypeDate:
    case kTypeDateTime:
    case kTypeTime: return "1";
    case kTypeMemo: return "3";
    default: return {};
    }
}

std::string FieldKindWord(int typeCode) {
    switch (typeCode) {
    case kTypeCharacter:
    case kTypeLogical:
    case kTypeMemo: return "Char";
    case kTypeNumeric: return "Num";
    case kTypeDate: return "Date";
    case kTypeDateTime: return "DateTime";
    case kTypeTime: return "Time";
    default: return {};
    }
}

std::optional<int> ColumnOfField(const WizardState& state, const std::string& name) {
    for (int i = 0; i < kColumnSlots; ++i)
        if (state.columnNumericField[static_cast<std::size_t>(i)] == name) return i;
    return std::nullopt;
}

// Rewinds the cursor even when it returns false, which happens when there are no samples
// (lastSampleRow below 0).
bool FirstSample(WizardState& state) {
    state.sampleRow = 0;
    state.previewRecordNumber = 1;
    return state.lastSampleRow >= 0;
}

// Steps before it tests, so a walk that runs out leaves sampleRow one past lastSampleRow. The
// preview record number is not advanced here.
bool NextSample(WizardState& state) {
    ++state.sampleRow;
    return state.sampleRow <= state.lastSampleRow;
}

std::string SampleAt(const WizardState& state, int fieldIndex) {
    // The -1 that FieldIndexOf gives for an unknown name ends here as an empty text.
    if (fieldIndex < 0 || static_cast<std::size_t>(fieldIndex) >= state.samples.size()) return {};
    // A finished walk over a full table leaves the row equal to kMaxSampleRows; this test keeps it
    // from indexing past the array.
    if (state.sampleRow < 0 || state.sampleRow >= kMaxSampleRows) return {};
    return state.samples[static_cast<std::size_t>(fieldIndex)][static_cast<std::size_t>(state.sampleRow)];
}

std::string SampleOfField(const WizardState& state, const std::string& name) {
    return SampleAt(state, FieldIndexOf(state, name));
}

std::vector<std::string> FieldNames(const WizardState& state) {
    std::vector<std::string> names;
    for (const FieldDef& f : state.fields) names.push_back(f.name);
    return names;
}

std::string SampleDateText(const WizardState& state, int year, int month, int day) {
    // Three ints of at most 11 characters, two slashes and the terminator need 36 bytes, so even
    // odd values fit.
    char buf[48];
    if (state.dateOrder == "DMY")
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", day, month, year);
    else if (state.dateOrder == "YMD")
        std::snprintf(buf, sizeof buf, "%04d/%02d/%02d", year, month, day);
    else
        std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", month, day, year);
    return buf;
}

double ListVisibleRows(int heightTwips) { return (heightTwips - 30) / 195.0; }

std::vector<std::string> FieldDataValues(WizardState& state, int fieldIndex, double visibleRows) {
    std::vector<std::string> values;
    if (!FirstSample(state)) return values;
    do {
        std::string v = SampleAt(state, fieldIndex);
        if (!v.empty()) values.push_back(std::move(v));
        // 1980 twips make exactly 10 rows, so the walk stops at the tenth value with the cursor
        // still on its record; 2000 twips make about 10.1, which no count equals, so it runs to
        // the last sample.
        if (static_cast<double>(values.size()) == visibleRows) break;
    } while (NextSample(state));
    return values;
}

namespace {

// A sample value as the preview compares it: a number, a date or a text.
// A value its type cannot read compares as text after the others.
struct SortKey {
    // The kind is compared first, so its numeric order is also the order of the groups in the
    // preview.
    int kind = 2;  // 0 number, 1 date, 2 text
    double number = 0;
    std::tuple<int, int, int, std::int64_t> date{};
    std::string text;
    std::string shown;

    bool operator<(const SortKey& o) const {
        if (kind != o.kind) return kind < o.kind;
        if (kind == 0) return number < o.number;
        if (kind == 1) return date < o.date;
        return text < o.text;
    }
    bool sameAs(const SortKey& o) const {
        if (kind != o.kind) return false;
        if (kind == 0) return number == o.number;
        if (kind == 1) return date == o.date;
        return text == o.text;
    }
};

bool textLess(const std::string& a, const std::string& b) {
    // Compared as unsigned bytes, so codes from 128 up come after ASCII even where char is signed.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// A date (and time) of digit groups in the designer's order; a four-digit
// first group is taken as the year. A group is read to at most nine digits
// (longer runs go on as the next group), and the seconds of the day are
// counted in 64 bits, so that no run of digits overflows.
std::optional<std::tuple<int, int, int, std::int64_t>> readDate(const std::string& text, const std::string& order) {
    std::vector<int> groups;
    // The value alone loses leading zeros: "0026" reads as 26 but still counts as a four-digit
    // year.
    std::vector<int> lengths;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] >= '0' && text[i] <= '9') {
            int v = 0, n = 0;
            while (i < text.size() && text[i] >= '0' && text[i] <= '9' && n < 9) v = v * 10 + (text[i++] - '0'), ++n;
            groups.push_back(v);
            lengths.push_back(n);
        } else {
            ++i;
        }
    }
    if (groups.empty()) return std::nullopt;
    auto secondsOf = [&](std::size_t from) {
        std::int64_t secs = 0;
        if (groups.size() > from) secs += std::int64_t{groups[from]} * 3600;
        if (groups.size() > from + 1) secs += std::int64_t{groups[from + 1]} * 60;
        if (groups.size() > from + 2) secs += groups[from + 2];
        return secs;
    };
    // A time alone: hours, minutes (and seconds) as seconds of the day.
    if (groups.size() < 3) return std::tuple<int, int, int, std::int64_t>{0, 0, 0, secondsOf(0)};
    int y = 0, m = 0, d = 0;
    if (lengths[0] == 4 || order == "YMD") {
        y = groups[0], m = groups[1], d = groups[2];
    } else if (order == "DMY") {
        d = groups[0], m = groups[1], y = groups[2];
    } else {
        m = groups[0], d = groups[1], y = groups[2];
    }
    // With month first, "12/16/2026 10:30" gives 2026, 12, 16 and 37800 seconds. The year leads
    // the tuple so that comparing tuples gives calendar order.
    return std::tuple<int, int, int, std::int64_t>{y, m, d, secondsOf(3)};
}

}  // namespace

std::vector<std::string> SortPreviewValues(WizardState& state, const std::string& name, int visibleRows) {
    std::vector<std::string> shown;
    if (!FirstSample(state)) return shown;
    const int field = FieldIndexOf(state, name);
    const int type = field >= 0 ? state.fields[static_cast<std::size_t>(field)].type : kTypeCharacter;
    std::vector<SortKey> keys;
    do {
        const std::string v = SampleAt(state, field);
        // In a do-while, continue jumps to the loop condition, so NextSample still moves the
        // cursor on.
        if (v.empty()) continue;
        SortKey k;
        k.text = v;
        k.shown = v;
        if (type == kTypeNumeric) {
            if (const auto n = parseUserNumber(v, state.decimalSeparator)) {
                k.kind = 0;
                k.number = *n;
                // Numbers are shown rewritten from their value, so "5" and "5.0" become one entry
                // with one spelling.
                k.shown = userNumberText(*n, state.decimalSeparator);
            }
        } else if (type == kTypeDate || type == kTypeDateTime || type == kTypeTime) {
            if (const auto d = readDate(v, state.dateOrder)) {
                k.kind = 1;
                k.date = *d;
            }
        }
        keys.push_back(std::move(k));
    } while (NextSample(state) && keys.size() < static_cast<std::size_t>(kMaxSampleRows));
    // Stable, so among equal dates written differently the earliest record's spelling comes first
    // and is the one shown.
    std::stable_sort(keys.begin(), keys.end(), [](const SortKey& a, const SortKey& b) {
        if (a.kind != b.kind) return a.kind < b.kind;
        if (a.kind == 2) return textLess(a.text, b.text);
        return a < b;
    });
    // Sorting has put equal keys side by side, so comparing with the key before is enough to drop
    // repeats: 9, 10, 10, "abc" shows three values. The signed count makes a zero or negative
    // visibleRows give an empty list.
    for (std::size_t i = 0; i < keys.size() && static_cast<int>(shown.size()) < visibleRows; ++i)
        if (i == 0 || !keys[i].sameAs(keys[i - 1])) shown.push_back(keys[i].shown);
    return shown;
}

}  // namespace kz::wiz
