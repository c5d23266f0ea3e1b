// Grouping and summarising the exported rows.
#include "pivot/pivot_table.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <map>

namespace kz::pivot {

namespace {

// Ascending order of items: numbers and logical values, then texts without
// regard to case (texts that differ only in case are one item, the first
// one met names it), then empty cells.
int rank(const SheetCell& c) {
    // Numbers and logical values share a rank because compareItem orders both by `number`; a
    // logical value and a number that are equal there form one item.
    switch (c.kind) {
    case SheetCell::Kind::Number:
    case SheetCell::Kind::Logical: return 0;
    case SheetCell::Kind::Text: return 1;
    default: return 2;
    }
}

// Compares byte by byte in lower case; when one text begins the other, the shorter comes first, so
// "Ann" stands before "anna".
int compareText(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const int x = std::tolower(static_cast<unsigned char>(a[i])),
                  y = std::tolower(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    return 0;
}

// An answer of 0 means the same item to the maps of BuildPivot, so what is ignored here, such as
// letter case, merges items.
int compareItem(const SheetCell& a, const SheetCell& b) {
    const int ra = rank(a), rb = rank(b);
    if (ra != rb) return ra < rb ? -1 : 1;
    if (ra == 0) return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
    if (ra == 1) return compareText(a.text, b.text);
    return 0;
}

// The first differing item decides, so the first field is the outermost grouping. Two empty keys
// are equal, which gives a pivot without row fields or column fields a single key on that side.
struct KeyLess {
    bool operator()(const std::vector<SheetCell>& a, const std::vector<SheetCell>& b) const {
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
            if (int c = compareItem(a[i], b[i])) return c < 0;
        return a.size() < b.size();
    }
};

// The decimal places a number shows written in its shortest form (15
// significant digits); -1 when it is too large or too small for them.
int decimalPlaces(double x) {
    if (!std::isfinite(x) || std::fabs(x) >= 1e15) return -1;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", x);
    const std::string_view text(buffer);
    // Numbers written with an exponent have no usable count of places: 0.0001 gives 4, but 0.00001
    // prints as 1e-05 and gives -1.
    if (text.find_first_of("eE") != std::string_view::npos) return -1;
    const std::size_t point = text.find('.');
    return point == std::string_view::npos ? 0 : static_cast<int>(text.size() - point - 1);
}

// A sum of numbers of at most `places` decimals is such a number: the
// binary fractions the additions leave behind (730.3000000000001 for
// 310 + 192.5 + 227.8) go.
double decimalSum(double sum, int places) {
    if (places < 0 || !std::isfinite(sum) || std::fabs(sum) >= 1e15) return sum;
    // Below 1e15 there are at most 16 digits before the point, and decimalPlaces yields at most 18
    // after it, so sign, point and end mark fit as well.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", places, sum);
    return std::strtod(buffer, nullptr);
}

// Count, sum, mean and spread of one cell's values (Welford's running
// form, so that deviations of large values stay exact).
struct Accumulator {
    long count = 0;    // non-empty cells
    long numbers = 0;  // of them numbers
    double sum = 0, mean = 0, m2 = 0, min = 0, max = 0;
    int places = 0;  // the most decimal places of a value added; -1: not decimal

    // An empty cell changes nothing, a text raises only `count`, and numbers and logical values
    // enter all the figures.
    void add(const SheetCell& c) {
        if (c.kind == SheetCell::Kind::Empty) return;
        ++count;
        if (c.kind == SheetCell::Kind::Text) return;
        const double x = c.number;
        // The first number replaces the initial 0, which would otherwise stay the minimum of
        // positive values. This has to run before `numbers` goes up.
        min = numbers ? std::min(min, x) : x;
        max = numbers ? std::max(max, x) : x;
        ++numbers;
        sum += x;
        const int p = decimalPlaces(x);
        // -1 sticks: one value without a decimal form turns off the rounding of the whole sum.
        places = places < 0 || p < 0 ? -1 : std::max(places, p);
        // One factor is the distance to the old mean, the other the distance to the new one, so
        // the order matters. For 2 and 4 the second step has delta 2, mean 3 and m2 = 2 * 1 = 2, a
        // variance of 2 / 1 = 2.
        const double delta = x - mean;
        mean += delta / static_cast<double>(numbers);
        m2 += delta * (x - mean);
    }
    // `any` tells a cell without records, which has no value, from one whose records hold only
    // empty cells: there Count and Sum give 0 and the others nothing.
    PivotValue value(ValueFunction f, bool any) const {
        if (!any) return std::nullopt;
        switch (f) {
        case ValueFunction::Count: return static_cast<double>(count);
        case ValueFunction::Sum: return decimalSum(sum, places);
        case ValueFunction::Average: return numbers ? PivotValue(sum / static_cast<double>(numbers)) : std::nullopt;
        case ValueFunction::Min: return numbers ? PivotValue(min) : std::nullopt;
        case ValueFunction::Max: return numbers ? PivotValue(max) : std::nullopt;
        case ValueFunction::StdDev:
            // The sample form divides by one less than the count, so it needs at least two
            // numbers.
            return numbers > 1 ? PivotValue(std::sqrt(m2 / static_cast<double>(numbers - 1))) : std::nullopt;
        case ValueFunction::Var: return numbers > 1 ? PivotValue(m2 / static_cast<double>(numbers - 1)) : std::nullopt;
        default: return std::nullopt;
        }
    }
};

// A numeric heading is written with up to 15 significant digits; a missing or empty one gives an
// empty name.
std::string headingText(const SheetRow& headings, std::size_t column) {
    if (column >= headings.size()) return {};
    const SheetCell& c = headings[column];
    if (c.kind == SheetCell::Kind::Text) return c.text;
    if (c.kind == SheetCell::Kind::Empty) return {};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.15g", c.number);
    return buffer;
}

// A row shorter than the column asked for reads as ending in empty cells. The reference points
// into the row or to one shared empty cell, so the row must outlive it.
const SheetCell& cellAt(const SheetRow& row, std::size_t column) {
    static const SheetCell kEmpty;
    return column < row.size() ? row[column] : kEmpty;
}

// A negative field count is taken as 0, which keeps it from turning into a huge unsigned number.
std::size_t count(std::int16_t n) { return n > 0 ? static_cast<std::size_t>(n) : 0; }

bool sameLetter(char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
}

// The two letters after the "x" with which the host names the group total
// of each kind that a summary export writes.
const char* totalSuffix(ValueFunction f) {
    switch (f) {
    case ValueFunction::Count: return "CT";
    case ValueFunction::Sum: return "SM";
    case ValueFunction::Average: return "AV";
    case ValueFunction::Min: return "MN";
    case ValueFunction::Max: return "MX";
    case ValueFunction::StdDev: return "SD";
    case ValueFunction::Var: return "VR";
    default: return nullptr;
    }
}

}  // namespace

std::string valueCaption(ValueFunction f, const std::string& fieldName) {
    switch (f) {
    case ValueFunction::Sum: return "Sum of " + fieldName;
    case ValueFunction::Average: return "Average of " + fieldName;
    case ValueFunction::Min: return "Min of " + fieldName;
    case ValueFunction::Max: return "Max of " + fieldName;
    case ValueFunction::StdDev: return "StdDev of " + fieldName;
    case ValueFunction::Var: return "Var of " + fieldName;
    default: return "Count of " + fieldName;
    }
}

// Cuts the total's ending off a heading when it fits the function: for Sum, "AmountxSM" and
// "AmountxS1" both become "Amount", while "AmountxAV" stays whole.
std::string summaryFieldName(ValueFunction f, const std::string& heading) {
    const char* suffix = totalSuffix(f);
    const std::size_t n = heading.size();
    // A heading of three characters or fewer is kept, since cutting it would leave no name.
    if (!suffix || n <= 3 || !sameLetter(heading[n - 3], 'x') || !sameLetter(heading[n - 2], suffix[0])) return heading;
    // A taken name had its last letter replaced by a digit.
    const char last = heading[n - 1];
    if (!sameLetter(last, suffix[1]) && !std::isdigit(static_cast<unsigned char>(last))) return heading;
    return heading.substr(0, n - 3);
}

// Puts a column that counts records right after the row and column fields, where BuildPivot looks
// for the first value field. It changes both the rows and the arguments, so it has to run before
// BuildPivot.
void AddRecordsColumn(std::vector<SheetRow>& rows, PivotArguments& args) {
    const std::size_t at = count(args.rowFieldCount) + count(args.columnFieldCount);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SheetRow& row = rows[i];
        // Only short rows grow; in a longer one the cell already at this place is overwritten.
        if (row.size() <= at) row.resize(at + 1);
        SheetCell& c = row[at];
        c = SheetCell{};
        if (i == 0) {
            c.kind = SheetCell::Kind::Text;
            c.text = "Records";
        } else {
            c.kind = SheetCell::Kind::Number;
            // Count takes each non-empty cell as one, so a number in each data row makes the total
            // the number of records.
            c.number = 1;
        }
    }
    args.valueFieldCount = 1;
    args.valueFunctions[0] = ValueFunction::Count;
}

// Answers an empty text when the widest row, headings included, has room for all fields. With 4
// columns and 2 row, 1 column and 2 value fields it reports that 5 are needed.
std::string missingFields(const std::vector<SheetRow>& rows, const PivotArguments& args) {
    std::size_t columns = 0;
    for (const SheetRow& row : rows) columns = std::max(columns, row.size());
    const std::size_t r = count(args.rowFieldCount), c = count(args.columnFieldCount), v = count(args.valueFieldCount);
    if (r + c + v <= columns) return {};
    return "The exported data has " + std::to_string(columns) + (columns == 1 ? " column; " : " columns; ") +
           std::to_string(r) + " row, " + std::to_string(c) + " column and " + std::to_string(v) +
           " value fields need " + std::to_string(r + c + v);
}

// Row 0 holds the headings; in each row the row fields come first, then the column fields, then
// the value fields. One pass collects the distinct keys, a second adds the values up under the
// sorted keys, and a third marks which cells have records.
PivotTable BuildPivot(const std::vector<SheetRow>& rows, const PivotArguments& args) {
    // Capped because valueFunctions has only kMaxValueFields entries.
    const std::size_t r = count(args.rowFieldCount), c = count(args.columnFieldCount),
                      v = std::min<std::size_t>(count(args.valueFieldCount), kMaxValueFields);
    PivotTable t;
    const SheetRow headings = rows.empty() ? SheetRow{} : rows[0];
    for (std::size_t i = 0; i < r; ++i) t.rowFieldNames.push_back(headingText(headings, i));
    for (std::size_t i = 0; i < c; ++i) t.columnFieldNames.push_back(headingText(headings, r + i));
    // The length is tested first, since std::equal reads as many letters of "Summary" as the mode
    // has.
    const bool summary = args.exportMode.size() == 7 &&
                         std::equal(args.exportMode.begin(), args.exportMode.end(), "Summary", sameLetter);
    for (std::size_t i = 0; i < v; ++i) {
        const ValueFunction f = args.valueFunctions[i];
        std::string name = headingText(headings, r + c + i);
        t.valueCaptions.push_back(valueCaption(f, summary ? summaryFieldName(f, name) : name));
    }

    using Key = std::vector<SheetCell>;
    std::map<Key, std::size_t, KeyLess> rowIndex, columnIndex;
    struct Record {
        Key row, column;
        std::size_t at;
    };
    std::vector<Record> records;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        Record rec;
        rec.at = i;
        for (std::size_t k = 0; k < r; ++k) {
            SheetCell item = cellAt(rows[i], k);
            item.format.clear();
            rec.row.push_back(item);
        }
        for (std::size_t k = 0; k < c; ++k) {
            SheetCell item = cellAt(rows[i], r + k);
            item.format.clear();
            rec.column.push_back(item);
        }
        // emplace leaves an existing key alone, so the first spelling met names the item. The 0 is
        // a placeholder; positions are known only once all keys are in.
        rowIndex.emplace(rec.row, 0);
        columnIndex.emplace(rec.column, 0);
        records.push_back(std::move(rec));
    }
    // The map is walked in sorted order, so each key's position in rowKeys is written back as its
    // index for the lookups below.
    for (auto& [key, index] : rowIndex) {
        index = t.rowKeys.size();
        t.rowKeys.push_back(key);
    }
    for (auto& [key, index] : columnIndex) {
        index = t.columnKeys.size();
        t.columnKeys.push_back(key);
    }
    // The first data row's format per item column, so that dates show as dates.
    if (rows.size() > 1) {
        for (std::size_t k = 0; k < r; ++k)
            for (auto& key : t.rowKeys) key[k].format = cellAt(rows[1], k).format;
        for (std::size_t k = 0; k < c; ++k)
            for (auto& key : t.columnKeys) key[k].format = cellAt(rows[1], r + k).format;
    }

    const std::size_t nr = t.rowKeys.size(), nc = t.columnKeys.size();
    // One more row and column for the totals.
    std::vector<Accumulator> acc((nr + 1) * v * (nc + 1));
    auto at = [&](std::size_t row, std::size_t value, std::size_t column) -> Accumulator& {
        return acc[(row * v + value) * (nc + 1) + column];
    };
    for (const Record& rec : records) {
        // Both keys were inserted above, so [] finds them and adds no new entry.
        const std::size_t ri = rowIndex[rec.row], ci = columnIndex[rec.column];
        for (std::size_t k = 0; k < v; ++k) {
            const SheetCell& x = cellAt(rows[rec.at], r + c + k);
            // Each value goes to its cell, its row total, its column total and the grand total.
            // Totals are built from the records because averages and deviations cannot be had by
            // adding up finished cells.
            at(ri, k, ci).add(x);
            at(ri, k, nc).add(x);
            at(nr, k, ci).add(x);
            at(nr, k, nc).add(x);
        }
    }
    // A cell is shown when any record falls into it, whatever its values.
    std::vector<char> any((nr + 1) * (nc + 1), 0);
    for (const Record& rec : records) {
        const std::size_t ri = rowIndex[rec.row], ci = columnIndex[rec.column];
        // The same grid without the value dimension, since the presence of a record does not
        // depend on the value field.
        any[ri * (nc + 1) + ci] = any[ri * (nc + 1) + nc] = any[nr * (nc + 1) + ci] = any[nr * (nc + 1) + nc] = 1;
    }
    t.values.assign(nr + 1, std::vector<std::vector<PivotValue>>(v, std::vector<PivotValue>(nc + 1)));
    // Both bounds are inclusive to take in the totals. Without data rows only the grand total cell
    // is left, and it has no value.
    for (std::size_t i = 0; i <= nr; ++i)
        for (std::size_t k = 0; k < v; ++k)
            for (std::size_t j = 0; j <= nc; ++j)
                t.values[i][k][j] = at(i, k, j).value(args.valueFunctions[k], any[i * (nc + 1) + j] != 0);
    return t;
}

}  // namespace kz::pivot
