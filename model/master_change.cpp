// Changing the master table, its index and its scope from what the user
// typed: the request is read from the model, checked (the master table
// replaced tentatively when its file or alias changes), then applied or
// cancelled. Scope texts become the keys the run positions the index with.
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/composite.h"
#include "model/master_request.h"
#include "platform/codepage/codepage.h"
#include "services/calendar.h"
#include "services/collation.h"

namespace kz {

namespace {

// Counted in microseconds: 86399 seconds times 1,000,000. A high scope typed as a date alone ends
// here, so that it takes in the records of that day.
constexpr double kEndOfDay = 86399000000.0;  // 23:59:59
// Stands for an empty high text while the check compares days, so that a typed low day is not
// refused for want of an upper end. It is not stored as a key.
constexpr std::int32_t kOpenHighDay = 0x7FFFFFFE;

std::string_view skipLeadingBlanks(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    return text.substr(i);
}

void stripLeading(std::string& text) { text = std::string(skipLeadingBlanks(text)); }

// Lets the number parsers accept trailing blanks but no other leftovers: "12 " passes, "12x" does
// not.
bool onlyBlanksFrom(const char* p) {
    while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
    return *p == 0;
}

// The inverse of keyTypeOfLetter. The bits are tested in a fixed order, so numeric wins if several
// are set; kKeyDescending alone gives 0, as it names no value type.
char scopeLetterOf(std::uint32_t keyType) {
    if (keyType & kKeyNumeric) return 'N';
    if (keyType & kKeyDateTime) return 'A';
    if (keyType & kKeyDate) return 'D';
    if (keyType & kKeyCharacter) return 'C';
    return 0;
}

void setDouble(std::vector<std::uint8_t>& bound, double v) {
    // A double key takes eight bytes; a shorter buffer is left as it was rather than overrun.
    if (bound.size() >= 8) std::memcpy(bound.data(), &v, 8);
}

void setText(std::vector<std::uint8_t>& bound, std::string_view text) {
    if (bound.empty()) return;
    std::fill(bound.begin(), bound.end(), 0);
    // The last byte is kept as the terminating zero: a buffer of 11 bytes takes at most 10
    // characters, and longer text is cut.
    const std::size_t n = std::min(text.size(), bound.size() - 1);
    std::memcpy(bound.data(), text.data(), n);
}

std::string dateKeyText(std::int32_t day) {
    const DateRecord d = dateOfDay(day);
    char text[16];
    // Year, month and day at fixed width make text order the same as date order: 5 March 2024
    // becomes 20240305. The modulo holds the year to four digits.
    std::snprintf(text, sizeof text, "%04d%02d%02d", d.year % 10000, d.month, d.day);
    return text;
}

}  // namespace

std::uint32_t keyTypeOfLetter(char letter) {
    switch (letter) {
    case 'C': return kKeyCharacter;
    case 'A': return kKeyDateTime;
    case 'D': return kKeyDate;
    case 'N': return kKeyNumeric;
    default: return 0;
    }
}

bool CKzComposite::NameHasOperatorChar(std::string_view name) {
    // The blank is in the list too, so "MY TABLE" is caught while "MY_TABLE" passes. An empty name
    // contains none of these and passes as well.
    static constexpr std::string_view kOperators = " +-/*^%(),=#<>$!\"'[{:";
    return name.find_first_of(kOperators) != std::string_view::npos;
}

// The flag is only ever raised here, so the caller must start it at false. Empty text counts as
// bad; callers deal with an empty scope before they call.
std::int32_t CKzComposite::ParseRecordNumberScope(std::string_view text, bool& bad) {
    const std::string t(skipLeadingBlanks(text).substr(0, 100));
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    if (end == t.c_str() || !onlyBlanksFrom(end)) bad = true;
    // Values beyond 32 bits are clamped, not wrapped: "5000000000" gives 2147483647. A wrapped
    // value could pass the range check as some unrelated record number.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<std::int32_t>(v);
}

// Unlike the record-number parser, this one clears the flag itself, and takes empty text as an
// open end with the default of its side.
double CKzComposite::ParseNumericScope(std::string_view text, bool& bad, bool high) {
    bad = false;
    const std::string t(skipLeadingBlanks(text).substr(0, 100));
    if (t.empty()) return high ? GetScopeHighDefault() : GetScopeLowDefault();
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    // The finite test refuses what strtod accepts but a key cannot be ordered by: "1e999"
    // overflows to infinity, and "nan" is read as a number too.
    if (end == t.c_str() || !onlyBlanksFrom(end) || !std::isfinite(v)) bad = true;
    return v;
}

// On false, day and time keep the caller's values, which the callers use as their defaults. A time
// without a date is refused, since it names no point on the calendar.
bool CKzComposite::ParseDateTimeScope(std::string_view text, const DateTimeTextSettings& settings, std::int32_t& day,
                                      double& time, bool low) {
    DayNumber d = kBlankDate;
    double t = 0;
    const int kind = parseDateTime(skipLeadingBlanks(text), settings, t, d);
    if (kind == kDateTimeInvalid || kind == kTimeOnly || d == kInvalidDate) return false;
    // A date without a time covers its whole day: the low end starts at 0, the high end at
    // kEndOfDay. The same date typed at both ends thus selects that day.
    if (kind == kDateOnly) t = low ? 0.0 : kEndOfDay;
    day = d;
    time = t;
    return true;
}

void CKzComposite::SetDateScopeKey(bool high, std::int32_t day) {
    std::vector<std::uint8_t>& bound = high ? scope.highKey : scope.lowKey;
    std::fill(bound.begin(), bound.end(), 0);
    const bool textKeys = ScopeHasTextKeys();
    if (day == kBlankDate) {
        if (textKeys) {
            // A blank date means an open end. For text keys the low bound stays all zero bytes,
            // and a first byte of 0xFF puts the high bound above the digits of a date key.
            if (high && !bound.empty()) bound[0] = 0xFF;
        } else {
            setDouble(bound, high ? GetScopeHighDefault() : GetScopeLowDefault());
        }
        return;
    }
    const std::string key = dateKeyText(day);
    if (textKeys) {
        setText(bound, key);
    } else {
        // Indexes with typed keys hold dates as doubles, so the eight-digit text is converted to a
        // Julian day before it is stored.
        double julian = 0;
        KeyToJulianDate(key.c_str(), julian);
        setDouble(bound, julian);
    }
}

void CKzComposite::SetDateTimeScopeKey(bool high, std::int32_t day, double time) {
    std::vector<std::uint8_t>& bound = high ? scope.highKey : scope.lowKey;
    std::fill(bound.begin(), bound.end(), 0);
    if (day == kBlankDate) {
        setDouble(bound, high ? GetScopeHighDefault() : GetScopeLowDefault());
        return;
    }
    // The whole part is the Julian day and the fraction the time of day: noon adds 0.5. Both must
    // be in the one double, as the index compares nothing else.
    setDouble(bound, static_cast<double>(day) + kJulianOffset + time / kMicrosPerDay);
}

// Fills the request with the present state, so that an unedited request describes what is already
// open. Without a master slot the texts from the slot are empty. If the index cannot be examined,
// allowedKeyTypes stays 0.
void CKzComposite::GetMasterTableSettings(MasterTableRequest& request) {
    request.locus = kLocusNone;
    const TableSlot* master = Slot(0);
    request.tablePath = master ? master->path : std::string();
    request.alias = master ? master->alias : std::string();
    request.indexPath = master ? master->indexPath : std::string();
    request.tag = master ? master->tagName : std::string();
    request.keyType = keyTypeOfLetter(scope.type);
    request.allowedKeyTypes = 0;
    if (master && !master->indexPath.empty()) {
        IndexFacts facts;
        if (source().examineIndex(master->indexPath, master->tagName, facts) == EngineError::Ok) {
            request.allowedKeyTypes = facts.allowedKeyTypes;
            // The scope letter has no room for the direction, so the descending bit is taken from
            // the index itself.
            if (facts.allowedKeyTypes & kKeyDescending) request.keyType |= kKeyDescending;
        }
    }
    request.lowText = expressions().storedScopeText(*this, 0);
    request.highText = expressions().storedScopeText(*this, 1);
    request.startParameter = GetFieldEntry(scopeLowField);
    request.endParameter = GetFieldEntry(scopeHighField);
}

bool CKzComposite::MasterSettingsChanged(const MasterTableRequest& request) const {
    // A typed key scope on either side counts as a change at once. The comparisons below therefore
    // decide only when both the old and the new scope go by record number.
    if (keyTypeOfLetter(scope.type) != 0 || request.keyType != 0) return true;
    const TableSlot* master = Slot(0);
    const std::string noText;
    if (!codepage::equalNoCase(request.tablePath, master ? master->path : noText)) return true;
    if (!codepage::equalNoCase(request.indexPath, master ? master->indexPath : noText)) return true;
    if (!codepage::equalNoCase(request.tag, master ? master->tagName : noText)) return true;
    auto& services = const_cast<CKzComposite*>(this)->expressions();
    CKzComposite& self = *const_cast<CKzComposite*>(this);
    // The request's texts are stripped before comparing, so leading blanks alone do not count as
    // an edit.
    return std::string(skipLeadingBlanks(request.lowText)) != services.storedScopeText(self, 0) ||
           std::string(skipLeadingBlanks(request.highText)) != services.storedScopeText(self, 1);
}

EngineError CKzComposite::GetIndexKeyTypes(const std::string& indexPath, const std::string& tag, std::uint32_t& allowed,
                                           bool& tagNeeded) {
    IndexFacts facts;
    const EngineError rc = source().examineIndex(indexPath, tag, facts);
    // Handed on even when the examination fails, whereas the allowed types are reported only on
    // success and are 0 otherwise.
    tagNeeded = facts.tagNeeded;
    allowed = rc == EngineError::Ok ? facts.allowedKeyTypes : 0;
    return rc;
}

void CKzComposite::RestoreSlotLinks() {
    TableSlot* master = Slot(0);
    const auto& saved = masterChange.links;
    // Without a saved copy nothing is touched; the default links would otherwise cut the master
    // off from its relations.
    if (!master || !saved.saved) return;
    master->level = saved.level;
    master->linkField = saved.linkField;
    master->relationFlags = saved.relationFlags;
    master->fieldChain = saved.fieldChain;
    master->state = saved.state;
    master->firstChild = saved.firstChild;
    master->parent = saved.parent;
    master->nextSibling = saved.nextSibling;
    master->previousSibling = saved.previousSibling;
}

namespace {

// The record-number scope against a table's record count.
EngineError checkRecordScope(const MasterTableRequest& r, std::uint32_t count, int& locus) {
    bool badLow = false, badHigh = false;
    // An empty low text starts at record 1; an empty high text becomes INT_MAX, which the range
    // test below takes as no upper limit.
    const std::int32_t low = r.lowText.empty() ? 1 : CKzComposite::ParseRecordNumberScope(r.lowText, badLow);
    const std::int32_t high = r.highText.empty() ? INT_MAX : CKzComposite::ParseRecordNumberScope(r.highText, badHigh);
    // The comma operator sets the locus first and returns the error after it. Unreadable text is
    // refused before the range tests, which would otherwise compare a number the user did not
    // type.
    if (badLow) return locus = kLocusLowScope, EngineError::InvalidLowScope;
    if (badHigh) return locus = kLocusHighScope, EngineError::InvalidHighScope;
    // Only a typed low is held against the count: with 100 records "101" is refused, but an empty
    // low passes even for a table with no records.
    if (low <= 0 || (!r.lowText.empty() && static_cast<std::uint32_t>(low) > count))
        return locus = kLocusLowScope, EngineError::RecordScopeRange;
    if (high <= 0 || (high != INT_MAX && static_cast<std::uint32_t>(high) > count))
        return locus = kLocusHighScope, EngineError::RecordScopeRange;
    if (high < low) return locus = kLocusLowScope, EngineError::ScopeLowAboveHigh;
    return EngineError::Ok;
}

}  // namespace

// Tests run from the cheapest to the one with effects: alias, index and scope, then the tentative
// replacement. A refusal before KeepMasterIndex leaves the open table as it was; a failure after
// the replacement cancels it here. Only an accepted request sets checked, without which
// ApplyMasterTableChange does nothing.
EngineError CKzComposite::CheckMasterTableChange(MasterTableRequest& request) {
    // Stripped in the request itself, so that a scope of blanks alone is seen as empty by the
    // tests below.
    stripLeading(request.lowText);
    stripLeading(request.highText);
    masterChange.checked = false;
    masterChange.tableReplaced = false;
    masterChange.index = IndexFacts{};
    request.locus = kLocusNone;
    masterChange.changed = MasterSettingsChanged(request);
    TableSlot* master = Slot(0);
    if (!master) return EngineError::InternalSetup;

    // The alias.
    if (NameHasOperatorChar(request.alias)) return request.locus = kLocusAlias, EngineError::InvalidAlias;
    // Starts at 1: the master in slot 0 may keep its own alias.
    for (int i = 1; i < kMaxTables; ++i) {
        const TableSlot* t = Slot(i);
        if (t && codepage::equalNoCase(t->alias, request.alias))
            return request.locus = kLocusAlias, EngineError::DuplicateAlias;
    }

    auto& links = masterChange.links;
    // Taken before the table can be replaced. The values follow the member order of Links, so a
    // member added there must be added here in the same place.
    links = {true,          master->level,      master->linkField, master->relationFlags, master->fieldChain,
             master->state, master->firstChild, master->parent,    master->nextSibling,   master->previousSibling};

    // The index and the scope by its key type.
    if (!request.indexPath.empty()) {
        IndexFacts& facts = masterChange.index;
        const EngineError opened = source().examineIndex(request.indexPath, request.tag, facts);
        if (opened != EngineError::Ok || facts.tagNeeded)
            return request.locus = kLocusIndex, opened == EngineError::Ok ? EngineError::CannotReadIndex : opened;
        if (facts.nullableKey) return request.locus = kLocusIndex, EngineError::NullableKey;
        // The direction says nothing about how the texts are read, so it is masked off. What is
        // neither numeric, date-time nor character ends in the last branch and is read as a date.
        const std::uint32_t kind = request.keyType & ~static_cast<std::uint32_t>(kKeyDescending);
        if (kind & kKeyNumeric) {
            bool badLow = false, badHigh = false;
            const double low = ParseNumericScope(request.lowText, badLow, false);
            const double high = ParseNumericScope(request.highText, badHigh, true);
            // A text key holds a number only as wide as the key: one that
            // does not fit would be cut when stored, so it is refused.
            if (!badLow && facts.textKeys && !request.lowText.empty()) {
                // Normalizing rewrites its argument, so it works on a copy and the request keeps
                // what the user typed.
                std::string t = request.lowText;
                badLow = NormalizeNumericScopeValue(t, facts.keyLength, facts.decimals) != 0;
            }
            if (!badHigh && facts.textKeys && !request.highText.empty()) {
                std::string t = request.highText;
                badHigh = NormalizeNumericScopeValue(t, facts.keyLength, facts.decimals) != 0;
            }
            if (badLow) return request.locus = kLocusLowScope, EngineError::InvalidLowScope;
            if (badHigh) return request.locus = kLocusHighScope, EngineError::InvalidHighScope;
            if (high < low) return request.locus = kLocusLowScope, EngineError::ScopeLowAboveHigh;
        } else if (kind & kKeyDateTime) {
            std::int32_t lowDay = 0, highDay = kOpenHighDay;
            double lowTime = 0, highTime = 0;
            if (!request.lowText.empty() &&
                !ParseDateTimeScope(request.lowText, request.dateSettings, lowDay, lowTime, true))
                return request.locus = kLocusLowScope, EngineError::InvalidLowScope;
            if (!request.highText.empty() &&
                !ParseDateTimeScope(request.highText, request.dateSettings, highDay, highTime, false))
                return request.locus = kLocusHighScope, EngineError::InvalidHighScope;
            // Times matter only within the same day: low 5 March 14:00 with high 5 March 09:00 is
            // refused, with high 6 March 09:00 it passes.
            if (highDay < lowDay || (highDay == lowDay && highTime < lowTime))
                return request.locus = kLocusLowScope, EngineError::ScopeLowAboveHigh;
        } else if (kind & kKeyCharacter) {
            if (!request.lowText.empty() && !request.highText.empty()) {
                const std::size_t n = request.highText.size();
                std::string low = request.lowText;
                // The comparison runs over the length of the high text, so a shorter low is filled
                // up with blanks. A longer low is judged by its start: "Smith" against a high of
                // "Sm" is equal over two characters and passes.
                low.resize(std::max(low.size(), n), ' ');
                if (textCompareLen(low.c_str(), request.highText.c_str(), n, false, compare.indexCaseCombined != 0) > 0)
                    return request.locus = kLocusLowScope, EngineError::ScopeLowAboveHigh;
            }
        } else {
            DayNumber low = request.lowText.empty() ? 0 : parseDate(request.lowText, request.dateSettings);
            DayNumber high =
                request.highText.empty() ? kOpenHighDay : parseDate(request.highText, request.dateSettings);
            // A bound must be one definite day; a date pattern has no place in the order and is
            // refused at either end.
            if (low == kInvalidDate || isDatePattern(low))
                return request.locus = kLocusLowScope, EngineError::InvalidLowScope;
            if (high == kInvalidDate || isDatePattern(high))
                return request.locus = kLocusHighScope, EngineError::InvalidHighScope;
            if (high < low) return request.locus = kLocusLowScope, EngineError::ScopeLowAboveHigh;
        }
    }
    const bool samePath = codepage::equalNoCase(request.tablePath, master->path);
    // The record count is known in advance only for the table already open. For another file this
    // check waits until the replacement below has opened it.
    if (request.indexPath.empty() && samePath) {
        masterChange.recordCount = master->recordCount;
        engine.masterRecordCount = master->recordCount;  // named by the refusal's text
        int locus = kLocusNone;
        const EngineError rc = checkRecordScope(request, master->recordCount, locus);
        if (rc != EngineError::Ok) return request.locus = locus, rc;
    }

    // Nothing needs replacing. tableReplaced stays false, so a later cancel leaves the table and
    // its index alone.
    if (samePath && codepage::equalNoCase(request.alias, master->alias)) {
        masterChange.checked = true;
        return EngineError::Ok;
    }

    // Another table or alias: replaced tentatively. Closing the old table
    // closes its index and scope: what a cancel needs to open them again.
    KeepMasterIndex();
    ClearFieldMarks();
    EngineError rc = BeginTableEdit();
    if (rc != EngineError::Ok) {
        // The table has not been replaced yet, so putting the links back is enough and the full
        // cancel is not needed.
        RestoreSlotLinks();
        return rc;
    }
    rc = ReplaceTable(0, request.tablePath, request.alias);
    if (rc == EngineError::Ok && request.indexPath.empty()) {
        masterChange.recordCount = master->recordCount;
        engine.masterRecordCount = master->recordCount;  // named by the refusal's text
        int locus = kLocusNone;
        rc = checkRecordScope(request, master->recordCount, locus);
        request.locus = locus;
    } else if (rc != EngineError::Ok) {
        request.locus = kLocusTable;
    }
    // Called with false while the change is tentative; apply and cancel call it with true once it
    // is settled which table stays.
    if (rc == EngineError::Ok) rc = MatchFieldsToNewTable(false);
    if (rc != EngineError::Ok) {
        const int locus = request.locus;
        // Set before the cancel, which undoes the replacement only when it finds this flag.
        masterChange.tableReplaced = true;
        CancelMasterTableChange();
        request.locus = locus;
        return rc;
    }
    request.locus = CountMarkedFields() != 0 ? kLocusTable : kLocusNone;
    masterChange.tableReplaced = true;
    masterChange.checked = true;
    return EngineError::Ok;
}

void CKzComposite::KeepMasterIndex() {
    auto& kept = masterChange.keptIndex;
    // Cleared first, so that without a master slot saved is false and ReopenKeptMasterIndex does
    // nothing.
    kept = {};
    const TableSlot* master = Slot(0);
    if (!master) return;
    kept.saved = true;
    kept.indexPath = master->indexPath;
    kept.tagName = master->tagName;
    kept.keyLength = master->keyLength;
    kept.fileFlags = master->fileFlags;
    kept.scopeType = scope.type;
    kept.lowKey = scope.lowKey;
    kept.highKey = scope.highKey;
    kept.lowRecord = scope.lowRecord;
    kept.highRecord = scope.highRecord;
    kept.lowField = scopeLowField;
    kept.highField = scopeHighField;
}

void CKzComposite::ReopenKeptMasterIndex() {
    const auto& kept = masterChange.keptIndex;
    TableSlot* master = Slot(0);
    if (!kept.saved || !master) return;
    // The kept key length and file flags describe this index, so they go back only if it opens
    // again.
    if (!kept.indexPath.empty() && OpenScopeIndex(kept.indexPath, kept.tagName) == EngineError::Ok) {
        master->keyLength = kept.keyLength;
        master->fileFlags = kept.fileFlags;
        // The index layer is given date-time keys as 'D'; the letter 'A' is kept in scope.type
        // alone.
        source().setIndexKeyType(0, kept.scopeType == 'A' ? 'D' : kept.scopeType);
    }
    master->tagName = kept.tagName;
    // Looks at the slot, not at the kept copy: if no index is open there, the type is 0 and the
    // scope goes by record number.
    scope.type = master->indexPath.empty() ? 0 : kept.scopeType;
    scope.lowKey = kept.lowKey;
    scope.highKey = kept.highKey;
    scope.lowRecord = kept.lowRecord;
    scope.highRecord = kept.highRecord;
    scopeLowField = kept.lowField;
    scopeHighField = kept.highField;
}

// Clears the marks in every case, but restores only after a replacement. The old table comes back
// first, then its fields, its index and its links; the evaluation order is rebuilt last, from the
// restored state.
void CKzComposite::CancelMasterTableChange() {
    ClearFieldMarks();
    if (masterChange.tableReplaced) {
        CancelTableReplacement();
        MatchFieldsToNewTable(true);
        SortObjectsByPosition(false);
        ReopenKeptMasterIndex();
        RestoreSlotLinks();
        if (FieldEntry* circular = BuildEvaluationOrder()) ShowEvaluationOrderError(*circular);
    }
    masterChange.keptIndex = {};
    masterChange.tableReplaced = false;
    masterChange.checked = false;
}

// Needs a preceding accepted check. The answer tells whether settings changed, so false can mean
// either that nothing was applied or that the applied request changed nothing.
bool CKzComposite::ApplyMasterTableChange(MasterTableRequest& request) {
    TableSlot* master = Slot(0);
    if (!master || !masterChange.checked) return false;
    stripLeading(request.lowText);
    stripLeading(request.highText);
    master->alias = request.alias;
    ClearFieldMarks();
    if (masterChange.tableReplaced) MatchFieldsToNewTable(true);
    // From here on the new table is final: with the flag down, a later cancel no longer brings the
    // old one back.
    masterChange.tableReplaced = false;
    masterChange.checked = false;
    master->tandem = 0;

    // What the check learned of the index is used again, without a second examination. With no
    // index named, these are the defaults the check had set.
    const IndexFacts facts = masterChange.index;
    ResetScope();
    if (!request.indexPath.empty()) {
        if (OpenScopeIndex(request.indexPath, request.tag) == EngineError::Ok) {
            scope.type = scopeLetterOf(request.keyType);
            // These numeric keys are doubles, so the length becomes 8. It is set ahead of
            // AllocScopeValues, which prepares the bounds.
            if (scope.type == 'N' && facts.foxKeys) master->keyLength = 8;
        } else {
            CloseScopeIndex();
        }
    }
    AllocScopeValues();
    if (request.startParameter) scopeLowField = GetFieldIndex(request.startParameter);
    if (request.endParameter) scopeHighField = GetFieldIndex(request.endParameter);

    // The low side comes first, then the high one; the flag also picks the text, the bound and the
    // default for an open end.
    for (const bool high : {false, true}) {
        const std::string& text = high ? request.highText : request.lowText;
        // The text is stored as well as the key made from it: the dialog shows it again, and the
        // next check compares against it.
        expressions().setStoredScopeText(*this, high ? 1 : 0, text);
        std::vector<std::uint8_t>& bound = high ? scope.highKey : scope.lowKey;
        bool bad = false;
        switch (scope.type) {
        case 'C':
            // One byte of the key length is left for the terminator: length 11 takes 10
            // characters. The max keeps a length of 0 from turning into a huge count.
            if (!text.empty()) setText(bound, std::string_view(text).substr(0, std::max(master->keyLength - 1, 0)));
            break;
        case 'N':
            // An empty text leaves the bound as AllocScopeValues prepared it.
            if (text.empty()) break;
            if (ScopeHasTextKeys()) {
                std::string t = text.substr(0, 39);
                // The result is not looked at, since the check has already refused numbers that do
                // not fit the key.
                NormalizeNumericScopeValue(t, facts.keyLength, facts.decimals);
                setText(bound, t);
            } else {
                setDouble(bound, ParseNumericScope(text, bad, high));
            }
            break;
        case 'A': {
            if (text.empty()) break;
            // Should the text not parse, the blank date remains and SetDateTimeScopeKey stores the
            // open default for this side.
            std::int32_t day = kBlankDate;
            double time = 0;
            ParseDateTimeScope(text, request.dateSettings, day, time, !high);
            SetDateTimeScopeKey(high, day, time);
            break;
        }
        case 'D':
            if (!text.empty()) SetDateScopeKey(high, parseDate(text, request.dateSettings));
            break;
        // No key type means record order. The empty texts get the same limits as in
        // checkRecordScope, 1 and INT_MAX.
        default:
            if (high)
                scope.highRecord = text.empty() ? INT_MAX : ParseRecordNumberScope(text, bad);
            else
                scope.lowRecord = text.empty() ? 1 : ParseRecordNumberScope(text, bad);
            break;
        }
    }

    ComputeTableLevels();
    BuildRelationTree();
    // A circular dependency is shown to the user but does not undo the change; the apply runs on
    // to its end.
    if (FieldEntry* circular = BuildEvaluationOrder()) ShowEvaluationOrderError(*circular);
    UpdatePartialMatchFlags();
    // Another index or scope selects other records for the totals.
    engine.preTotalsChanged = 1;
    // The data dictionary hears of a changed master table or index.
    if (masterChange.changed) host->updateDataDictionary(0, request.keyExpression);
    return masterChange.changed;
}

}  // namespace kz
