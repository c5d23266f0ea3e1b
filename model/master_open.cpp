// Opening the report's master table into slot 0: a fresh table state (or
// the slot kept), the file the document names (or, with none, the report
// dictionary again), then the relation tree and the read positions.
#include "model/composite.h"

namespace kz {

EngineError CKzComposite::OpenMasterTable(bool quiet, bool keep, std::string* path) {
    if (!keep || !Slot(0)) {
        if (!keep) ClearTableState();
        if (!Slot(0) && AddTableSlot() != 0) return EngineError::NoMemory;
    }
    std::string file = path ? *path : host->masterTablePath();
    EngineError code = EngineError::Ok;
    if (!file.empty()) {
        int slot = 0;
        code = source_->openTable(file, slot, false, nullptr);
        if (path) *path = file;
    } else {
        host->reloadReportDictionary();
    }
    // /X: nothing is reported; a failed open still answers its code and
    // leaves no half-opened master behind.
    const bool quietData = host->quietDataOpen();
    if (code != EngineError::Ok) {
        if (!quiet && !quietData) ShowEngineError(code);
        FreeTableSlot(0);
        return code;
    }
    if (quietData) return EngineError::Ok;
    BuildRelationTree();
    ResetTablePositions();
    if (!quiet) host->updateDataDictionary(0, std::string());
    return EngineError::Ok;
}

}  // namespace kz
