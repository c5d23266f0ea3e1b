/*
 * Gives names to the string table entries the format dialogs show as captions, prompts and error
 * texts, so that a call passes a name instead of a bare number.
 */
#pragma once
// String-table ids of the property sheet and the parameter picture dialogs
// (resources/strings/formats.txt).

namespace kz::formats {

// Each value must equal its entry's key in the table, so none may be renumbered here alone.
enum FormatStrings : unsigned {
    kStrJustified = 44,
    kStrGeneral = 55,
    kStrScientific = 56,
    kStrCurrency = 57,
    kStrComma = 58,
    kStrPercent = 59,
    kStrFixed = 60,
    kStrRegionalLongDate = 89,
    kStrRegionalShortDate = 90,
    kStrInches = 150,
    kStrCentimeters = 151,
    kStrTextFieldName = 817,
    kStrAlignmentCaption = 826,
    kStrCenter = 827,
    kStrRight = 828,
    kStrWidthPromptInches = 829,
    kStrWidthPromptCentimeters = 830,
    kStrInvalidWidth = 625,
    kStrMaxDecimals = 623,
    kStrInvalidDigits = 637,
    kStrRegionalSetting = 2159,
    kStrPropertiesCaption = 7050,
    kStrMultipleFields = 10001,
};

}  // namespace kz::formats
