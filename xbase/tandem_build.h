#pragma once
// Building the Tandem indexes of a record model's related tables: before
// every output each one is made again from its table's current records,
// through the configured outside fast index builder or else with the keys
// the Xbase DBMS library's expression evaluator gives, written by the NDX
// bulk writer. Index files are made only in the private work folder.
#include <chrono>
#include <filesystem>
#include <string>

#include "model/tandem.h"
#include "xbase/xbase_tables.h"

namespace kz {

struct TandemBuildOptions {
    // The outside fast index builder: used only when this is an absolute
    // path of an executable file. It gets the path of a private command
    // file (table path, CR LF, index path, CR LF, key expression) and
    // appends its result line, a digit (0 success) and CR LF.
    std::filesystem::path fastBuilder;
    // A builder still running after this long is ended and counts as failed.
    std::chrono::milliseconds fastBuilderTimeout{std::chrono::minutes(10)};
};

// The failing slot and why (empty after a good build).
struct TandemBuildFailure {
    int slot = 0;
    std::string reason;
};

// BuildTandemIndexes: every related slot with the Tandem flag, in slot
// order, stopping at the first failure: the slot's index is closed, built
// again (fast builder, or keys and the bulk writer with the progress told
// of every record), reopened and its key form set. A cancel is a failure.
// After a failure the failing slot's old index (kept whole) is reopened.
// True when every index was built.
bool BuildTandemIndexes(CKzComposite& model, TandemProgress& progress = noTandemProgress(),
                        const TandemBuildOptions& options = {}, TandemBuildFailure* failure = nullptr);

// BuildTandemIndex: creates the slot's index file on its key expression
// with no keys (the next BuildTandemIndexes fills it); false when the table
// cannot be read, the key cannot be evaluated or the file not written.
bool BuildTandemIndex(CKzComposite& model, int slotIndex, std::string* reason = nullptr);

// RunFastIndexer: builds the slot's index with the outside fast builder
// under the index name with ".idx"; on success the slot's indexPath is
// that name, otherwise it is as it was.
bool RunFastIndexer(TableSlot& slot, const TandemBuildOptions& options);

// SetTandemKeyForm: after a rebuilt index was opened, sets the slot's
// key-form bits, its key length and the index's key type letter from the
// index kind and the link field.
void SetTandemKeyForm(CKzComposite& model, int slotIndex);

}  // namespace kz
