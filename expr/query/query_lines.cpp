/*
 * Translates a record selection between its stored code and editable lines, each with a field, an
 * operator and a value text. DecodeQueryCondition turns code into lines and keeps a copy of the
 * stored items with each; ParseQueryCondition checks one line, ValidateQuery runs it over a list
 * and checks the brackets, and EncodeQuery writes lines back as code. Checking and encoding both
 * read value texts through ValueTokens, which works in the model's shared compile state. Encoding
 * does not check types, so lines should be validated first. An unedited line is written from its
 * stored items, because its text may show less than they hold.
 */
#include "expr/query/query_lines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

#include "expr/compile/compile.h"
#include "expr/definitions/definition_errors.h"
#include "expr/expr_strings.h"
#include "model/composite.h"
#include "model/query_code.h"
#include "platform/codepage/codepage.h"
#include "platform/strings/string_table.h"
#include "services/collation.h"
#include "services/date_format.h"
#include "services/date_text.h"
#include "services/number_format.h"
#include "services/space_dot.h"

namespace kz::expr {

namespace {

// Limits the value type to the bits that matter in a comparison. Plain text has none of them, so
// queryType answers 0 for it, and the code below tests 0 as the text type.
constexpr std::uint32_t kQueryTypeMask = kFfNumeric | kFfLogical | kFfDate | kFfMemo | kFfDateTime | kFfTime;
constexpr unsigned kStrQueryStatusBase = 899;

std::uint32_t queryType(const FieldEntry& e) { return e.valueType() & kQueryTypeMask; }

// TypeRequiredStatus: the status of a value of the wrong type for a field.
QueryStatus TypeRequiredStatus(std::uint32_t type) {
    switch (type) {
    case kFfNumeric: return QueryStatus::NumberRequired;
    case kFfLogical: return QueryStatus::LogicalRequired;
    case kFfDate: return QueryStatus::DateRequired;
    case kFfDateTime: return QueryStatus::DateTimeRequired;
    case kFfTime: return QueryStatus::TimeRequired;
    default: return QueryStatus::TextRequired;
    }
}

// IsFieldNameUnique: no other entry (not a duplicate) has the same name.
bool IsFieldNameUnique(const CKzComposite& model, const FieldEntry& entry) {
    for (const auto& e : model.fields)
        if (e.get() != &entry && !e->isDuplicate() && codepage::equalNoCase(e->name, entry.name)) return false;
    return true;
}

const FieldEntry* fieldOf(const CKzComposite& model, std::int32_t id) {
    // Negative ids are not looked up. They also serve as marks in comparedField, where -2 stands
    // for no field and -3 for an empty comparison turned into a null test.
    return id >= 0 ? model.GetFieldEntry(id) : nullptr;
}

std::string stringText(unsigned id, const char* fallback) {
    const auto t = stringTableText(id);
    return t ? std::string(*t) : std::string(fallback);
}

// ---------------------------------------------------------------- decoding

class LineText {
public:
    explicit LineText(std::string& out) : out_(out) { out_.clear(); }
    void add(std::string_view s) {
        // A piece that does not fit is dropped whole and the flag stays set, while a shorter later
        // piece may still be added. The text is therefore usable only when overflow() is false at
        // the end.
        if (out_.size() + s.size() > kQueryValueTextMax)
            overflow_ = true;
        else
            out_ += s;
    }
    bool overflow() const { return overflow_; }

private:
    std::string& out_;
    bool overflow_ = false;
};

std::string numberText(double v, const IntlSettings& intl) {
    if (isBlankNumber(v)) return {};
    // Numbers are written as the expression language reads them: with a
    // point, whatever the regional decimal character.
    IntlSettings literal = intl;
    literal.decimal = '.';
    NumberText t;
    FormatNumberText(v, false, NumberFormat{kNumGeneral, 20, 0}, literal, t);
    return std::string(t.text.view());
}

std::string timeText(double t, const IntlSettings& intl) {
    DateText out;
    FormatTimePart(t, false, kTimeBySettings, intl, out);
    return std::string(out.view());
}

std::string dateText(std::int32_t word, const IntlSettings& intl) {
    if (word == kQueryBlankDate) return {};
    // The comparison is unsigned, so a word with its top bit set counts as a large value instead
    // of a negative one.
    if (static_cast<std::uint32_t>(word) >= kFirstPartialDateWord) {
        // A partial date: its parts in the report's date order, "*" and "@"
        // for the wildcards.
        kz::DateOrder order;
        updateDateOrder(intl.shortDate, order);
        const DatePattern p = decodeDatePattern(word);
        auto part = [](int v, bool year) {
            char buf[16];
            if (year)
                std::snprintf(buf, sizeof buf, "%-4s",
                              v == kWildYearStar ? "*"
                              : v == kWildYearAt ? "@"
                                                 : std::to_string(v + 1600).c_str());
            else
                std::snprintf(buf, sizeof buf, "%-2s",
                              v == kWildMonthDayStar ? "*"
                              : v == kWildMonthDayAt ? "@"
                                                     : (v < 10 ? "0" + std::to_string(v) : std::to_string(v)).c_str());
            return std::string(buf);
        };
        std::string out;
        for (int i = 0; i < 3; ++i) {
            if (i) out += '/';
            const char o = order.order[i];
            out += o == 'y' ? part(p.year, true) : part(o == 'd' ? p.day : p.month, false);
        }
        return out;
    }
    const DateRecord d = dateOfDay(word);
    return formatDate(d.month, d.day, d.year, false, intl);
}

bool decodeLine(const CKzComposite& model, const QueryEnvironment& env, const QueryCondition& c, QueryQuote quote,
                QueryLine& line) {
    line = QueryLine();
    line.connective = static_cast<std::uint8_t>(c.connective);
    line.openBrackets = static_cast<std::uint8_t>(std::min(c.openBrackets, 255));
    line.closeBrackets = static_cast<std::uint8_t>(std::min(c.closeBrackets, 255));
    line.fieldId = c.fieldId;
    line.op = c.op;
    // The SQL edition's "is null" lines carry a placeholder item.
    if (c.op == kQueryIsNull || c.op == kQueryIsNotNull) return true;

    LineText text(line.valueText);
    const char* open = quote == QueryQuote::Brackets ? "[" : quote == QueryQuote::Apostrophe ? "'" : "\"";
    const char* close = quote == QueryQuote::Brackets ? "]" : open;
    QueryItemReader items(c.items);
    QueryItem item;
    bool first = true;
    while (items.next(item)) {
        if (!first) text.add(",");
        first = false;
        switch (item.lead) {
        case kQueryField: {
            const std::int32_t id = item.fieldId();
            line.comparedField = id;
            const FieldEntry* f = fieldOf(model, id);
            if (!f) {
                text.add("???");
                break;
            }
            std::string name;
            // A name shared with another field that is no duplicate is qualified with its table's
            // alias, for instance a->Name, provided the slot exists; a unique name stands alone.
            if (!IsFieldNameUnique(model, *f) && f->tableSlot < kMaxTables)
                if (const TableSlot* slot = model.Slot(f->tableSlot)) name = slot->alias + "->";
            for (char ch : f->name) {
                if (ch == ' ') name += '\\';
                name += ch;
            }
            text.add(name);
            break;
        }
        case kQueryText:
        case kQueryMemo:
            text.add(open);
            text.add(item.text());
            text.add(close);
            break;
        case kQueryNumber: text.add(numberText(item.number(), env.intl)); break;
        case kQueryLogical:
            text.add(item.logical() ? stringText(kStrTrueText, "True") : stringText(kStrFalseText, "False"));
            break;
        case kQueryDate: text.add("{" + dateText(item.dateWord(), env.intl) + "}"); break;
        case kQueryDateTime: {
            const std::string d = dateText(item.dateWord(), env.intl);
            const double t = item.time();
            text.add(isBlankNumber(t) ? "{" + d + "}" : "{" + d + " " + timeText(t, env.intl) + "}");
            break;
        }
        case kQueryTime: {
            const double t = item.time();
            text.add(isBlankNumber(t) ? "{}" : "{" + timeText(t, env.intl) + "}");
            break;
        }
        // An item of another kind fails the line, and with it the whole decoding, so no line is
        // shown with a value left out.
        default: return false;
        }
    }
    return !text.overflow();
}

// ------------------------------------------------------------ shown dates

// A stored date (or date-time) of a line and the text inside the braces it
// was shown with.
struct ShownDate {
    std::size_t item = 0;  // its place among the line's value items
    std::uint8_t lead = 0;
    std::int32_t word = 0;
    double time = 0;
    std::string shown;
};

// The line's stored whole dates as the decoder showed them (partial and
// blank dates read back as they were written).
std::vector<ShownDate> shownDates(const QueryEnvironment& env, const std::optional<StoredQueryValues>& stored) {
    std::vector<ShownDate> out;
    if (!stored) return out;
    QueryItemReader items(stored->items);
    QueryItem item;
    // i counts every item, dates or not, so that it equals the number of separating commas in
    // front of the item in the value text.
    for (std::size_t i = 0; items.next(item); ++i) {
        if (item.lead != kQueryDate && item.lead != kQueryDateTime) continue;
        const std::int32_t word = item.dateWord();
        if (word == kQueryBlankDate || static_cast<std::uint32_t>(word) >= kFirstPartialDateWord) continue;
        ShownDate d{i, item.lead, word, 0, dateText(word, env.intl)};
        // Built the same way as decodeLine builds the content of the braces, so that the two texts
        // compare equal. Change both together.
        if (item.lead == kQueryDateTime) {
            d.time = item.time();
            if (!isBlankNumber(d.time)) d.shown += " " + timeText(d.time, env.intl);
        }
        out.push_back(std::move(d));
    }
    return out;
}

std::string_view trimmedText(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// The stored date a braced text at a place of the value stands for: one
// shown with the same text, the one at the same place first.
const ShownDate* shownAs(const std::vector<ShownDate>& dates, std::string_view inside, std::size_t item,
                         std::uint8_t lead) {
    inside = trimmedText(inside);
    const ShownDate* found = nullptr;
    for (const ShownDate& d : dates) {
        // Two stored dates can share one text: where the short format shows two-digit years, 1924
        // and 2024 look alike. The position settles which is meant, and the first match serves
        // when an item has moved. The result points into dates.
        if (d.lead != lead || !codepage::equalNoCase(d.shown, inside)) continue;
        if (d.item == item) return &d;
        if (!found) found = &d;
    }
    return found;
}

// ------------------------------------------------------------ value tokens

// The tokens of a value text, read through the expression language's
// tokenizer with the report's date order.
class ValueTokens {
public:
    // Only this form knows the line's stored dates. With the plain text form dates_ stays empty,
    // and next returns dates exactly as the tokenizer reads them.
    ValueTokens(CKzComposite& model, const QueryEnvironment& env, const QueryLine& line)
        : ValueTokens(model, env, line.valueText) {
        dates_ = shownDates(env, line.stored);
    }
    // saved_ takes the compile state's date settings before the body replaces them, and the
    // destructor puts them back. The text is then read from that same compile state, so two
    // objects for one model must not be in use at once, and the model must outlive this object.
    ValueTokens(CKzComposite& model, const QueryEnvironment& env, const std::string& text)
        : model_(model), saved_(compileState(model).dateSettings) {
        CompileState& cs = compileState(model);
        cs.dateSettings = dateTimeTextSettings(env.intl, static_cast<unsigned char>(model.compare.spaceDotChar));
        updateDateOrder(env.intl.shortDate, cs.dateSettings.dateOrder);
        prescan_ = prescanForCompile(model, text);
    }
    ~ValueTokens() { compileState(model_).dateSettings = saved_; }
    ValueTokens(const ValueTokens&) = delete;
    ValueTokens& operator=(const ValueTokens&) = delete;
    int prescanResult() const { return prescan_; }
    // Where the next token is looked for.
    int position() const { return pos_; }
    // Whether the token at `start` is a braced literal.
    bool bracedAt(int start) const {
        const CompileState& cs = compileState(model_);
        return start >= 0 && start < cs.text.length && cs.text.text[start] == '{';
    }
    // The next token and where it starts in the text. A date still written
    // as the line's stored date was shown is that stored date.
    int next(TokenValue& value, int& start) {
        const CompileState& cs = compileState(model_);
        while (pos_ < cs.text.length && (cs.text.text[pos_] == ' ' || cs.text.text[pos_] == '\t')) ++pos_;
        // Blanks are skipped first so that start marks the token itself, for error positions and
        // for bracedAt.
        start = pos_;
        int size = 0;
        const int tok = getToken(model_, pos_, value, size, true);
        // Items are counted by their commas, from 0, to match ShownDate::item. In
        // {1/2/24},{1/3/24} the second date is looked up as item 1.
        if (tok == TokComma) ++item_;
        if ((tok == TokDate || tok == TokDateTime) && !dates_.empty() && bracedAt(start)) {
            const std::string_view rest(cs.text.text + start + 1, static_cast<std::size_t>(cs.text.length - start - 1));
            const std::string_view inside = rest.substr(0, rest.find('}'));
            if (const ShownDate* d = shownAs(dates_, inside, item_, tok == TokDate ? kQueryDate : kQueryDateTime)) {
                // The day the tokenizer worked out from the shown text gives way to the stored
                // one, which keeps a century the text may not show.
                value.code = d->word;
                if (tok == TokDateTime) value.time = d->time;
            }
        }
        return tok;
    }

private:
    CKzComposite& model_;
    DateTimeTextSettings saved_;
    std::vector<ShownDate> dates_;
    int prescan_ = 0;
    int pos_ = 0;
    std::size_t item_ = 0;  // the value item being read
};

// What a value token stands for.
enum class ValueKind { None, Empty, Number, Field, Logical, Text, Date, DateTime, Time };

// ------------------------------------------------------------------ checking

// CheckQueryTotalField: whether a total may be compared with: without
// pre-processed totals only a report-level count or sum; with them only a
// pre-processed total of the lowest pre-processed level. A duplicate is
// judged by the field it duplicates (a duplicate of a plain field passes).
QueryStatus CheckQueryTotalField(const CKzComposite& model, const QueryEnvironment& env, const FieldEntry& f, int id) {
    const FieldEntry* source = &f;
    // Follows a chain of duplicates to the field at its root. The step limit ends the walk if
    // duplicates refer to each other in a circle; a missing source leaves the last field found.
    for (int guard = 0; source->isDuplicate() && guard < 1000; ++guard) {
        const FieldEntry* s = fieldOf(model, source->sourceIndex);
        if (!s || s == source) break;
        source = s;
    }
    if (!(source->fieldFlags & kFfTotalDerived) && !source->isTotal()) return QueryStatus::Valid;
    const int lowest = env.totals->lowestPreprocessedLevel();
    if (lowest < 0)
        return source->isTotal() && source->totalLevel == 255 && source->totalKind <= 1
                   ? QueryStatus::Valid
                   : QueryStatus::InvalidTotalQuery;
    // The running-total test takes the id of the field as used in the line, while the other tests
    // look at the root of its duplicates.
    if (!(source->kindFlags & kKfPreTotal) || env.totals->isRunningTotalRelated(id)) return QueryStatus::RunningTotal;
    return source->totalLevel == lowest ? QueryStatus::Valid : QueryStatus::OtherLevelTotal;
}

struct RangeValue {
    ValueKind kind = ValueKind::None;
    double number = 0;
    std::int32_t day = 0;
    double time = 0;
    std::string text;
};

// Tells whether the lower bound lies above the upper one. Equal bounds are in order, so 5,5 passes
// and 5,3 does not. The value of a time field is expected in number, not in time; the time member
// counts only for date-times, and there only when the days are equal.
bool rangeOutOfOrder(const RangeValue& low, const RangeValue& high, std::uint32_t type, const CKzComposite& model) {
    switch (type) {
    case kFfNumeric:
    case kFfTime: return low.number > high.number;
    case kFfDate: return low.day > high.day;
    case kFfDateTime: return low.day > high.day || (low.day == high.day && low.time > high.time);
    default: return textCompare(low.text.c_str(), high.text.c_str(), true, model.compare.caseCombined != 0) > 0;
    }
}

}  // namespace

// Status values and string table entries run in parallel from the base, so a status added in the
// middle shifts the texts of those after it.
unsigned queryStatusTextId(QueryStatus status) { return kStrQueryStatusBase + static_cast<unsigned>(status); }

QueryTotals& noQueryTotals() {
    static QueryTotals none;
    return none;
}

bool DecodeQueryCondition(const CKzComposite& model, const QueryEnvironment& env, std::vector<QueryLine>& lines) {
    lines.clear();
    const std::span<const std::uint8_t> code = model.query.code;
    if (code.empty()) return false;
    const QueryQuote quote = QueryQuoteString(code, model.fieldCount(), env.sqlEdition);
    QueryCodeReader reader(code, model.fieldCount());
    QueryCondition c;
    while (reader.next(c)) {
        QueryLine line;
        // One line that cannot be shown empties the list: the caller gets the complete query or
        // nothing.
        if (!decodeLine(model, env, c, quote, line)) {
            lines.clear();
            return false;
        }
        // Copies the items, so the line stays valid after the model's code is replaced. The copies
        // of field, operator and text later tell encodeLines whether the line was edited. This has
        // to come before the move.
        line.stored = StoredQueryValues{line.fieldId, line.op, line.valueText, {c.items.begin(), c.items.end()}};
        lines.push_back(std::move(line));
    }
    // The loop ends both at the end of the code and on bad code, so the reader has to be asked
    // which it was.
    if (reader.malformed() || lines.empty()) {
        lines.clear();
        return false;
    }
    return true;
}

// Reads the value text token by token, counting items and checking each against the field's type,
// then checks the count against the operator. A false result can mean an error or only a warning;
// isQueryWarning tells them apart. Besides filling the outputs it resets the warning state in
// model.query, may store range bounds there, and in the SQL edition may change the line's
// operator.
bool ParseQueryCondition(CKzComposite& model, const QueryEnvironment& env, QueryLine& line, QueryStatus& status,
                         int& errorPosition) {
    status = QueryStatus::Valid;
    errorPosition = -1;
    model.query.lowestPreprocessedLevel = env.totals->lowestPreprocessedLevel();
    model.query.deferredWarning = 0;
    line.comparedField = -2;
    auto fail = [&](QueryStatus s, int position = -1) {
        status = s;
        errorPosition = position;
        return false;
    };
    // Keeps the first warning and lets the checks go on, so that an error found later is reported
    // instead of it. The warning is returned only at the very end.
    auto noteWarning = [&](int id) {
        if (model.query.deferredWarning) return;
        if (env.totals->isRunningTotalRelated(id))
            model.query.deferredWarning = static_cast<int>(QueryStatus::RunningTotal);
        else if (env.totals->isOtherLevelTotal(id))
            model.query.deferredWarning = static_cast<int>(QueryStatus::OtherLevelTotal);
    };
    auto fieldFlagsStatus = [&](const FieldEntry& f) {
        if (f.fieldFlags & kFfRecordNumberDepend) return QueryStatus::RecordNumberField;
        if (f.fieldFlags & kFfPageDepend) return QueryStatus::PageNumberField;
        return QueryStatus::Valid;
    };
    constexpr std::uint32_t kUsesQueryFunction = 0x08;  // second flag word

    if (env.sqlEdition && (line.op == kQueryIsNull || line.op == kQueryIsNotNull)) {
        line.valueText.clear();
        return true;
    }
    const FieldEntry* field = fieldOf(model, line.fieldId);
    if (!field) return fail(QueryStatus::FieldMissing);
    if (QueryStatus s = fieldFlagsStatus(*field); s != QueryStatus::Valid) return fail(s);
    if (field->useFlags & kUsesQueryFunction) return fail(QueryStatus::QueryFunction);
    noteWarning(line.fieldId);
    const std::uint32_t type = queryType(*field);
    const bool textField = type == 0 || type == kFfMemo;

    ValueTokens tokens(model, env, line);
    if (tokens.prescanResult() == kErrUnterminatedString) return fail(QueryStatus::UnterminatedString);
    if (tokens.prescanResult() != 0) return fail(QueryStatus::InvalidValue);

    const bool range = line.op == kQueryInRange || line.op == kQueryNotInRange;
    const bool list = line.op == kQueryInList || line.op == kQueryNotInList;
    int items = 0;
    bool emptyItem = false, fieldItem = false, wildcards = false, expectValue = true, negate = false;
    RangeValue values[2];
    auto countItem = [&](ValueKind kind, const RangeValue* v = nullptr) {
        ++items;
        if (kind == ValueKind::Empty) emptyItem = true;
        // Only the first two values are kept, which is all a range check needs; further list items
        // are just counted.
        if (v && items <= 2) values[items - 1] = *v;
        expectValue = false;
    };

    for (;;) {
        TokenValue value;
        int start = 0;
        const int tok = tokens.next(value, start);
        if (tok == TokEnd) {
            if (negate) return fail(QueryStatus::InvalidValue, start);
            // An empty text or a trailing comma counts as an empty item: "1," has two items. items
            // is therefore at least 1 after the loop.
            if (expectValue) countItem(ValueKind::Empty);
            break;
        }
        // A minus must be followed directly by a number; a second minus, a field or the end of the
        // text after it fails.
        if (negate && tok != TokNumber) return fail(QueryStatus::InvalidValue, start);
        switch (tok) {
        case TokMinus:
            if (!expectValue) return fail(QueryStatus::InvalidValue, start);
            negate = true;
            continue;
        case TokComma:
            if (expectValue) countItem(ValueKind::Empty);
            expectValue = true;
            continue;
        case TokAmbiguousField: return fail(QueryStatus::NeedsQualifier, start);
        default: break;
        }
        // Literal values stand first or after a comma; a field or a logical
        // after a value only counts one item more.
        const bool literal = tok != TokField && tok != TokTrue && tok != TokFalse;
        // 5 6 fails here, at the 6. True False on a logical field goes through as two items and is
        // reported as SingleValue after the loop, unless the operator takes ranges or lists.
        if (literal && !expectValue) return fail(QueryStatus::InvalidValue, start);
        switch (tok) {
        case TokNumber: {
            if (value.number >= 1e18) return fail(QueryStatus::InvalidValue, start);
            if (type != kFfNumeric) return fail(TypeRequiredStatus(type));
            RangeValue v;
            v.kind = ValueKind::Number;
            v.number = negate ? -value.number : value.number;
            negate = false;
            countItem(ValueKind::Number, &v);
            break;
        }
        case TokField: {
            const FieldEntry* other = fieldOf(model, value.code);
            if (!other) return fail(QueryStatus::InvalidValue, start);
            line.comparedField = value.code;
            fieldItem = true;
            if (QueryStatus s = fieldFlagsStatus(*other); s != QueryStatus::Valid) return fail(s, start);
            noteWarning(value.code);
            const QueryStatus total = CheckQueryTotalField(model, env, *other, value.code);
            // InvalidTotalQuery ends the check at once. Results that isQueryWarning accepts wait
            // in deferredWarning, unless a warning is already there.
            if (total == QueryStatus::InvalidTotalQuery) return fail(total, start);
            if (isQueryWarning(total) && !model.query.deferredWarning)
                model.query.deferredWarning = static_cast<int>(total);
            if (range) return fail(QueryStatus::FieldInRange, start);
            if (list) return fail(QueryStatus::FieldInList, start);
            if (other->useFlags & kUsesQueryFunction) return fail(QueryStatus::QueryFunction, start);
            const std::uint32_t otherType = queryType(*other);
            // A memo field can be compared with a plain text field but not with another memo;
            // other fields need exactly their own type, so text against memo is refused too.
            if (type == kFfMemo ? otherType != 0 : otherType != type) return fail(QueryStatus::TypesDiffer, start);
            countItem(ValueKind::Field);
            break;
        }
        case TokTrue:
        case TokFalse:
            if (type != kFfLogical) return fail(QueryStatus::LogicalRequired, start);
            countItem(ValueKind::Logical);
            break;
        case TokString: {
            if (!textField) return fail(TypeRequiredStatus(type));
            std::string s(value.text, static_cast<std::size_t>(value.textLength));
            // Done before the emptiness and wildcard tests, so those see the text in its final
            // form.
            spacedot::replaceSpaceDots(s, static_cast<unsigned char>(model.compare.spaceDotChar));
            if (s.empty()) {
                countItem(ValueKind::Empty);
                break;
            }
            if (!env.sqlEdition && s.find_first_of("*?") != std::string::npos) wildcards = true;
            RangeValue v;
            v.kind = ValueKind::Text;
            v.text = s;
            countItem(ValueKind::Text, &v);
            break;
        }
        case TokEmptyBraces:
        case TokDate: {
            const bool empty = tok == TokEmptyBraces || value.code == kBlankDate;
            // {} is an empty value for dates, date-times and times alike, but a real date suits
            // only a plain date field, as checked below.
            if (type != kFfDate && type != kFfDateTime && type != kFfTime) return fail(TypeRequiredStatus(type));
            if (empty) {
                countItem(ValueKind::Empty);
                break;
            }
            if (type != kFfDate) return fail(TypeRequiredStatus(type));
            if (value.code == kInvalidDate) return fail(QueryStatus::InvalidDate, start);
            RangeValue v;
            v.kind = ValueKind::Date;
            v.day = value.code;
            countItem(ValueKind::Date, &v);
            break;
        }
        case TokDateTime: {
            if (type != kFfDateTime) return fail(TypeRequiredStatus(type));
            if (value.code == kBlankDate && isBlankNumber(value.time)) {
                countItem(ValueKind::Empty);
                break;
            }
            if (value.code == kInvalidDate || !std::isfinite(value.time)) return fail(QueryStatus::InvalidDate, start);
            RangeValue v;
            v.kind = ValueKind::DateTime;
            v.day = value.code;
            v.time = value.time;
            countItem(ValueKind::DateTime, &v);
            break;
        }
        case TokTime: {
            if (type != kFfTime) return fail(TypeRequiredStatus(type));
            if (isBlankNumber(value.time)) {
                countItem(ValueKind::Empty);
                break;
            }
            RangeValue v;
            v.kind = ValueKind::Time;
            v.number = value.time;
            countItem(ValueKind::Time, &v);
            break;
        }
        case TokUnrecognized:
            // Braces the date reader refused: a date or date-time that is
            // no calendar day.
            if (tokens.bracedAt(start)) {
                if (type == kFfDate || type == kFfDateTime) return fail(QueryStatus::InvalidDate, start);
                if (type != kFfTime) return fail(TypeRequiredStatus(type));
            }
            return fail(QueryStatus::InvalidValue, start);
        default: return fail(QueryStatus::InvalidValue, start);
        }
    }

    if (!range && !list) {
        if (items > 1) return fail(QueryStatus::SingleValue);
        // Relies on the ordering operators having consecutive codes from kQueryGreater to
        // kQueryLessEqual.
        if (emptyItem && line.op >= kQueryGreater && line.op <= kQueryLessEqual) return fail(QueryStatus::EmptyInRange);
        if (env.sqlEdition && emptyItem && (line.op == kQueryEqual || line.op == kQueryNotEqual)) {
            // Equality with an empty value becomes a null test. A line stored with the old
            // operator no longer matches its stored copy, so encodeLines writes the placeholder
            // item instead of the old items.
            line.op = line.op == kQueryEqual ? kQueryIsNull : kQueryIsNotNull;
            line.comparedField = -3;
        }
    } else {
        if (fieldItem) return fail(QueryStatus::FieldNotAllowed);
        if (range) {
            if (items != 2) return fail(QueryStatus::RangeNeedsTwo);
            if (emptyItem) return fail(QueryStatus::EmptyInRange);
            if (type == 0 || type == kFfMemo) {
                // Kept in the model before the order check, so both bounds are there even when
                // RangeOrder is answered.
                model.query.rangeLow = values[0].text;
                model.query.rangeHigh = values[1].text;
            }
            if (rangeOutOfOrder(values[0], values[1], type, model)) return fail(QueryStatus::RangeOrder);
        } else if (items == 1) {
            return fail(QueryStatus::ListNeedsTwo);
        }
    }
    // Equality and list operators accept wildcards; with others the line is refused, even if it
    // would otherwise bring only a warning.
    if (wildcards && line.op != kQueryEqual && line.op != kQueryNotEqual && line.op != kQueryInList &&
        line.op != kQueryNotInList)
        return fail(QueryStatus::Wildcards);
    if (model.query.deferredWarning) return fail(static_cast<QueryStatus>(model.query.deferredWarning));
    return true;
}

// Errors outrank warnings: an error stops at its line, an unbalanced bracket count comes next, and
// the first warning is reported only if nothing else was found. False covers all three. The lines
// are passed as writable, since ParseQueryCondition may change their operators.
bool ValidateQuery(CKzComposite& model, const QueryEnvironment& env, std::span<QueryLine> lines, QueryStatus& status,
                   int& lineIndex) {
    status = QueryStatus::Valid;
    lineIndex = 0;
    QueryStatus warning = QueryStatus::Valid;
    int warningLine = 0;
    int balance = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        QueryStatus s;
        int position;
        if (!ParseQueryCondition(model, env, lines[i], s, position)) {
            if (!isQueryWarning(s)) {
                status = s;
                lineIndex = static_cast<int>(i);
                return false;
            }
            if (warning == QueryStatus::Valid) {
                warning = s;
                warningLine = static_cast<int>(i);
            }
        }
        balance += lines[i].openBrackets - lines[i].closeBrackets;
        // The count must not drop below zero at the end of a line. Without the stop, a line
        // closing one bracket followed by a line opening one would add up to 0 and pass.
        if (balance < 0) break;
    }
    if (balance != 0) {
        status = QueryStatus::Unbalanced;
        lineIndex = 0;
        return false;
    }
    if (warning != QueryStatus::Valid) {
        status = warning;
        lineIndex = warningLine;
        return false;
    }
    return true;
}

namespace {

// Value items written again as they were read.
void writeStoredItems(QueryCodeWriter& w, std::span<const std::uint8_t> stored) {
    QueryItemReader items(stored);
    QueryItem item;
    while (items.next(item)) {
        switch (item.lead) {
        case kQueryField: w.fieldOperand(item.fieldId()); break;
        case kQueryText:
        case kQueryMemo: w.text(item.text(), item.lead == kQueryMemo); break;
        case kQueryNumber: w.number(item.number()); break;
        case kQueryDate: w.date(item.dateWord()); break;
        case kQueryLogical: w.logical(item.logical()); break;
        case kQueryDateTime: w.dateTime(item.dateWord(), item.time()); break;
        case kQueryTime: w.time(item.time()); break;
        default: break;  // the reader passes no other item
        }
    }
}

// The writer calls follow the layout of the code: connective, opening brackets, field, operator,
// value items, end, closing brackets, and finish once after the last line. Values are taken as
// they come, without the checks of ParseQueryCondition, and places where the text gives none get
// empty values.
void encodeLines(CKzComposite& model, const QueryEnvironment& env, std::span<const QueryLine> lines,
                 QueryCodeWriter& w) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const QueryLine& line = lines[i];
        if (i) w.connective(line.connective != 1);
        w.openBrackets(line.openBrackets);
        w.field(line.fieldId);
        w.op(line.op);
        const FieldEntry* field = fieldOf(model, line.fieldId);
        const std::uint32_t type = field ? queryType(*field) : 0;
        // All three must match: after a change of field or operator, the old items could have the
        // wrong type or number.
        if (line.stored && line.stored->fieldId == line.fieldId && line.stored->op == line.op &&
            line.stored->valueText == line.valueText) {
            // Unchanged: what the text shows may be less than what is stored.
            writeStoredItems(w, line.stored->items);
        } else if (line.op == kQueryIsNull || line.op == kQueryIsNotNull) {
            w.logical(true);  // the placeholder item of a line without values
        } else {
            ValueTokens tokens(model, env, line);
            bool expectValue = true, negate = false, stuck = false;
            while (!stuck) {
                TokenValue value;
                int start = 0;
                const int before = tokens.position();
                // If the prescan failed, the value text counts as ended and a single empty value
                // is written.
                const int tok = tokens.prescanResult() == 0 ? tokens.next(value, start) : TokEnd;
                if (tok == TokEnd) {
                    if (expectValue) WriteEmptyQueryValue(w, type);
                    break;
                }
                switch (tok) {
                // continue skips the resets at the foot of the loop, so the sign is still set when
                // the number arrives.
                case TokMinus: negate = true; continue;
                case TokComma:
                    // For "1,,3" the second comma finds no value before it and writes an empty
                    // one, so the item count agrees with the check.
                    if (expectValue) WriteEmptyQueryValue(w, type);
                    expectValue = true;
                    continue;
                case TokNumber: w.number(negate ? -value.number : value.number); break;
                case TokField: w.fieldOperand(value.code); break;
                case TokTrue: w.logical(true); break;
                case TokFalse: w.logical(false); break;
                case TokString: {
                    std::string s(value.text, static_cast<std::size_t>(value.textLength));
                    spacedot::replaceSpaceDots(s, static_cast<unsigned char>(model.compare.spaceDotChar));
                    if (s.empty())
                        WriteEmptyQueryValue(w, type);
                    else
                        w.text(s, type == kFfMemo);
                    break;
                }
                case TokEmptyBraces: WriteEmptyQueryValue(w, type); break;
                case TokDate: w.date(value.code); break;
                case TokDateTime: w.dateTime(value.code, value.time); break;
                case TokTime: w.time(value.time); break;
                default:
                    // A checked line has no other token; in an unchecked one a
                    // token the tokenizer cannot pass ends the values.
                    if (tokens.position() > before) continue;
                    // Without progress the same token would come back forever, so the loop has to
                    // end here.
                    stuck = true;
                    break;
                }
                if (stuck) {
                    if (expectValue) WriteEmptyQueryValue(w, type);
                    break;
                }
                negate = false;
                expectValue = false;
            }
        }
        w.end();
        w.closeBrackets(line.closeBrackets);
    }
    w.finish();
}

}  // namespace

// Copies the value text and replaces each braced date that still matches a stored one by the
// stored day with its full year. With a two-digit short format, {3/4/24} stored for 1924 can
// become {3/4/1924}. Edited dates, and lines without stored dates, stay as typed.
std::string QueryValueTextWithFullYears(const QueryEnvironment& env, const QueryLine& line) {
    const std::vector<ShownDate> dates = shownDates(env, line.stored);
    if (dates.empty()) return line.valueText;
    // Braces hold no quotes or commas of their own: the items are counted
    // by the commas outside quotes.
    std::string out;
    std::size_t item = 0;
    // Holds the character that closes the current quote, or 0 outside quotes. A comma in "a,b" is
    // thus not counted, and [ waits for ].
    char quote = 0;
    const std::string& text = line.valueText;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'' || c == '[') {
            quote = c == '[' ? ']' : c;
        } else if (c == ',') {
            ++item;
        } else if (c == '{') {
            const std::size_t close = text.find('}', i + 1);
            if (close == std::string::npos) {
                out.append(text, i, std::string::npos);
                break;
            }
            const std::string_view inside(text.data() + i + 1, close - i - 1);
            const ShownDate* d = shownAs(dates, inside, item, kQueryDate);
            if (!d) d = shownAs(dates, inside, item, kQueryDateTime);
            if (d) {
                const DateRecord r = dateOfDay(d->word);
                out += '{';
                out += formatDateWithPicture(r.month, r.day, r.year, env.intl.shortDate, true);
                if (d->lead == kQueryDateTime && !isBlankNumber(d->time)) out += " " + timeText(d->time, env.intl);
                out += '}';
                // i moves to the closing brace and the loop steps past it; continue skips the copy
                // of the opening brace, which is already written.
                i = close;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// Runs the real encoding and throws its bytes away, so the size agrees with what EncodeQuery would
// write for the same lines.
std::size_t QueryCodeSize(CKzComposite& model, const QueryEnvironment& env, std::span<const QueryLine> lines) {
    if (lines.empty()) return 0;
    QueryCodeWriter w;
    encodeLines(model, env, lines, w);
    return w.size();
}

bool EncodeQuery(CKzComposite& model, const QueryEnvironment& env, std::span<const QueryLine> lines,
                 QueryEncodeError& error, bool& changed) {
    error = QueryEncodeError::None;
    changed = false;
    // Built apart from the model, so a query that is too long or runs out of memory leaves the
    // model's old code in place.
    std::vector<std::uint8_t> code;
    if (!lines.empty()) {
        try {
            QueryCodeWriter w;
            encodeLines(model, env, lines, w);
            if (w.tooLong()) {
                error = QueryEncodeError::TooLong;
                return false;
            }
            code = w.take();
        } catch (const std::bad_alloc&) {
            error = QueryEncodeError::NoMemory;
            return false;
        }
    }
    // No lines free the code; other lines change it when its bytes differ.
    const auto old = model.query.code.bytes();
    // Compared before assign replaces the old bytes. The four-iterator form also answers false for
    // different lengths, so a shorter code that matches the start of the old one counts as
    // changed.
    changed = lines.empty() ? !old.empty() : !std::equal(code.begin(), code.end(), old.begin(), old.end());
    model.query.code.assign(std::move(code));  // within the limit: checked above
    if (changed) {
        model.query.changed = true;
        model.engine.preTotalsChanged = 1;  // the totals were added over other records
    }
    // Worked out from the code just assigned, so it has to follow assign; it is refreshed even
    // when the bytes are the same.
    model.query.usesComputedFields = QueryUsesComputedFields(model, model.query.code);
    return true;
}

}  // namespace kz::expr
