/*
 * Fixes the numbers under which the application shell looks up its texts. Each value is written
 * out, so an entry can be moved or added without shifting the others, but a number must agree with
 * the string table. The enum is unscoped, so an id passes as a plain number, as when the catalogue
 * step gives kStrCatalogueListingFailed to messageText with the reason as its argument.
 */
#pragma once
// String-table ids of the application shell's texts (resources/strings/app.txt).

namespace kz {

enum AppStringId : unsigned {
    kStrProductName = 2,
    kStrInches = 13,
    kStrInchLabel = 51,
    kStrCentLabel = 156,
    kStrCentimetres = 2229,
    kStrVersionOf = 320,
    kStrVersionWord = 841,
    kStrBuildWord = 842,
    kStrAboutPrefix = 2628,
    kStrBuildOf = 2644,
    kStrXbaseEdition = 2645,
    kStrGNeedsReport = 618,
    kStrCannotLoadDriver = 624,
    kStrNoMasterTable = 677,
    kStrLibraryEntryNotRead = 1024,  // "%s reading report '%s'"
    kStrMasterTableTitle = 67,
    kStrProductVersion = 838,
    kStrCannotOpenKind = 61004,
    kStrNoViewerRun = 61005,
    kStrNotALibrary = 61008,
    kStrWithoutMasterTable = 61051,
    kStrCatalogueListingFailed = 61052,
    // The status bar's prompts.
    kStrPromptLine = 46,
    kStrPromptNone = 48,
    kStrPromptText = 128,
    kStrPromptBox = 175,
    kStrPromptPicture = 176,
    kStrPromptLibrary = 233,
    kStrPromptCondition = 318,
    kStrPromptTrue = 2245,
    kStrPromptFalse = 2248,
    kStrPromptMissing = 2552,
    kStrPromptPrintWhen = 4211,
    kStrPromptEmbedded = 7001,
    kStrPromptChart = 7044,
};

}  // namespace kz
