#pragma once
// What a report run gives the record model while its records feed the run:
// the document's record hook (a record accepted, a total to accumulate, a
// page-break decision), the report's value formatting for field references
// in memo texts, the report's font table for the memo format codes, the
// output driver's notice of an applied format code, and the level from
// which pre-processed totals are read again at a break. The run installs
// its own (the document's); until then the record model runs with the
// do-nothing instance (noRunHooks()).
#include <cstdint>
#include <string>
#include <string_view>

#include "model/engine_errors.h"

namespace kz {

struct FieldEntry;

// Kinds of calls of the record hook.
enum class RecordHookKind : int {
    TotalHolds = 0,      // a total whose condition holds: the record is added to it
    RecordAccepted = 1,  // a composite record was accepted
    PageBreakCheck = 2,  // the report pass decides whether a page break is due
};

class RunHooks {
public:
    virtual ~RunHooks() = default;

    // The document's record hook (CKzDoc::OnRecordRead): total is the total
    // entry for TotalHolds, null otherwise. Answers Ok or an engine code,
    // which the scan returns.
    virtual EngineError onRecordRead(FieldEntry* /*total*/, RecordHookKind /*kind*/) { return EngineError::Ok; }

    // The report's formatting of a field's value (CKzDoc::FormatFieldValue)
    // for a field named in a memo text: value is the entry's current or
    // previous value buffer, width the characters to fill (-1 none). The
    // default writes plain text (formatPlainValue).
    virtual std::string formatFieldValue(const FieldEntry& entry, const std::uint8_t* value, int width);

    // The index of a font of the report's font table by face name, -1 when
    // the report has none of that name (CKzDoc::FindFontEntry).
    virtual int findFontEntry(std::string_view /*faceName*/) { return -1; }

    // The output driver's notice (its entry with ordinal 1, when it has one)
    // that the styled memo reader applied a format code: the new font
    // number and the code's letter bits (kFormatBold ...). Nothing is
    // expected back.
    virtual void formatCodeApplied(int /*fontNumber*/, unsigned /*letterBits*/) {}

    // The totals level from which pre-processed totals are read again at
    // the current break (CKzComposite::GetTotalsReloadLevel of the totals
    // preparation); -1 reads none.
    virtual int totalsReloadLevel() { return -1; }

    // Whether the run keeps its totals per group on request, so that the
    // totals pass may add each record into its group's totals in one scan
    // of the tables instead of reading the records in group order.
    virtual bool keepsGroupTotals() const { return false; }
    // Adds the current record into one group's value of a total: group is
    // the number the totals pass gave that group (the run starts a new
    // number's value as the total starts). The group's value and state are
    // left in the total's value buffer. Answers Ok or an engine code.
    virtual EngineError addIntoGroupTotals(FieldEntry& /*total*/, std::uint32_t /*group*/) { return EngineError::Ok; }
};

// The letter bits of a memo format code, as the driver's notice passes them.
enum FormatCodeLetters : unsigned {
    kFormatBold = 0x01,
    kFormatItalic = 0x02,
    kFormatUnderline = 0x04,
    kFormatNormal = 0x08,
    kFormatDefault = 0x10,
    kFormatFont = 0x20,
    kFormatPointSize = 0x40,
    kFormatHardReturns = 0x80,
};

// The run hooks of a model that feeds no run.
RunHooks& noRunHooks();

// A field's value as plain text: numbers with the entry's decimals, dates
// as MM/DD/YYYY, date-times with hh:mm:ss, times hh:mm:ss, logicals T or F,
// texts as they are; blank values empty. Width (when not -1) pads a text on
// the right and a number on the left.
std::string formatPlainValue(const FieldEntry& entry, const std::uint8_t* value, int width);

}  // namespace kz
