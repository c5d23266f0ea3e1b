// Engine error codes turned into messages. Data (aliases, names, file
// names) always goes in as typed arguments of the string-table pattern.
#include <string>

#include "platform/dialogs/message_helpers.h"
#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "model/composite.h"
#include "model/model_strings.h"
#include "platform/strings/string_table.h"

namespace kz {

namespace {

// Text by id from the string table, falling back to messageText without arguments when the table
// has no entry.
std::string tableText(unsigned id) {
    auto t = stringTableText(id);
    return t ? std::string(*t) : messageText(id);
}

}  // namespace

// An empty result means the code has no text, and the callers below take it as nothing to show.
// Codes whose text needs arguments are handled first; the rest end at the plain table text.
std::string CKzComposite::GetEngineErrorText(EngineError code) {
    unsigned id = engineErrorTextId(code);
    if (id == 0) return {};
    switch (code) {
    case EngineError::MatchLength:
        return messageText(kStrEngMatchLength, {static_cast<std::int64_t>(engine.maxMatchLength)});
    case EngineError::RecordScopeRange:
        // With no master records there is no upper bound to name, so a text without a number is
        // used.
        if (engine.masterRecordCount == 0) return tableText(kStrEngRecordScopeEmptyTable);
        return messageText(kStrEngRecordScopeRange, {static_cast<std::int64_t>(engine.masterRecordCount)});
    case EngineError::LinkFieldDelete: {
        // The argument is only a view, so the name is held in a local that outlives the call. A
        // missing field gives an empty name.
        std::string name = engine.blockingLinkField ? engine.blockingLinkField->name : std::string();
        return messageText(kStrEngLinkFieldDelete, {std::string_view(name)});
    }
    default: break;
    }
    if (code == EngineError::CannotOpenMemo && !engine.failedOpenName.empty())
        return formatMessage("%s %s", {std::string_view(tableText(id)), std::string_view(engine.failedOpenName)});
    // Several codes can share this text id, so the test is on the id and the inner switch then
    // tells the codes apart.
    if (id == kStrEngCannotReadNamedDatabase) {
        // The default text takes the name that belongs to the code: the
        // preparation's file for a missing pass file, no name for failures
        // that are not a table's (no file handle, a calculation, the
        // query), the failing table otherwise. Without a name it is worded
        // without one rather than with an empty gap.
        std::string name;
        switch (code) {
        case EngineError::PassFileMissing: {
            // Slash, backslash and drive colon all end the path part: "C:\data\pass.dbf" gives
            // "pass.dbf". A name with none of them is used whole.
            auto sep = engine.passFileName.find_last_of("/\\:");
            name = sep == std::string::npos ? engine.passFileName : engine.passFileName.substr(sep + 1);
            break;
        }
        case EngineError::NoFileHandle:
        case EngineError::CalcFailed:
        case EngineError::QueryCompile: break;
        default:
            if (engine.errorTable) name = engine.errorTable->alias;
        }
        if (!name.empty()) return messageText(kStrEngCannotReadNamedDatabase, {std::string_view(name)});
        return tableText(kStrEngCannotReadDatabase);
    }
    return tableText(id);
}

void CKzComposite::ShowEngineError(EngineError code) {
    std::string text = GetEngineErrorText(code);
    if (text.empty()) return;
    host->errorBox(text);
}

// Returns the box's answer, or 0 without showing a box when the code has no text. An empty
// ownerBox falls back to the general message box.
int CKzComposite::ShowEngineErrorFor(const std::function<int(std::string_view)>& ownerBox, EngineError code) {
    std::string text = GetEngineErrorText(code);
    if (text.empty()) return 0;
    if (ownerBox) return ownerBox(text);
    return showMessage(kMsgError, text);
}

bool CKzComposite::IsUnrecoverableOpenError(EngineError code) {
    // A statement whose result names clash may be written again as one
    // the server refused.
    return code != EngineError::CannotOpenTable && code != EngineError::CannotOpenIndex &&
           code != EngineError::CannotOpenText && code != EngineError::MissingResultName &&
           code != EngineError::DuplicateResultName;
}

// Starts from GetEngineErrorText and, for failures met during a run, replaces that text or adds
// the linking field and table to it.
std::string CKzComposite::RunErrorText(EngineError code) {
    std::string text = GetEngineErrorText(code);
    if (code == EngineError::CalcFailed) {
        // Kind 8, the stack overflow, names the calculation that failed. Kind 16 maps to fatal
        // text 9 and other kinds to 2; ShowRunError repeats this mapping, so the two must change
        // together.
        if (engine.evalErrorKind != 8) return fatalErrorText(engine.evalErrorKind == 16 ? 9 : 2);
        std::string name = engine.evalErrorField ? engine.evalErrorField->name : std::string();
        return messageText(kStrEvaluateStackOverflow, {std::string_view(name)});
    }
    if (code == EngineError::PassFileMissing)
        return messageText(kStrCannotFindFile, {std::string_view(engine.passFileName)});
    if (code == EngineError::NoFileHandle) return fatalErrorText(8);
    // Without a failing table there is no context to add, and these codes keep their plain text.
    if ((code == EngineError::LookupFailure || code == EngineError::ScanFailure ||
         code == EngineError::GroupScanFailure) &&
        engine.errorTable) {
        const FieldEntry* link = GetFieldEntry(engine.errorTable->linkField);
        std::string prefix;
        std::string linkName;
        if (link) {
            linkName = link->name;
            // tableSlot also holds classes that are not tables, which lie at 128 and above; a link
            // field of such a class gets no alias prefix.
            if (link->tableSlot < 128) {
                if (const TableSlot* owner = Slot(link->tableSlot)) prefix = owner->alias + "->";
            }
        }
        if (engine.viewerMessages) {
            std::string record;
            // A non-empty prefix shows that the link field's table was found above, so only then
            // is there a record number to give.
            if (!prefix.empty() && link) {
                const TableSlot* owner = Slot(link->tableSlot);
                record =
                    messageText(kStrRunErrorRecordNumber, {static_cast<std::int64_t>(owner ? owner->recordNumber : 0)});
            }
            return messageText(kStrRunErrorContextLine,
                               {std::string_view(text), std::string_view(prefix), std::string_view(linkName),
                                std::string_view(record), std::string_view(engine.errorTable->alias)});
        }
        std::string msg =
            messageText(kStrRunErrorContext, {std::string_view(text), std::string_view(prefix),
                                              std::string_view(linkName), std::string_view(engine.errorTable->alias)});
        if (link) {
            // The linking field's value as the run formats it; outside a
            // run's formatting, as plain text.
            std::string data = host->formatFieldValue(*link);
            if (data.empty() && link->value) data = runHooks->formatFieldValue(*link, link->value, -1);
            msg += data;
        }
        return msg;
    }
    return text;
}

// Failures that have a fatal text go to the fatal box and answer 0. Everything else, including a
// stack overflow in a calculation, goes through RunErrorText to the ordinary error box, whose
// answer is returned.
int CKzComposite::ShowRunError(EngineError code) {
    if (code == EngineError::CalcFailed && engine.evalErrorKind != 8) {
        host->fatalErrorBox(engine.evalErrorKind == 16 ? 9 : 2, 0);
        return 0;
    }
    if (code == EngineError::NoFileHandle) {
        host->fatalErrorBox(8, 0);
        return 0;
    }
    const std::string text = RunErrorText(code);
    if (text.empty()) return 0;
    return host->errorBox(text);
}

void CKzComposite::ShowSortStatus(int phase, bool hasSortField, const std::function<void(std::string_view)>& setTitle) {
    unsigned id;
    // Only phase 0 depends on whether there is a sort field. A phase outside 0 to 3 shows the text
    // for merging totals.
    switch (phase) {
    case 0: id = hasSortField ? kStrStatusSorting : kStrStatusReading; break;
    case 1: id = kStrStatusSortingTotals; break;
    case 2: id = kStrStatusTotaling; break;
    case 3: id = kStrStatusMerging; break;
    default: id = kStrStatusMergingTotals; break;
    }
    if (setTitle) setTitle(tableText(id));
}

}  // namespace kz
