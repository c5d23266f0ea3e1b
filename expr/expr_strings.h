#pragma once
// String-table ids of the expression language's texts: compile and
// definition error messages and the logical words (resources/strings/
// expr_compile.txt), built-in prototypes, number words and function
// library messages (expr_run.txt), and the few shared texts it shows
// (day and month names, "Untitled", "Insufficient memory").

namespace kz::expr {

enum ExprStringId : unsigned {
    // ---- Compile and definition error messages (see definition_errors.h)
    kStrErrSyntax = 660,
    kStrErrTooManyArguments = 661,
    kStrErrInvalidArgument = 662,
    kStrErrRequiredArgument = 663,
    kStrErrInvalidOperation = 664,
    kStrErrCodeOverflow = 665,
    kStrErrStackOverflow = 666,
    kStrErrUnbalancedParens = 667,
    kStrErrUnrecognizedName = 668,
    kStrErrUnterminatedString = 669,
    kStrErrAmbiguousField = 670,
    kStrErrArgumentCount = 671,
    kStrErrFieldNameArgument = 672,
    kStrErrNoDataDirectory = 609,
    kStrErrTooManyIifs = 673,
    kStrErrInvalidUdf = 699,
    kStrErrRunningTotalQuery = 923,
    kStrErrPreprocessedQuery = 924,
    kStrErrNoMemory = 619,
    kStrErrTextOverflow = 678,
    kStrErrTypeUsedInQuery = 679,
    kStrErrPageTotalLine = 680,
    kStrErrTotalsSort = 681,
    kStrErrSortRunningTotal = 682,
    kStrErrSkipTotalLink = 683,
    kStrErrSortPageNumber = 684,
    kStrErrLinkPageNumber = 685,
    kStrErrQueryPageNumber = 922,
    kStrErrLinkRecordNumber = 687,
    kStrErrQueryRecordNumber = 921,
    kStrErrSortRecordNumber = 689,
    kStrErrSortMemo = 690,
    kStrErrLinkMemo = 691,
    kStrErrSortPrevious = 692,
    kStrErrSortSelfReference = 693,
    kStrErrTypeLinking = 694,
    kStrErrTypeTotaled = 695,
    kStrErrCircular = 696,
    kStrErrInvalidFieldName = 655,
    kStrErrFieldNameUsed = 656,
    kStrErrNameInUse = 711,
    kStrErrNoOpenParen = 712,
    kStrErrInvalidArgName = 713,
    kStrErrNoCloseParen = 714,
    kStrErrInvalidFunctionName = 715,
    kStrErrArgNameInUse = 716,
    kStrErrMissingArgument = 717,
    kStrErrNameNotUnique = 718,
    kStrErrUdfInLinkField = 720,
    kStrErrInvalidDate = 906,
    kStrErrIllegalQuery = 755,
    kStrErrQueryInUdf = 756,
    kStrErrQueryIndirect = 757,
    kStrErrQueryInUsedFunction = 758,
    kStrErrQueryInQuery = 759,
    kStrErrRunningTotalChange = 1426,
    kStrErrFieldGone = 2550,
    kStrErrConditionOnTotal = 779,
    kStrErrConditionMemo = 780,
    kStrErrDefaultNotConstant = 784,
    // The SQL edition's own messages.
    kStrErrSqlFieldGone = 2541,
    kStrErrSqlJoinUntranslatable = 2542,
    kStrErrSqlExpUserSql = 2543,
    kStrErrSqlExpInUdf = 2544,

    // ---- Words of the language
    kStrInvalidDate = 1390,        // a date literal that does not read as a date
    kStrFirstOperatorWord = 2240,  // .AND. .OR. .NOT. .T. .F. (five in a row)
    kStrFirstPlainLogical = 2245,  // TRUE YES ON FALSE NO OFF AND OR NOT (nine in a row)
    kStrTrueText = 2254,           // "True"
    kStrFalseText = 2255,          // "False"

    // ---- Types in function prototypes
    kStrOptionalFirst = 1600,  // "1": the optional marker goes before the type
    kStrOptionalMarker = 1601,
    kStrTypeCharacter = 1602,
    kStrTypeNumber = 1603,
    kStrTypeDate = 1604,
    kStrTypeField = 1605,
    kStrTypeTable = 1606,
    kStrTypeLogical = 1607,
    kStrTypeValue = 1608,
    kStrTypeInterval = 1611,
    kStrTypeDateTime = 1612,

    // ---- Texts the built-in functions produce
    kStrAllRecords = 1239,        // QUERY() of a report without a query
    kStrAllRecordsWhere = 1240,   // followed by the query's description
    kStrNumberWordHyphen = 1241,  // between tens and units ("-")
    kStrNumberWordMinus = 1242,
    kStrNumberWordUnits = 1243,  // + digit 0 to 9: "zero" to "nine"
    kStrNumberWordTeens = 1253,  // + units digit 0 to 9: "ten" to "nineteen"
    kStrNumberWordTens = 1261,   // + tens digit 2 to 9: "twenty" to "ninety"
    kStrNumberWordHundred = 1271,
    kStrNumberWordGroups = 1270,  // + group 2 to 7: "thousand" to "quintillion"
    kStrFirstDayName = 1200,      // + weekday 0 (Sunday) to 6
    kStrMonthNameBase = 1207,     // + month 1 to 12
    kStrUntitledReport = 120,     // REPORTNAME() of a report never saved

    // ---- Function library messages
    kStrUdfLibInvalid = 3550,
    kStrUdfLibNotCurrent = 3551,
    kStrUdfLibOpenError = 3552,  // "%s opening user function library"
    kStrUdfLibCreateError = 3553,
    kStrUdfLibReadError = 3554,
    kStrUdfLibWriteError = 3555,  // "%s writing function '%s'"
    kStrUdfLibDeleteError = 3556,
    kStrUdfLibAccessDenied = 3557,
    kStrUdfLibOtherError = 3558,

    // ---- Export callbacks
    kStrExportCommandFailed = 3559,  // "Error running export command: %s"
};

}  // namespace kz::expr
