// Building Tandem indexes before an output, and the empty index of a read.
#include "xbase/tandem_build.h"

#include <unistd.h>

#include "model/field_entry.h"
#include "platform/files/file_ops.h"
#include "platform/process/process.h"
#include "xbase/index/index_types.h"
#include "xbase/index_kind_flags.h"
#include "xbase/tandem_keys.h"

namespace kz {

namespace {

// The table's file name after its folder.
std::string baseName(const std::string& path) {
    const auto cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string withExtension(const std::string& path, const char* extension) {
    const auto dot = path.find_last_of('.');
    const auto slash = path.find_last_of('/');
    const bool hasDot = dot != std::string::npos && (slash == std::string::npos || dot > slash);
    return (hasDot ? path.substr(0, dot) : path) + extension;
}

// A Tandem index is only ever written directly inside the private work folder.
bool inWorkFolder(const std::string& path, std::string* reason) {
    const auto folder = files::privateWorkFolder();
    if (folder && IsTandemIndexFile(*folder, path)) return true;
    if (reason) *reason = "a Tandem index belongs in the private work folder: " + path;
    return false;
}

// Whether the index key cannot serve the link field (then the key form is
// left as the index gave it).
bool keyMismatch(const IndexHandle& h, char letter, int keyLength, std::uint32_t link, std::uint32_t state) {
    const bool numeric = link & kFfNumeric;
    const bool date = link & kFfDate;
    const bool dateTime = link & kFfDateTime;
    const bool notText = link & (kFfNumeric | kFfLogical | kFfDate | kFfDateTime | kFfTime);
    if (h.kind == MdxIndex) {
        if (letter == 'D' && !date) return true;
        if (letter == 'C' && notText) return true;
        if ((letter == 'N' || letter == 'F') && !numeric) return true;
    }
    if (state & kStFoxIndex) return (numeric || date || dateTime) && keyLength != 9 && keyLength != 5;
    if (state & kStTextKeys) return date && keyLength != 9;
    if (letter == 'C') return notText;
    if (letter == 'N') return !numeric && !date;
    return false;
}

// Builds one slot's index; false with the reason.
bool buildSlot(CKzComposite& model, XbaseTables& tables, int slotIndex, TandemProgress& progress,
               const TandemBuildOptions& options, std::string& reason) {
    TableSlot& slot = *model.Slot(slotIndex);
    tables.CloseSlotIndex(slot);
    // A viewer's ".idx" from an earlier fast build goes back to its own name.
    if (slot.indexPath.size() > 4 && slot.indexPath.compare(slot.indexPath.size() - 4, 4, ".idx") == 0)
        slot.indexPath = withExtension(slot.indexPath, ".kzx");
    if (!inWorkFolder(slot.indexPath, &reason)) return false;
    if (RunFastIndexer(slot, options)) return true;

    progress.begin(baseName(slot.path), slot.alias);
    struct End {
        TandemProgress& p;
        ~End() { p.end(); }
    } end{progress};
    TandemKeySet keys;
    if (CollectTandemKeys(slot.path, slot.tandemKey, progress, keys, &reason) != TandemKeyError::Ok) return false;
    keys.keys.sort(keys.layout.numeric);
    return WriteNdxFile(slot.indexPath, keys.layout, keys.keys, &reason) == NdxWriteResult::Ok;
}

// Opens the slot's index again after a build (the old one after a failure).
bool reopenSlotIndex(CKzComposite& model, XbaseTables& tables, int slotIndex) {
    tables.files(slotIndex).closedIndexKeyType = 0;
    tables.ReopenIndexes();
    if (!tables.files(slotIndex).index) return false;
    SetTandemKeyForm(model, slotIndex);
    return true;
}

}  // namespace

bool RunFastIndexer(TableSlot& slot, const TandemBuildOptions& options) {
    const auto& program = options.fastBuilder;
    if (program.empty() || !program.is_absolute() || !files::isRegularFile(program) ||
        ::access(program.c_str(), X_OK) != 0)
        return false;
    const std::string idxPath = withExtension(slot.indexPath, ".idx");
    // The command file is private to the user and removed whatever happens.
    auto command = files::createWorkFile("fst", "txt");
    if (!command) return false;
    struct Remove {
        std::filesystem::path p;
        ~Remove() { files::removeFile(p); }
    } remove{command->path};
    const std::string text = slot.path + "\r\n" + idxPath + "\r\n" + slot.tandemKey;
    const bool written = files::writeAll(command->fd, text.data(), text.size());
    ::close(command->fd);
    if (!written) return false;

    std::string error;
    const auto pid = process::spawn(program, {command->path.string()}, {}, &error);
    if (!pid) return false;
    const process::ExitStatus status = process::wait(*pid, options.fastBuilderTimeout);
    if (!status.finished) {
        process::terminate(*pid, true);
        process::wait(*pid);
        return false;
    }
    const auto result = files::readWholeFile(command->path);
    if (!result || result->size() < 3) return false;
    const std::string tail = result->substr(result->size() - 3);
    if (tail != "0\r\n" || !files::isRegularFile(idxPath)) return false;
    slot.indexPath = idxPath;
    return true;
}

void SetTandemKeyForm(CKzComposite& model, int slotIndex) {
    XbaseTables* tables = XbaseTables::of(model);
    TableSlot* slot = model.Slot(slotIndex);
    if (!tables || !slot) return;
    IndexHandle* h = tables->files(slotIndex).index;
    if (!h) return;
    // 1. The key form of the index kind.
    markIndexKind(*slot, h);
    // 2. Key type and length.
    IndexKeyInfo info;
    if (tables->indexEngine().ReadIndexKeyInfo(h, info) != 0) return;
    int keyLength = info.keyLength;
    if (h->kind == NtxIndex || info.typeLetter == 'C') ++keyLength;
    if (h->kind == Sig8410Index && (info.typeLetter == 'N' || info.typeLetter == 'D')) keyLength = 8;
    slot->keyLength = keyLength;
    // 3. The link field must suit the key.
    const FieldEntry* link = model.GetFieldEntry(slot->linkField);
    if (!link || keyMismatch(*h, info.typeLetter, keyLength, link->fieldFlags, slot->state)) return;
    // 4. The key type the link field's values are sought with.
    if ((slot->relationFlags & kRelRecordNumber) || h->kind == MdxIndex) return;
    if (link->fieldFlags & kFfNumeric) {
        IndexEngine::SetKeyTypeLetter(h, 'N');
        if (slot->state & kStFoxIndex) slot->keyLength = 8;
    } else if (link->fieldFlags & (kFfDate | kFfDateTime)) {
        IndexEngine::SetKeyTypeLetter(h, 'D');
    } else {
        IndexEngine::SetKeyTypeLetter(h, 'C');
    }
}

bool BuildTandemIndexes(CKzComposite& model, TandemProgress& progress, const TandemBuildOptions& options,
                        TandemBuildFailure* failure) {
    XbaseTables* tables = XbaseTables::of(model);
    if (!tables) return true;  // tables from elsewhere have no Tandem indexes
    for (int i = 1; i < kMaxTables; ++i) {
        TableSlot* slot = model.Slot(i);
        if (!slot || slot->tandem == kTandemNone) continue;
        std::string reason;
        const bool built = buildSlot(model, *tables, i, progress, options, reason);
        const bool opened = reopenSlotIndex(model, *tables, i);
        if (built && !opened) reason = "the built index cannot be opened: " + slot->indexPath;
        if (!built || !opened) {
            if (failure) *failure = {i, reason};
            return false;
        }
    }
    return true;
}

bool BuildTandemIndex(CKzComposite& model, int slotIndex, std::string* reason) {
    TableSlot* slot = model.Slot(slotIndex);
    if (!slot || slotIndex == 0) return false;
    if (!inWorkFolder(slot->indexPath, reason)) return false;
    // Only the key's form is needed: no record is read.
    struct NoRecords : TandemProgress {
        bool recordRead(std::uint32_t, std::uint32_t) override { return true; }
    } none;
    TandemKeySet keys;
    const TandemKeyError e = CollectTandemKeys(slot->path, slot->tandemKey, none, keys, reason);
    if (e != TandemKeyError::Ok && e != TandemKeyError::Cancelled) return false;
    return WriteNdxFile(slot->indexPath, keys.layout, NdxKeys(keys.layout.keyLength), reason) == NdxWriteResult::Ok;
}

bool XbaseTables::buildTandemIndex(int slotIndex) { return BuildTandemIndex(model_, slotIndex); }

}  // namespace kz
