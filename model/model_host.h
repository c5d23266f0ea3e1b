#pragma once
// What the record model needs of its document: the measures of fields, the
// message boxes, the report's other objects and charts, the run's pass
// files. The document implements it; the base class answers as a model
// without a document does (noModelHost()).
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/report_order.h"

namespace kz {

struct FieldEntry;
struct ObjectHead;

// What the dependants dialog shows (built by CKzComposite::ListFieldDependents).
struct DependentsList {
    std::string heading;
    std::vector<std::string> lines;        // sorted by name
    std::vector<std::string> chartTitles;  // charts that need corrections
};

class ModelHost {
public:
    virtual ~ModelHost() = default;

    // Gives a character field of `chars` characters its display width in
    // the report's measure (in the report unit when reportUnit). Default:
    // the characters, at most 254.
    virtual void setCharFieldWidth(FieldEntry& entry, int chars, bool reportUnit);
    // The master table (slot 0) was opened from this path.
    virtual void setMasterTablePath(const std::string& /*path*/) {}
    // The master table the report names (empty: none); whether the program
    // opens data quietly (/X); the report dictionary read again, and
    // brought up to date with an opened table.
    virtual std::string masterTablePath() const { return {}; }
    virtual bool quietDataOpen() const { return false; }
    virtual void reloadReportDictionary() {}
    // A table was opened or its relation or index changed: the data
    // dictionary hears of it, with the key expression the data dialog
    // showed for its index (empty: none).
    virtual void updateDataDictionary(int /*slot*/, const std::string& /*keyExpression*/) {}
    // A calculated field was defined or changed: the data dictionary hears of it.
    virtual void updateDataDictionaryCalc(const FieldEntry& /*calc*/) {}

    // The main frame's error box (text in Windows-1252); answers the box's
    // result. Default: the message box with the error type.
    virtual int errorBox(std::string_view text);
    // The fatal error box ("Fatal error..." and the number). Default: the
    // message box with the error type.
    virtual void fatalErrorBox(int number, int number2);
    // A field's current value as output text (the context of a run error).
    virtual std::string formatFieldValue(const FieldEntry& /*entry*/) { return {}; }

    // The report's other objects in enumeration order for the layout order
    // (layout objects, pictures, charts, lines and boxes, embedded items).
    virtual void layoutObjects(std::vector<ObjectHead*>& /*objects*/) {}
    // Whether a chart (objectFlags 0x400) is anchored to its bottom.
    virtual bool chartAnchoredBottom(const ObjectHead& /*chart*/) { return false; }
    // Width in pixels of 254 character columns (the row stride of the
    // layout order's position keys).
    virtual std::int32_t rowStride() const { return 254 * 8; }

    // Sets the used mark (fieldFlags 0x8000) of every field the report's
    // objects, groups, sorts and query use (withSecondPass: also through
    // the calculations that use them).
    virtual void markUsedFields(bool /*withSecondPass*/) {}
    // Puts alignment 0 left, 1 centre, 2 right into a field's format word.
    virtual void setObjectAlignment(int /*fieldIndex*/, int /*alignment*/) {}
    // The dependants dialog (template DDELCON).
    virtual void showDependents(const DependentsList& /*list*/) {}
    // Lets every chart of the document check itself (CKzChart::Validate).
    virtual void validateCharts() {}
    // Titles of the charts that use any of the given field indexes.
    virtual std::vector<std::string> chartsUsingFields(const std::vector<int>& /*fieldIndexes*/) { return {}; }
    // Whether a chart of the document shows the field (as value, label or
    // sort key), whether or not the charts were checked since.
    virtual bool fieldFeedsChart(int /*fieldIndex*/) { return false; }
    // A field that feeds charts has a new value (CKzChart::AddRecordData
    // over every chart of the document).
    virtual void addChartRecordData(int /*fieldIndex*/) {}

    // Dates and times as the report writes them (the short date picture,
    // the time settings) and its decimal separator. Defaults: MM/DD/YYYY,
    // hh:mm:ss and a point.
    virtual std::string formatShortDate(std::int32_t day) const;
    virtual std::string formatTimeOfDay(int hour, int minute, int second) const;
    virtual char decimalSeparator() const { return '.'; }

    // The report's group and sort order, and clearing the break bit of
    // every defined group.
    virtual ReportOrder reportOrder() const { return {}; }
    virtual void clearGroupBreaks() {}

    // Saves (save) or restores the positions of the pass files the record
    // delivery keeps (components, totals, totals index); answers whether
    // the components file is open (then the run position needs no record
    // cache file).
    virtual bool passFilePositions(bool /*save*/) { return false; }
};

// The shared host of a model without a document.
ModelHost& noModelHost();

}  // namespace kz
