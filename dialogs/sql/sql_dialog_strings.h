/*
 * Names the numbers under which the SQL designer's dialogs fetch their texts through messageText,
 * so the wording stays in the string table and a value here must match its entry there.
 */
#pragma once
// String-table ids of the SQL designer's dialogs.
namespace kz::sqldlg {

// The entries are not in strict numeric order: 647 follows 708 and 2554 stands among the 3200s, so
// search the whole list before adding an id.
enum SqlDialogStrings : unsigned {
    kStrNone = 48,
    kStrMasterTableCaption = 67,
    kStrRelatedTableCaption = 148,
    kStrDirectoryLabel = 286,
    kStrDataSourceLabel = 287,
    kStrAvailableConnections = 288,
    kStrSelectAField = 631,
    kStrSelectRelatedTable = 708,
    kStrInvalidNumber = 647,
    kStrNumericRequired = 806,
    kStrMasterTableMenu = 1030,
    kStrSqlSelectMenu = 1031,
    kStrNotAvailable = 1119,
    kStrQueryDefinitionError = 1138,
    kStrQueryDataSourceError = 1139,
    kStrQueryDefinitionNotPrivate = 1140,
    kStrEmptyStatement = 1498,
    kStrCloseButton = 3205,
    kStrSelectButton = 3206,
    kStrSystemTables = 3213,
    kStrNoMemoryForStatement = 3234,
    kStrCannotFetchTables = 3237,
    kStrNoSetupLibrary = 3248,
    kStrMultiTable = 3240,
    kStrTooManyJoinPairs = 3241,
    kStrErrorGettingJoin = 3242,
    kStrAllOwners = 3255,
    kStrNoMatchingTypes = 3266,
    kStrToFieldMissing = 2554,
    kStrPublicOwner = 3267,
    kStrDataSourceListError = 3292,
    kStrNoDefaultDataSource = 3294,
};

}  // namespace kz::sqldlg
