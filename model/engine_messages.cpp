// Engine error codes turned into messages. Data (aliases, names, file
// names) always goes in as typed arguments of the string-table pattern.
#include <string>

#include "platform/dialogs/message_sink.h"
#include "platform/strings/message_text.h"
#include "model/composite.h"
#include "platform/strings/string_table.h"

namespace kz {

namespace {

std::string tableText(unsigned id) {
    auto t = stringTableText(id);
    return t ? std::string(*t) : messageText(id);
}

}  // namespace

std::string CKzComposite::GetEngineErrorText(int code) {
    unsigned id = engineErrorTextId(code);
    if (id == 0) return {};
    switch (code) {
    case kEngMatchLength: return messageText(1471, {static_cast<std::int64_t>(engine.maxMatchLength)});
    case kEngRecordScopeRange:
        if (engine.masterRecordCount == 0) return tableText(1435);
        return messageText(1475, {static_cast<std::int64_t>(engine.masterRecordCount)});
    case kEngLinkFieldDelete: {
        std::string name = engine.blockingLinkField ? engine.blockingLinkField->name : std::string();
        return messageText(1478, {std::string_view(name)});
    }
    default: break;
    }
    if (code == kEngCannotOpenMemo && !engine.failedOpenName.empty())
        return formatMessage("%s %s", {std::string_view(tableText(id)), std::string_view(engine.failedOpenName)});
    if (id == 1509) {
        // The default text takes the name that belongs to the code: the
        // preparation's file for a missing pass file, no name for failures
        // that are not a table's (no file handle, a calculation, the
        // query), the failing table otherwise. Without a name it is worded
        // without one rather than with an empty gap.
        std::string name;
        switch (code) {
        case kEngPassFileMissing: {
            auto sep = engine.passFileName.find_last_of("/\\:");
            name = sep == std::string::npos ? engine.passFileName : engine.passFileName.substr(sep + 1);
            break;
        }
        case kEngNoFileHandle:
        case kEngCalcFailed:
        case kEngQueryCompile: break;
        default:
            if (engine.errorTable) name = engine.errorTable->alias;
        }
        if (!name.empty()) return messageText(1509, {std::string_view(name)});
        return tableText(1510);
    }
    return tableText(id);
}

void CKzComposite::ShowEngineError(int code) {
    std::string text = GetEngineErrorText(code);
    if (text.empty()) return;
    host->errorBox(text);
}

int CKzComposite::ShowEngineErrorFor(const std::function<int(std::string_view)>& ownerBox, int code) {
    std::string text = GetEngineErrorText(code);
    if (text.empty()) return 0;
    if (ownerBox) return ownerBox(text);
    return showMessage(kMsgError, text);
}

int CKzComposite::IsUnrecoverableOpenError(int code) {
    return (code == kEngCannotOpenTable || code == kEngCannotOpenIndex || code == kEngCannotOpenText) ? 0 : 1;
}

int CKzComposite::ShowRunError(int code) {
    auto box = [&](const std::string& text) { return host->errorBox(text); };
    auto fatal = [&](int number) {
        host->fatalErrorBox(number, 0);
        return 0;
    };
    std::string text = GetEngineErrorText(code);
    if (code == kEngCalcFailed) {
        if (engine.evalErrorKind == 8) {
            std::string name = engine.evalErrorField ? engine.evalErrorField->name : std::string();
            return box(messageText(1388, {std::string_view(name)}));
        }
        return fatal(engine.evalErrorKind == 16 ? 9 : 2);
    }
    if (code == kEngPassFileMissing) return box(messageText(1389, {std::string_view(engine.passFileName)}));
    if (code == kEngNoFileHandle) return fatal(8);
    if ((code == kEngLookupFailure || code == kEngScanFailure || code == kEngGroupScanFailure) && engine.errorTable) {
        const FieldEntry* link = GetFieldEntry(engine.errorTable->linkField);
        std::string prefix;
        std::string linkName;
        if (link) {
            linkName = link->name;
            if (link->tableSlot < 128) {
                if (const TableSlot* owner = Slot(link->tableSlot)) prefix = owner->alias + "->";
            }
        }
        if (engine.viewerMessages) {
            std::string record;
            if (!prefix.empty() && link) {
                const TableSlot* owner = Slot(link->tableSlot);
                record = messageText(1372, {static_cast<std::int64_t>(owner ? owner->recordNumber : 0)});
            }
            return box(messageText(1371, {std::string_view(text), std::string_view(prefix), std::string_view(linkName),
                                          std::string_view(record), std::string_view(engine.errorTable->alias)}));
        }
        std::string msg = messageText(1365, {std::string_view(text), std::string_view(prefix),
                                             std::string_view(linkName), std::string_view(engine.errorTable->alias)});
        if (link) msg += host->formatFieldValue(*link);
        return box(msg);
    }
    if (text.empty()) return 0;
    return box(text);
}

void CKzComposite::ShowSortStatus(int phase, bool hasSortField, const std::function<void(std::string_view)>& setTitle) {
    unsigned id;
    switch (phase) {
    case 0: id = hasSortField ? 212 : 1160; break;
    case 1: id = 214; break;
    case 2: id = 215; break;
    case 3: id = 213; break;
    default: id = 216; break;
    }
    if (setTitle) setTitle(tableText(id));
}

}  // namespace kz
