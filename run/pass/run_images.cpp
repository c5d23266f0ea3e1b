#include "run/pass/run_images.h"

#include "document/kz_doc.h"

namespace kz::run {

RunImages& noRunImages() {
    static RunImages none;
    return none;
}

PictureImages::PictureImages(imaging::ImageLibrary& library, std::vector<std::string> paths,
                             std::vector<std::filesystem::path> folders)
    : library_(library), paths_(std::move(paths)), folders_(folders), fieldImages_(library, std::move(folders)) {}

PictureImages::~PictureImages() { endRun(); }

int PictureImages::fileImage(int picture) {
    if (picture < 0 || picture >= static_cast<int>(paths_.size())) return -1;
    auto it = fileImages_.find(picture);
    if (it == fileImages_.end()) {
        const auto path = imaging::resolvePicturePath(paths_[static_cast<std::size_t>(picture)], folders_);
        it = fileImages_.emplace(picture, path ? library_.decompressFile(path->string()) : -1).first;
    }
    return it->second >= 0 ? it->second : -1;
}

int PictureImages::pictureImage(const RunObject& o, std::string_view fieldValue) {
    const int own = fileImage(o.image);
    return o.field >= 0 ? fieldImages_.load(fieldValue, own) : own;
}

void PictureImages::endRun() {
    fieldImages_.freeAll();
    for (const auto& [picture, handle] : fileImages_)
        if (handle >= 0) library_.deleteBitmap(handle);
    fileImages_.clear();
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
