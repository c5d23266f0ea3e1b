/*
 * Turns a stored picture path into a decoded image by resolving it to a file, decoding that
 * through one store and remembering both handles and failed draws by the resolved path.
 */
#include "design/view/layout_pictures.h"

#include "platform/imaging/field_images.h"

namespace kz::design {

LayoutPictures& layoutPictures() {
    static LayoutPictures pictures;
    return pictures;
}

const QImage* LayoutPictures::image(const std::string& path, const std::vector<std::filesystem::path>& folders) {
    const auto found = imaging::resolvePicturePath(path, folders);
    if (!found || unreadable_.count(found->string())) return nullptr;
    // Two stored paths that resolve to the same file share one decode and one handle.
    const int handle = decompressFile(found->string());
    if (handle < 0) unreadable_.insert(found->string());  // not decoded again at every paint
    const KzImage* kept = handle >= 0 ? store_.imageOf(handle) : nullptr;
    return kept && !kept->image.isNull() ? &kept->image : nullptr;
}

int LayoutPictures::decompressFile(const std::string& path) {
    if (auto it = handles_.find(path); it != handles_.end()) return it->second;
    const int handle = store_.decompressFile(path);
    if (handle >= 0) handles_.emplace(path, handle);
    return handle;
}

}  // namespace kz::design
