/*
 * Plain constants handed to stringTableString; the values are written out and run out of order
 * because each must match its text's key in the table, so none can be renumbered alone.
 */
#pragma once
// String-table ids of the parameter dialogs (resources/strings/params.txt).

namespace kz::params {

enum ParamStrings : unsigned {
    kStrTrue = 157,
    kStrFalse = 158,
    kStrDateRequired = 2601,
    kStrTimeRequired = 2602,
    kStrDateTimeRequired = 2603,
    kStrNumericRequired = 2604,
    kStrInvalidConstant = 2605,
    kStrParameterFailsValidation = 2606,
    kStrDayFirstDateRequired = 2650,
    kStrEditParameter = 2600,
    kStrNewParameter = 2607,
    kStrValidationNotLogical = 2608,
    kStrCopyOfParameter = 2651,
    kStrDefaultValueHint = 8002,
};

}  // namespace kz::params
