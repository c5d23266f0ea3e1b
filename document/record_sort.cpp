#include "document/record_sort.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "platform/files/file_ops.h"
#include "model/field_entry.h"

namespace kz::doc {

int sortKeyType(std::uint32_t flags) {
    if (flags & kz::kFfNumeric) return 1;
    if (flags & kz::kFfDate) return 2;
    if (flags & kz::kFfDateTime) return 4;
    if (flags & kz::kFfTime) return 5;
    if (flags & kz::kFfLogical) return 3;
    return 0;
}

std::string makeTempFileName(const std::string& extension) {
    // In the private work folder, named with the process id, so that the
    // files of a run that was killed are swept at the next start.
    auto file = kz::files::createWorkFile("KZD", extension);
    if (!file) return {};
    ::close(file->fd);
    return file->path.string();
}

int SortRecords(SortState& state, const std::vector<const kz::FieldEntry*>& keys,
                const std::vector<std::uint8_t>& directions, const std::string& extension,
                const SortCallbacks& callbacks, void* pass, int keyCount, const std::string& runFileName, int sizeValue,
                const SortPhases& phases) {
    state.callbacks = callbacks;
    state.pass = pass;
    state.keyCount = keyCount;
    state.headerSize = keyCount * 4 + 8;
    state.sizeValue = sizeValue;
    state.itemCount = 0;
    state.runFileName = runFileName;
    if (callbacks.open && callbacks.open(pass) != 0) return 1;
    for (auto& r : state.runs) r.file = -1;
    state.keyFields.assign(keys.begin(), keys.end());
    state.keyTypes.clear();
    for (int i = 0; i < keyCount && i < static_cast<int>(keys.size()); ++i)
        state.keyTypes.push_back(keys[i] ? sortKeyType(keys[i]->fieldFlags) : 0);
    state.directions = directions;
    state.runCount = 0;
    if (!extension.empty()) {
        state.resultName = makeTempFileName(extension);
        if (state.resultName.empty()) {
            if (callbacks.close) callbacks.close(pass);
            return 1;
        }
    }
    int lastRun = 0;
    if (!phases.makeRuns || phases.makeRuns(state, lastRun) != 0) {
        if (callbacks.close) callbacks.close(pass);
        return 1;
    }
    if (callbacks.close) callbacks.close(pass);
    state.runCount = lastRun;
    if (lastRun == -1) return 0;
    if (!phases.mergeRuns) return 1;
    return phases.mergeRuns(state, lastRun) == 0 ? 0 : 1;
}

}  // namespace kz::doc
