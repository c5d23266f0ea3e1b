#pragma once
// One entry of the report's field list: a data field of an open table, a
// calculation, a total, a parameter, a text-file block or a duplicate of
// another entry. Every part of the system names a field by its index in the
// field list (CKzComposite::GetFieldEntry).
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "model/shared_text.h"

namespace kz {

struct TableSlot;
struct FieldSaveArea;  // the values kept while the run looks ahead (run_position.cpp)

// Head shared by every report object (field entries, layout objects,
// pictures, charts, lines and boxes, embedded items), so that the layout
// order can thread them all into one list.
struct ObjectHead {
    std::uint32_t objectFlags = 0;  // 128 for field entries; 0x24 keeps out of the order
    std::int32_t measuredWidth = 0;
    std::int32_t keyLift = 0;
    struct Rect {
        std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    } rect;
    ObjectHead* orderNext = nullptr;
    ObjectHead* orderPrev = nullptr;
};

// fieldFlags bits.
enum FieldFlags : std::uint32_t {
    kFfPrevDepend = 0x1,
    kFfDuplicate = 0x2,
    kFfNumeric = 0x4,
    kFfCalculation = 0x8,
    kFfWorkMark = 0x10,
    kFfMarked = 0x20,
    kFfTotalDerived = 0x40,
    kFfUserDefined = 0x80,
    kFfLogical = 0x100,
    kFfDate = 0x200,
    kFfRecordNumberDepend = 0x400,
    kFfPageDepend = 0x800,
    kFfLinkField = 0x1000,
    kFfMemo = 0x2000,
    kFfKeepPrevious = 0x4000,
    kFfUsed = 0x8000,
    kFfDateTime = 0x10000,
    kFfTime = 0x20000,
    kFfTypeMask = 0x32304,
    kFfInheritedMask = 0xC41,
};

// kindFlags bits.
enum KindFlags : std::uint8_t {
    kKfTextBlock = 0x1,
    kKfTotal = 0x2,
    kKfPreTotal = 0x10,
    kKfBorrowsMemo = 0x20,
    kKfSelfRef = 0x40,
    kKfLookup = 0x80,
};

// valueState bits (the same bits as the expression value cell's state).
enum ValueState : std::uint8_t {
    kVsBlank = 0x01,
    kVsPrevBlank = 0x10,
};

// tableSlot class values of entries that belong to no table.
enum TableClass : std::uint8_t {
    kClassNoTable = 240,
    kClassTextFile = 252,
    kClassAfterTables = 254,
    kClassReport = 255,
};

struct FieldEntry : ObjectHead {
    FieldEntry* next = nullptr;      // next entry of the field list
    FieldEntry* evalNext = nullptr;  // next entry of the evaluation chain
    std::uint32_t fieldFlags = 0;
    std::uint32_t useFlags = 0;
    std::uint32_t optionFlags = 0;
    std::uint8_t kindFlags = 0;
    std::uint8_t resultSizeLow = 0;
    std::string name;               // at most 32 characters, Windows-1252
    std::uint8_t* value = nullptr;  // value buffer (memo: text behind its header)
    SharedText description;         // empty when none
    std::int32_t promptOrder = 0;
    // Set on the fields a table open or a relation read made, until the
    // document has given them their layout defaults.
    bool newFieldMark = false;

    // Report dictionary settings.
    std::uint8_t dictExtended = 0;
    std::int32_t securityLevel = 0;
    std::int32_t dictDisplayWidth = 0;
    std::uint32_t dictPicture = 0;
    std::uint8_t dictDecimals = 0;
    char dictAlignment = 0;

    FieldSaveArea* saveArea = nullptr;  // null when none
    std::uint8_t tableSlot = 0;         // 0..99, or a TableClass value
    std::int32_t sourceIndex = -1;
    std::int32_t auxWord = 0;
    std::uint8_t linkCount = 0;        // relations that use this entry as their link field
    std::uint8_t* previous = nullptr;  // previous-value buffer, null when none

    // Kind area: a calculation.
    std::string exprText;
    std::vector<std::uint8_t> code;  // compiled code; empty until compiled
    std::uint8_t resultSizeHigh = 0;
    // Kind area: a total.
    std::uint8_t totalKind = 0;
    std::uint8_t totalLevel = 0;
    std::uint8_t evalLevel = 0;
    std::int32_t runningCount = 0;
    double runningSum = 0.0;
    double runningSum2 = 0.0;
    std::string totalCondText;
    std::vector<std::uint8_t> totalCondCode;
    // Kind area: a text-file block.
    std::int32_t blockStart = 0;
    std::int32_t blockEnd = 0;
    // Kind area: a data field (from the table's field descriptor).
    char typeLetter = 0;            // 'C', 'N', 'F', 'B', 'Y', 'I', '+', 'O', 'D', 'T', 'L', 'M', 'V', 'Q', 'W'...
    std::int32_t width = 0;         // stored width in bytes
    std::int32_t recordOffset = 0;  // offset in the record (first field at 1)
    std::uint8_t storedDecimals = 0;
    std::int32_t nullBit = 0;       // 1-based bit in the null-flag field, 0 none
    std::int32_t varLengthBit = 0;  // 'V'/'Q': 1-based bit telling a shorter length, 0 none

    std::int32_t displayWidth = 0;
    // A character or memo field's width in the report's unit (hundredths of
    // an inch with useFlags 0x01, of a centimetre with 0x04); 0 when its
    // width counts characters.
    std::int32_t measuredWidth = 0;
    std::uint8_t decimals = 0;
    std::uint32_t picture = 0;
    std::uint32_t format2 = 0;
    std::uint8_t valueState = 0;
    std::uint8_t previousState = 0;
    // Position in the model's field list, kept by the list itself (-1 for an
    // entry that is in no list); GetFieldIndex checks it before trusting it.
    std::int32_t listIndex = -1;

    // Layout part used by the memo reader as the style defaults.
    std::uint8_t styleByte = 0;
    std::int32_t fontNumber = 0;
    std::int32_t pointSize = 0;
    // Bytes of the output format the data engine does not interpret; copied
    // with the entry.
    std::vector<std::uint8_t> layoutBytes;

    // Buffers owned by this entry (value/previous may point into them, or,
    // for a duplicate, into its source's).
    std::unique_ptr<std::uint8_t[]> valueStore;
    std::unique_ptr<std::uint8_t[]> previousStore;

    std::uint32_t valueType() const { return fieldFlags & kFfTypeMask; }
    bool isDuplicate() const { return (fieldFlags & kFfDuplicate) != 0; }
    bool isUserDefined() const { return (fieldFlags & kFfUserDefined) != 0; }
    bool isMemo() const { return (fieldFlags & kFfMemo) != 0; }
    bool isTotal() const { return (kindFlags & kKfTotal) != 0; }

    // Typed views of the current value (the buffer must exist). Inline:
    // a pass reads every value of every record through them.
    double numberValue() const {
        double d;
        std::memcpy(&d, value, sizeof d);
        return d;
    }
    std::int32_t dayValue() const {  // date, date-time, time
        std::int32_t d;
        std::memcpy(&d, value, sizeof d);
        return d;
    }
    double timeValue() const {  // microseconds since midnight
        double t;
        std::memcpy(&t, value + 4, sizeof t);
        return t;
    }
    bool logicalValue() const { return value[0] != 0; }
    const char* textValue() const { return reinterpret_cast<const char*>(value); }
};

}  // namespace kz
