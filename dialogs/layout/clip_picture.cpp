/*
 * Saves a pasted picture under the typed path and points the report's record at the new file. The
 * path is completed, checked, confirmed if the file exists, then decompressed and written. The
 * document changes last, so a refused or failed attempt leaves its record as it was.
 */
#include "dialogs/layout/clip_picture.h"

#include <filesystem>

#include "document/kz_doc.h"
#include "document/pasted_pictures.h"
#include "platform/dialogs/message_sink.h"
#include "platform/files/file_ops.h"
#include "platform/imaging/image_errors.h"
#include "platform/strings/message_text.h"

namespace fs = std::filesystem;

namespace kz::layout {

namespace {

constexpr unsigned kStrCannotSaveClipPicture = 769, kStrOverwriteFile = 181, kStrPictureFile = 177;

}  // namespace

ClipPictureSave::ClipPictureSave(CKzDoc& doc, int picture, imaging::ImageLibrary& library)
    : doc_(doc), index_(picture), library_(library) {
    // A slash is added only where missing: "pics" becomes "pics/", so a typed name lands inside
    // the folder.
    if (!doc_.imageDirectory.empty()) {
        pathText = doc_.imageDirectory;
        if (pathText.back() != '/') pathText += '/';
    }
}

std::string ClipPictureSave::imageFile() const { return doc_.pictures.at(static_cast<std::size_t>(index_)).path; }

Outcome ClipPictureSave::ok() {
    // Only the last path component is searched for a dot: "a.b/logo" becomes "a.b/logo.BMP", while
    // "logo.bmp" stays.
    std::string path = pathText.substr(0, kMaxPath);
    // A name without an extension is a bitmap file.
    if (fs::path(path).filename().string().find('.') == std::string::npos) path += ".BMP";
    const std::optional<fs::path> full = doc::CanCreatePictureFile(doc_, path);
    if (!full) {
        showMessage(kMsgError, messageText(kStrCannotSaveClipPicture));
        return Outcome::Failed;
    }
    if (files::fileExists(*full) &&
        showMessageCaptioned(kMsgQuestionNo,
                             messageText(kStrOverwriteFile, {std::string_view(full->filename().string())}),
                             messageText(kStrPictureFile)) != kIdYes)
        return Outcome::Declined;
    const int handle = library_.decompressFile(imageFile());
    // A negative handle serves as the error code and skips the write, so one check covers both
    // steps.
    const int written = handle < 0 ? handle : library_.saveBitmap(handle, full->string());
    if (written != 0) {
        imaging::reportImageError(written, full->string());
        return Outcome::Failed;
    }
    doc_.pictures.at(static_cast<std::size_t>(index_)).path = full->string();
    doc_.modified = true;
    return Outcome::Done;
}

}  // namespace kz::layout
