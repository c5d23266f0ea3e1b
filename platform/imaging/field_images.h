#pragma once
// The images of picture fields during a run: each record's field value
// names a picture file, found as a path of its own or in the report's
// folder and the configured picture folders (Windows-made names mapped,
// case matched), regular files only. A value that names no readable
// picture gives the placeholder's image, silently. Images are kept until
// the end of the run, one per file however many records name it, and
// freed together.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/imaging/image_library.h"

namespace kz::imaging {

// The picture file a field value names: the value (its trailing blanks
// cut) as a path, else under each folder in order; nothing when none is a
// regular file.
std::optional<std::filesystem::path> resolvePicturePath(std::string_view value,
                                                        const std::vector<std::filesystem::path>& folders);

class FieldImages {
public:
    FieldImages(ImageLibrary& library, std::vector<std::filesystem::path> folders)
        : library_(&library), folders_(std::move(folders)) {}
    ~FieldImages() { freeAll(); }
    FieldImages(const FieldImages&) = delete;
    FieldImages& operator=(const FieldImages&) = delete;

    // LoadFieldImage: the image handle to draw for a field value; the
    // placeholder when the value names no picture that decodes.
    int load(std::string_view value, int placeholder);
    // FreeFieldImages: frees every image loaded in the run.
    void freeAll();
    // Images held now.
    int count() const;

private:
    ImageLibrary* library_;
    std::vector<std::filesystem::path> folders_;
    std::unordered_map<std::string, int> handles_;  // by resolved path; negative: known not to decode
};

}  // namespace kz::imaging
