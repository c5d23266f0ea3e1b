#pragma once
// What the built-in functions ask of the rest of the system beyond the
// field list: memo text, look-ups, table state, report and library names,
// the query description, date and time texts in the report's settings. The
// document (or a test) derives from EvalServices; every member has the
// harmless answer a record model without tables or report gives.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/engine_errors.h"
#include "services/date_text.h"
#include "services/intl_settings.h"

namespace kz {
struct FieldEntry;
struct TableSlot;
}  // namespace kz

namespace kz::expr {

// A look-up request of CLOOKUP, DLOOKUP, DTLOOKUP, LLOOKUP and NLOOKUP.
struct LookupRequest {
    std::string_view returnField;
    std::string_view tableFile;  // ".DBF" already added when it had no extension
    std::string_view indexFile;  // default index extension already added
    std::string_view tag;        // upper-cased; empty when none
    int keyKind = 0;             // 0 character, 4 numeric, 512 date
    std::string_view textKey;    // keyKind 0: at most 250 characters
    double numberKey = 0;        // keyKind 4 and 512
    // NLOOKUP: a return field stored as text is delivered as the number
    // it reads as (leading blanks skipped, the longest numeric prefix).
    bool wantNumber = false;
};

// What a viewer run does with the report's query.
enum class QueryOverride {
    None,      // the report's own query stands
    Replaced,  // the viewer gave a query of its own
    Removed,   // the viewer runs without a query
};

class EvalServices {
public:
    virtual ~EvalServices() = default;

    // ---- memo values
    // Copies up to max bytes of a memo field's text starting at offset into
    // buf; answers the count (0 at the end) or -1 on a read error.
    virtual long readMemo(FieldEntry& /*memo*/, bool /*previous*/, std::size_t /*offset*/, char* /*buf*/,
                          std::size_t /*max*/) {
        return 0;
    }
    // Whether the memo's text matches the pattern (a leading and/or trailing
    // wildcard allowed).
    virtual bool matchMemo(const char* /*pattern*/, FieldEntry& /*memo*/) { return false; }
    // Copies a memo value's header into the destination (memo result).
    virtual void copyMemoHeader(const FieldEntry& /*memo*/, bool /*previous*/, std::uint8_t* /*dest*/) {}
    // The record model's temporary memo entry, reset to an empty memo;
    // nullptr when there is none.
    virtual FieldEntry* emptyMemoEntry() { return nullptr; }
    virtual void resetMemoValues() {}
    virtual void showEngineError(EngineError /*code*/) {}

    // ---- tables
    virtual TableSlot* tableSlot(std::uint32_t /*number*/) { return nullptr; }
    virtual std::int32_t recordNumber(const TableSlot& slot);
    virtual std::int32_t recordCount(const TableSlot& slot);
    virtual bool isDeleted(const TableSlot& slot);
    virtual bool isScanning(const TableSlot& slot);
    // The table's file name (the master table for nullptr), or the database
    // container's name for it. Answers the length written.
    virtual std::size_t tableName(const TableSlot* /*slot*/, char* /*buf*/, std::size_t /*cap*/) { return 0; }
    // Day number of the last write of the table's file; kBlankDate when the
    // table has no file name; false when the file does not exist.
    virtual bool lastUpdate(const TableSlot* /*slot*/, std::int32_t& day);
    // Scope value of the master table as text (which: 0 low, 1 high).
    virtual std::size_t scopeText(int /*which*/, char* /*buf*/, std::size_t /*cap*/) { return 0; }
    // Looks a value up in another table by key; true when found: the return
    // field's stored bytes are in out (a date as its eight-digit text, a
    // date-time as Julian day and milliseconds).
    virtual bool lookupValue(const LookupRequest& /*request*/, std::uint8_t* /*out*/, std::size_t /*cap*/) {
        return false;
    }
    // The document's default index extension (without the dot); empty when
    // none.
    virtual std::string_view defaultIndexExtension() { return {}; }

    // ---- report
    // Description of the report's query into buf; false when the report
    // has no query (or it does not fit).
    virtual bool queryText(char* /*buf*/, std::size_t /*cap*/) { return false; }
    // The viewers' override of the query (a replacing query's description
    // in buf).
    virtual QueryOverride queryOverride(char* /*buf*/, std::size_t /*cap*/) { return QueryOverride::None; }
    // The report's file name: full path with full, else the name as shown;
    // empty when untitled.
    virtual std::size_t reportName(bool /*full*/, char* /*buf*/, std::size_t /*cap*/) { return 0; }
    virtual std::size_t libraryPath(char* /*buf*/, std::size_t /*cap*/) { return 0; }
    // Folder of the user-function libraries, with its trailing separator.
    virtual std::size_t udfFolder(char* /*buf*/, std::size_t /*cap*/) { return 0; }
    // A run-time parameter value given to a viewer run; false when none.
    virtual bool parameterValue(std::string_view /*name*/, char* /*buf*/, std::size_t /*cap*/,
                                std::size_t& /*length*/) {
        return false;
    }

    // ---- date and time texts in the report's settings
    // The report's copies of the international settings and the parser
    // settings derived from them (the document keeps them current).
    IntlSettings intl;
    DateTimeTextSettings dateTime;
    // The date in the short date picture; blank dates are handled by the
    // caller.
    virtual std::size_t formatDate(std::int32_t day, char* buf, std::size_t cap);
    // The time by the report's time settings (am/pm text after a blank);
    // blank: "**" in place of the numbers.
    virtual std::size_t formatTime(bool blank, double time, char* buf, std::size_t cap);
    // Parses a date text in the report's date order; false when it does not
    // parse.
    virtual bool parseDate(std::string_view text, std::int32_t& day);
    // Parses a date, a time or both: hasDate/hasTime tell what was there;
    // false when unparsable.
    virtual bool parseDateTime(std::string_view text, std::int32_t& day, double& time, bool& hasDate, bool& hasTime);
    // Elapsed-time text "h:mm:ss" (hours without a limit) to whole seconds;
    // false when unparsable.
    virtual bool parseElapsed(std::string_view text, double& seconds);
    // Today's date and the local time (whole seconds).
    virtual void now(std::int32_t& day, double& time);
};

}  // namespace kz::expr
