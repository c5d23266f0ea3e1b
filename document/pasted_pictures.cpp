/*
 * Keeps pasted pictures in work files until a save moves them to files the user names. A picture
 * is recognised by its path alone, with no mark in its record. The save loop passes each one found
 * to the installed handler and stops at the first refusal.
 */
#include "document/pasted_pictures.h"

#include <unistd.h>

#include "document/kz_doc.h"
#include "platform/files/file_ops.h"

namespace fs = std::filesystem;

namespace kz::doc {

namespace {

// Creation and recognition share this prefix.
constexpr std::string_view kPastedPrefix = "pasted";

// Not owned: the installed object must outlive its use here.
ClipPictureSaving* installed = nullptr;

fs::path programFolder() {
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::current_path(ec) : self.parent_path();
}

}  // namespace

std::optional<fs::path> newPastedPictureFile(std::string* error) {
    std::optional<files::TempFile> file = files::createWorkFile(kPastedPrefix, "png", error);
    if (!file) return std::nullopt;
    ::close(file->fd);
    return file->path;
}

bool isPastedPicturePath(std::string_view path) {
    if (path.empty()) return false;
    const fs::path p(path);
    if (p.filename().string().rfind(kPastedPrefix, 0) != 0) return false;
    const std::optional<fs::path> work = files::privateWorkFolder();
    // The folder must match too, so a user's own file named "pasted..." elsewhere is not taken for
    // a work file. Without a work folder the answer is false.
    return work && p.parent_path() == *work;
}

ClipPictureSaving& noClipPictureSaving() {
    static ClipPictureSaving none;
    return none;
}

ClipPictureSaving* setClipPictureSaving(ClipPictureSaving* saving) {
    ClipPictureSaving* previous = installed;
    installed = saving;
    return previous;
}

ClipPictureSaving& clipPictureSaving() { return installed ? *installed : noClipPictureSaving(); }

Outcome SaveClipboardImages(CKzDoc& doc) {
    for (std::size_t i = 0; i < doc.pictures.size(); ++i) {
        const PictureObject& p = doc.pictures[i];
        // A picture whose work file went (its program ended) has nothing to save.
        if (p.field || !isPastedPicturePath(p.path) || !files::fileExists(p.path)) continue;
        // Pictures handled before a refusal are not rolled back.
        if (!clipPictureSaving().savePicture(doc, static_cast<int>(i))) return Outcome::Declined;
    }
    return Outcome::Done;
}

std::optional<fs::path> CanCreatePictureFile(const CKzDoc& doc, std::string_view path) {
    if (path.empty()) return std::nullopt;
    fs::path full(path);
    if (!full.has_parent_path()) {
        fs::path folder;
        // The first folder that is set wins, even if the file can't be made there; later ones are
        // not tried.
        for (const fs::path& f :
             {fs::path(doc.imageDirectory), doc.pathName.parent_path(), fs::path(doc.libraryDirectory)})
            if (!f.empty()) {
                folder = f;
                break;
            }
        full = (folder.empty() ? programFolder() : folder) / full;
    }
    if (files::fileExists(full) || files::canCreate(full)) return full;
    return std::nullopt;
}

}  // namespace kz::doc
