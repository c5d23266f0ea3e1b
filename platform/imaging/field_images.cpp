/*
 * Turns a field value into a picture file and the file into an image handle, decoding each
 * resolved path once and keeping the outcome until freeAll.
 */
#include "platform/imaging/field_images.h"

#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"

namespace kz::imaging {

std::optional<std::filesystem::path> resolvePicturePath(std::string_view value,
                                                        const std::vector<std::filesystem::path>& folders) {
    while (!value.empty() && (value.back() == ' ' || value.back() == '\0')) value.remove_suffix(1);
    if (value.empty()) return std::nullopt;
    // A name that exists but is a folder or a device counts as not found.
    const auto regular = [](const std::optional<std::filesystem::path>& p) {
        return p && files::isRegularFile(*p) ? p : std::nullopt;
    };
    // A path of its own (absolute, or a drive or share name).
    const std::filesystem::path native = files::toNativePath(value);
    // An absolute path that is not found ends the search; the folders are not tried.
    if (native.is_absolute()) return regular(files::findExisting(value));
    for (const std::filesystem::path& folder : folders) {
        if (folder.empty()) continue;
        const std::string joined = files::fromNativePath(folder) + "/" + std::string(value);
        if (auto found = regular(files::findExisting(joined))) return found;
    }
    return std::nullopt;
}

int FieldImages::load(std::string_view value, int placeholder) {
    const auto path = resolvePicturePath(value, folders_);
    if (!path) return placeholder;
    const std::string key = path->string();
    auto it = handles_.find(key);
    // A failed decode is stored too, so a bad file named by many records is tried only once.
    if (it == handles_.end()) it = handles_.emplace(key, library_->decompressFile(key)).first;
    return it->second >= 0 ? it->second : placeholder;
}

int FieldImages::count() const {
    int n = 0;
    for (const auto& entry : handles_) n += entry.second >= 0;
    return n;
}

// Clearing the map lets the destructor call this again without freeing a handle twice. The library
// must outlive this object.
void FieldImages::freeAll() {
    for (const auto& [path, handle] : handles_)
        if (handle >= 0) library_->deleteBitmap(handle);
    handles_.clear();
}

}  // namespace kz::imaging
