#pragma once
// String-table ids of the pivot export library's texts.
#include <initializer_list>
#include <string>

#include "platform/strings/message_text.h"

namespace kz::xtab {

enum XtabStringId : unsigned {
    kXtabAlreadyInList = 12000,   // "Field already in Export List"
    kXtabPivotCaption = 12001,    // "PivotTable Export"
    kXtabSpecification = 12004,   // " Specification"
    kXtabFirstValueType = 12005,  // "Count" .. "Variance" (12011)
    kXtabFieldRefused = 12012,    // "Error setting [%s.%s] for export. Export canceled."
    kXtabDetail = 12013,
    kXtabSummary = 12014,
    kXtabFirstValueCode = 12015,  // "Co" .. "Va" (12021)
    kXtabToPrinter = 12022,       // " P "
    kXtabToFile = 12023,          // " N "
    kXtabToDisplay = 12024,       // " I "
    kXtabProgram = 12027,         // the pivot program
    kXtabRestoreFirst = 12029,    // "Error Setting Field [%s.%s]. Not found in field list. Removing from "
    kXtabRestoreRows = 12030,
    kXtabRestoreColumns = 12031,
    kXtabRestoreValues = 12032,
    kXtabRestoreLast = 12033,     // "List Box."
    kXtabLibraryCaption = 12034,  // caption of the restore message
    kXtabDataFilePrefix = 12035,  // "KZEXP"
    kXtabTooManyFields = 12038,   // "The export specification holds no more fields"
};

inline std::string xtabText(unsigned id, std::initializer_list<MessageArg> args = {}) { return messageText(id, args); }

}  // namespace kz::xtab
