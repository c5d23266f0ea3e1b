#pragma once
// Compile and definition error codes and the one table through which their
// messages are shown. Codes 0 to 21 come from the compiler, the others from
// the field definition checks; a code without a text of its own shows the
// text of code 0.
#include <string>
#include <string_view>

#include "services/edition.h"

namespace kz {

// Codes of compile and definition errors (their numbers are the system's).
enum DefinitionError : int {
    kDefOk = 0,
    kErrSyntax = 1,
    kErrTooManyArguments = 2,
    kErrInvalidArgument = 4,
    kErrRequiredArgument = 5,
    kErrInvalidOperation = 6,
    kErrCodeOverflow = 9,
    kErrStackOverflow = 10,
    kErrUnbalancedParens = 11,
    kErrUnrecognizedName = 12,
    kErrUnterminatedString = 13,
    kErrAmbiguousField = 15,
    kErrArgumentCount = 17,
    kErrFieldNameArgument = 18,
    kErrNoDataDirectory = 19,
    kErrTooManyIifs = 20,
    kErrInvalidUdf = 21,
    kErrRunningTotalQuery = 22,
    kErrPreprocessedQuery = 23,
    kErrNoMemory = 24,
    kErrTextOverflow = 25,
    kErrTypeUsedInQuery = 26,
    kErrPageTotalLine = 27,
    kErrTotalsSort = 28,
    kErrSortRunningTotal = 29,
    kErrSkipTotalLink = 30,
    kErrSortPageNumber = 31,
    kErrLinkPageNumber = 32,
    kErrQueryPageNumber = 33,
    kErrLinkRecordNumber = 34,
    kErrQueryRecordNumber = 35,
    kErrSortRecordNumber = 36,
    kErrSortMemo = 37,
    kErrLinkMemo = 38,
    kErrSortPrevious = 39,
    kErrSortSelfReference = 40,
    kErrTypeLinking = 41,
    kErrTypeTotaled = 42,
    kErrCircular = 43,
    kErrInvalidFieldName = 44,
    kErrFieldNameUsed = 45,
    kErrNameInUse = 46,
    kErrNoOpenParen = 47,
    kErrInvalidArgName = 48,
    kErrNoCloseParen = 49,
    kErrInvalidFunctionName = 50,
    kErrArgNameInUse = 51,
    kErrMissingArgument = 52,
    kErrNameNotUnique = 53,
    kErrUdfInLinkField = 54,
    kErrInvalidDate = 55,
    kErrIllegalQuery = 56,
    kErrQueryInUdf = 57,
    kErrQueryIndirect = 58,
    kErrQueryInUsedFunction = 59,
    kErrQueryInQuery = 60,
    kErrRunningTotalChange = 61,
    kErrFieldGone = 62,
    // The SQL edition's own codes (without a text in the Xbase edition).
    kErrSqlJoinUntranslatable = 63,
    kErrSqlExpUserSql = 64,
    kErrSqlExpInUdf = 67,
    kErrConditionOnTotal = 65,
    kErrConditionMemo = 66,
    kErrDefaultNotConstant = 68,
};

// Codes run from 0 to 68.
constexpr int kDefinitionErrorCount = 69;

// The string-table id of a code's message (the id of code 0 for a code
// outside 0 to 68 or one without a text of its own).
unsigned definitionErrorTextId(int code);

// The message of a code, without its "%s" filled.
std::string definitionErrorText(int code);

// The message of a code with the name in error put into its "%s".
std::string definitionErrorMessage(int code, std::string_view nameInError);

// The same in an edition's own table: the SQL edition has texts for 63, 64
// and 67 and its own text for 62.
unsigned definitionErrorTextId(int code, Edition edition);
std::string definitionErrorText(int code, Edition edition);
std::string definitionErrorMessage(int code, std::string_view nameInError, Edition edition);

}  // namespace kz
