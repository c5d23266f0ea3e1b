#pragma once
// String-table ids of the data engine's own texts beyond the engine error
// texts (resources/strings/index.txt): the sort-order file's complaints.

namespace kz {

enum XbaseStringId : unsigned {
    kStrSrtInvalidExpansion = 2260,    // "Invalid 'expansion' on line %d of KZD.SRT"
    kStrSrtInvalidEquivalence = 2261,  // "Invalid 'equivalence' on line %d of KZD.SRT"
    kStrSrtInvalidInequality = 2262,   // "Invalid 'inequality' on line %d of KZD.SRT"
    kStrSrtTooManyExpansions = 2263,
    kStrSrtTooManyEquivalences = 2264,
    kStrSrtTooManyInequalities = 2265,
    kStrSrtInvalidSettingFor = 2266,   // "Invalid setting for %s (%s) in KZD.SRT"
    kStrSrtInvalidSettingLine = 2267,  // "Invalid setting (%s) on line %d of KZD.SRT"
    kStrSrtMultipleSettings = 2268,    // "Multiple %s settings in KZD.SRT"
};

}  // namespace kz
