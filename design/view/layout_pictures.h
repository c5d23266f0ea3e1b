#pragma once
// The pictures the design view draws: each picture file decoded through
// the image store once and kept by its path. A stored path is found as the
// run finds it (itself, else under the report's folder and the picture
// folder). As an image library it decodes the file Insert > Picture reads,
// so the new picture is drawn from the same image.
#include <QImage>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/image_store.h"

namespace kz::design {

class LayoutPictures : public imaging::ImageLibrary {
public:
    // The image of a stored picture path; null when no file of it can be
    // found or read.
    const QImage* image(const std::string& path, const std::vector<std::filesystem::path>& folders);

    // A file's image handle (the same for the same path), or the store's
    // error code; a failure is not kept, so a file chosen again is read
    // again.
    int decompressFile(const std::string& path) override;
    std::optional<imaging::ImageInfo> bitmapInfo(int handle) const override { return store_.bitmapInfo(handle); }
    int saveBitmap(int handle, const std::string& path) override { return store_.saveBitmap(handle, path); }

private:
    gdi::ImageStore store_;
    std::map<std::string, int> handles_;  // by file path
    std::set<std::string> unreadable_;    // files that did not decode when drawn
};

// The view's shared instance.
LayoutPictures& layoutPictures();

}  // namespace kz::design
