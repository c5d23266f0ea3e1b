/*
 * Decodes the pictures of a run through the image library and hands out their handles.
 * pictureImage goes through fileImage, which decodes a file at its first use and keeps the result
 * under the picture number; for a picture field that handle is only the fallback given to
 * fieldImages_. The handles are held until endRun, which the destructor also calls.
 */
#include "run/pass/run_images.h"

#include "document/kz_doc.h"
#include "platform/files/path_names.h"
#include "platform/imaging/image_errors.h"

namespace kz::run {

RunImages& noRunImages() {
    static RunImages none;
    return none;
}

// folders_ is declared before fieldImages_, so the copy is made before folders is moved from; with
// the members swapped, folders_ would copy a moved-from vector.
PictureImages::PictureImages(imaging::ImageLibrary& library, std::vector<std::string> paths,
                             std::vector<std::filesystem::path> folders)
    : library_(library), paths_(std::move(paths)), folders_(folders), fieldImages_(library, std::move(folders)) {}

PictureImages::~PictureImages() { endRun(); }

int PictureImages::fileImage(int picture, bool told) {
    if (picture < 0 || picture >= static_cast<int>(paths_.size())) return -1;
    auto it = fileImages_.find(picture);
    if (it == fileImages_.end()) {
        const std::string& stored = paths_[static_cast<std::size_t>(picture)];
        const auto path = imaging::resolvePicturePath(stored, folders_);
        const int handle = path ? library_.decompressFile(path->string()) : imaging::kImgCannotOpen;
        // A failed decode is stored too, as its negative handle, so a bad file is tried once and
        // not at every record.
        it = fileImages_.emplace(picture, handle).first;
        if (path) filePaths_[picture] = files::fromNativePath(*path);
        // Without an image library nothing is drawn and nothing is said.
        if (handle < 0 && told && failure_.empty() && !stored.empty())
            failure_ = imaging::imageErrorText(handle, path ? files::fromNativePath(*path) : stored);
    }
    return it->second >= 0 ? it->second : -1;
}

int PictureImages::pictureImage(const RunObject& o, std::string_view fieldValue) {
    const int own = fileImage(o.image, o.field < 0);
    return o.field >= 0 ? fieldImages_.load(fieldValue, own) : own;
}

std::string PictureImages::picturePath(const RunObject& o) const {
    if (o.field >= 0) return {};
    const auto it = filePaths_.find(o.image);
    return it == filePaths_.end() ? std::string() : it->second;
}

void PictureImages::endRun() {
    fieldImages_.freeAll();
    for (const auto& [picture, handle] : fileImages_)
        if (handle >= 0) library_.deleteBitmap(handle);
    // Emptying the map keeps the destructor's call from deleting the same handles again. failure_
    // stays readable after the run.
    fileImages_.clear();
    filePaths_.clear();
}

std::unique_ptr<PictureImages> makePictureImages(const CKzDoc& doc, imaging::ImageLibrary& library) {
    std::vector<std::string> paths;
    for (const doc::PictureObject& p : doc.pictures) paths.push_back(p.path);
    std::vector<std::filesystem::path> folders;
    if (!doc.pathName.empty()) folders.push_back(doc.pathName.parent_path());
    if (!doc.imageDirectory.empty()) folders.push_back(doc.imageDirectory);
    return std::make_unique<PictureImages>(library, std::move(paths), std::move(folders));
}

}  // namespace kz::run
