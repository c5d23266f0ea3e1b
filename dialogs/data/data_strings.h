/*
 * Names the string-table entries that the data dialogs look up by number, for instance through
 * stringTableString and messageText.
 */
#pragma once
// String-table ids of the Database menu's dialogs.
namespace kz::data {

// The values are keys into the string table, so renumbering one makes a dialog say another text.
// They have gaps: an entry added without its own value would silently take its predecessor's plus
// one.
enum DataStrings : unsigned {
    kStrRecordNumberOrder = 54,
    kStrMasterTableTitle = 67,
    kStrMasterIndexTitle = 100,
    kStrRelatedTableTitle = 148,
    kStrNewRelation = 178,
    kStrEditRelation = 179,
    kStrRelatedIndexTitle = 180,
    kStrDeleteRelation = 182,
    kStrRelationChanged = 183,
    kStrRelationRemoved = 184,
    kStrDeleteRelationQuestion = 191,
    kStrScopeCharacter = 196,
    kStrScopeDate = 197,
    // Takes the date picture as its argument, as kStrScopeDateTime does.
    kStrScopeNumeric = 198,
    kStrBeginningOfTable = 201,
    kStrEndOfTable = 202,
    // Appended to a scope hint, as is the descending one.
    kStrScopeAscending = 203,
    kStrScopeDescending = 204,
    kStrTableFilter = 206,
    kStrIndexFilter = 207,
    kStrSelectAField = 631,
    kStrNoMasterTable = 677,
    kStrInvalidPartialLength = 703,
    kStrInvalidRelatedPath = 704,
    kStrInvalidIndexPath = 705,
    kStrInvalidMasterPath = 706,
    kStrSelectRelatedTable = 708,
    kStrIndexRequired = 709,
    kStrPartialOnNumeric = 740,
    kStrScopeDateTime = 818,
    kStrDefaultIndexExtension = 1151,
    kStrSelectADbf = 1182,
    kStrSelectDbcTable = 1183,
    kStrRelatedTableFilter = 1192,
    kStrFieldGone = 2550,
    kStrBuildUserIndex = 2612,
};

// Said when a Parameter button is chosen and no parameter fits.
inline constexpr const char* kNoParameterFields = "No Parameter fields available";

}  // namespace kz::data
