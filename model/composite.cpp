/*
 * Sets up, empties and tears down the model, and passes blank handling on to the spacedot helpers
 * with the model's own space dot. The constructor and setSource both leave a usable source in
 * place, so the other methods call it without testing for null. ResetModel is the full teardown,
 * run by the destructor too, and finishes through ClearTableState.
 */
#include "model/composite.h"

#include "model/totals_work_files.h"
#include "services/space_dot.h"

namespace kz {

CKzComposite::CKzComposite() : CKzComposite(EngineSettings{}) {}

// The limits are copied from the settings once, here.
CKzComposite::CKzComposite(const EngineSettings& s) : settings(s), source_(std::make_unique<TableSource>()) {
    engine.maxOpenFiles = settings.openFileLimit();
    compare.floatTolerance = settings.floatCompTolerance;
}

CKzComposite::~CKzComposite() { ResetModel(); }

// The slots are freed while the old source still exists; only then is it replaced. A null argument
// installs a plain TableSource.
void CKzComposite::setSource(std::unique_ptr<TableSource> source) {
    for (int i = 0; i < kMaxTables; ++i)
        if (tables[i]) FreeTableSlot(i);
    source_ = source ? std::move(source) : std::make_unique<TableSource>();
}

std::size_t CKzComposite::TrimmedLength(const char* text) const {
    return spacedot::trimmedLength(text, static_cast<unsigned char>(compare.spaceDotChar));
}

std::size_t CKzComposite::TrimRight(char* text) const {
    return spacedot::trimRight(text, static_cast<unsigned char>(compare.spaceDotChar));
}

const char* CKzComposite::SkipBlanks(const char* text) const {
    return spacedot::skipBlanks(text, static_cast<unsigned char>(compare.spaceDotChar));
}

char* CKzComposite::ReplaceSpaceDots(char* text) const {
    return spacedot::replaceSpaceDots(text, static_cast<unsigned char>(compare.spaceDotChar));
}

// The chain heads point at field entries, so they must be nulled whenever the fields are cleared.
void CKzComposite::ClearTableState() {
    for (auto& f : fields) FreeFieldSaveArea(*f);
    fields.clear();
    recordText.clear();
    fieldIndexArrayBuilt = false;
    chains.tableFreeChain = chains.afterTablesChain = chains.pageChain = chains.reportChain = nullptr;
    chains.levelChains.fill(nullptr);
    orderHead = orderTail = nullptr;
    for (auto& t : tables) t.reset();
    tableCount = 0;
    source_->clearTables();
    fieldDeletionHandler = ownerDeletionHandler ? ownerDeletionHandler.get() : &noFieldDeletionHandler();
    recordCallback = &noRecordCallback();
    engine.preTotalsChanged = 1;
    engine.readDeleted = false;
    engine.readUndeleted = true;
    scopeLowField = scopeHighField = -1;
    firstNewField = nullptr;
    textFile.firstTextField = nullptr;
    textFile.baseName.clear();
    expressions().freeScopeTexts(*this);
}

void CKzComposite::ResetModel() {
    EndRecordAccess();
    // Closing the master table ends its scope; a pass's state goes with it.
    ResetScope();
    scan = ScanState{};
    // The run's work files go with the report, the totals counted for it
    // too: nothing of a closed report stays in the work folder.
    CloseRunFiles(true);
    DeleteComponentsFile();
    DeleteTotalsFiles(*this);
    // Must come before ClearTableState, which drops the slots without calling FreeTableSlot.
    for (int i = 0; i < kMaxTables; ++i)
        if (tables[i]) FreeTableSlot(i);
    CloseTextFile();
    ClearTableState();
    // Cleared last, so that an error set by the closing steps does not outlive the reset.
    engine.lastError = EngineError::Ok;
    engine.errorTable = nullptr;
}

}  // namespace kz
