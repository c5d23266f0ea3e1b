/*
 * Turns a definition error code into the text shown to the user, in three steps: code to string
 * id, id to text, and text to message with the name filled in. The edition overloads do the work;
 * those without an edition give the Xbase result. For the SQL edition a short table of exceptions
 * is asked first and the common table answers the rest. No step reports failure: an unknown code
 * simply ends as the syntax error text.
 */
#include "expr/definitions/definition_errors.h"

#include "expr/expr_strings.h"
#include "platform/strings/message_text.h"
#include "platform/strings/string_table.h"

namespace kz {

// A code without a text of its own (and one outside 0 to 68) shows the
// syntax error text, which is also the text of code 0.
unsigned definitionErrorTextId(int code) {
    // Each code is paired with its id by hand because the code numbers have gaps (3, 7, 8, 14 and
    // 16 are not assigned), so an id cannot be worked out from the code by adding an offset. The
    // parameter is a plain int: an enumerator added without a case here drops silently to the
    // default.
    switch (code) {
    case kErrSyntax: return expr::kStrErrSyntax;
    case kErrTooManyArguments: return expr::kStrErrTooManyArguments;
    case kErrInvalidArgument: return expr::kStrErrInvalidArgument;
    case kErrRequiredArgument: return expr::kStrErrRequiredArgument;
    case kErrInvalidOperation: return expr::kStrErrInvalidOperation;
    case kErrCodeOverflow: return expr::kStrErrCodeOverflow;
    case kErrStackOverflow: return expr::kStrErrStackOverflow;
    case kErrUnbalancedParens: return expr::kStrErrUnbalancedParens;
    case kErrUnrecognizedName: return expr::kStrErrUnrecognizedName;
    case kErrUnterminatedString: return expr::kStrErrUnterminatedString;
    case kErrAmbiguousField: return expr::kStrErrAmbiguousField;
    case kErrArgumentCount: return expr::kStrErrArgumentCount;
    case kErrFieldNameArgument: return expr::kStrErrFieldNameArgument;
    case kErrNoDataDirectory: return expr::kStrErrNoDataDirectory;
    case kErrTooManyIifs: return expr::kStrErrTooManyIifs;
    case kErrInvalidUdf: return expr::kStrErrInvalidUdf;
    case kErrRunningTotalQuery: return expr::kStrErrRunningTotalQuery;
    case kErrPreprocessedQuery: return expr::kStrErrPreprocessedQuery;
    case kErrNoMemory: return expr::kStrErrNoMemory;
    case kErrTextOverflow: return expr::kStrErrTextOverflow;
    case kErrTypeUsedInQuery: return expr::kStrErrTypeUsedInQuery;
    case kErrPageTotalLine: return expr::kStrErrPageTotalLine;
    case kErrTotalsSort: return expr::kStrErrTotalsSort;
    case kErrSortRunningTotal: return expr::kStrErrSortRunningTotal;
    case kErrSkipTotalLink: return expr::kStrErrSkipTotalLink;
    case kErrSortPageNumber: return expr::kStrErrSortPageNumber;
    case kErrLinkPageNumber: return expr::kStrErrLinkPageNumber;
    case kErrQueryPageNumber: return expr::kStrErrQueryPageNumber;
    case kErrLinkRecordNumber: return expr::kStrErrLinkRecordNumber;
    case kErrQueryRecordNumber: return expr::kStrErrQueryRecordNumber;
    case kErrSortRecordNumber: return expr::kStrErrSortRecordNumber;
    case kErrSortMemo: return expr::kStrErrSortMemo;
    case kErrLinkMemo: return expr::kStrErrLinkMemo;
    case kErrSortPrevious: return expr::kStrErrSortPrevious;
    case kErrSortSelfReference: return expr::kStrErrSortSelfReference;
    case kErrTypeLinking: return expr::kStrErrTypeLinking;
    case kErrTypeTotaled: return expr::kStrErrTypeTotaled;
    case kErrCircular: return expr::kStrErrCircular;
    case kErrInvalidFieldName: return expr::kStrErrInvalidFieldName;
    case kErrFieldNameUsed: return expr::kStrErrFieldNameUsed;
    case kErrNameInUse: return expr::kStrErrNameInUse;
    case kErrNoOpenParen: return expr::kStrErrNoOpenParen;
    case kErrInvalidArgName: return expr::kStrErrInvalidArgName;
    case kErrNoCloseParen: return expr::kStrErrNoCloseParen;
    case kErrInvalidFunctionName: return expr::kStrErrInvalidFunctionName;
    case kErrArgNameInUse: return expr::kStrErrArgNameInUse;
    case kErrMissingArgument: return expr::kStrErrMissingArgument;
    case kErrNameNotUnique: return expr::kStrErrNameNotUnique;
    case kErrUdfInLinkField: return expr::kStrErrUdfInLinkField;
    case kErrInvalidDate: return expr::kStrErrInvalidDate;
    case kErrIllegalQuery: return expr::kStrErrIllegalQuery;
    case kErrQueryInUdf: return expr::kStrErrQueryInUdf;
    case kErrQueryIndirect: return expr::kStrErrQueryIndirect;
    case kErrQueryInUsedFunction: return expr::kStrErrQueryInUsedFunction;
    case kErrQueryInQuery: return expr::kStrErrQueryInQuery;
    case kErrRunningTotalChange: return expr::kStrErrRunningTotalChange;
    case kErrFieldGone: return expr::kStrErrFieldGone;
    case kErrConditionOnTotal: return expr::kStrErrConditionOnTotal;
    case kErrConditionMemo: return expr::kStrErrConditionMemo;
    case kErrDefaultNotConstant: return expr::kStrErrDefaultNotConstant;
    // kDefOk ends here too, so a caller must test for success before asking for a text.
    default: return expr::kStrErrSyntax;
    }
}

// Code 62 has a text in both editions, and the SQL one wins here. Codes 63, 64 and 67 are known
// only to this switch; with the Xbase edition they pass on to the common table and come back as
// the syntax error.
unsigned definitionErrorTextId(int code, Edition edition) {
    if (edition == Edition::Sql) {
        switch (code) {
        case kErrFieldGone: return expr::kStrErrSqlFieldGone;
        case kErrSqlJoinUntranslatable: return expr::kStrErrSqlJoinUntranslatable;
        case kErrSqlExpUserSql: return expr::kStrErrSqlExpUserSql;
        case kErrSqlExpInUdf: return expr::kStrErrSqlExpInUdf;
        // Leaves the inner switch only; the code then goes through the common table below, so the
        // SQL edition shares the text of 12, for example.
        default: break;
        }
    }
    return definitionErrorTextId(code);
}

std::string definitionErrorText(int code, Edition edition) {
    unsigned id = definitionErrorTextId(code, edition);
    // The string table is asked first, and messageText supplies the text only when the table has
    // none for this id.
    if (auto text = stringTableText(id)) return std::string(*text);
    return messageText(id);
}

// For an error raised in the SQL edition use the overload with an edition: this one gives 62 its
// Xbase text and 63 the syntax error.
std::string definitionErrorText(int code) { return definitionErrorText(code, Edition::Xbase); }

std::string definitionErrorMessage(int code, std::string_view nameInError) {
    return formatMessage(definitionErrorText(code), {nameInError});
}

// The name is filled in after the text has been chosen, so it has no influence on which message
// appears.
std::string definitionErrorMessage(int code, std::string_view nameInError, Edition edition) {
    return formatMessage(definitionErrorText(code, edition), {nameInError});
}

}  // namespace kz
