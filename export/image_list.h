#pragma once
// The image list of a viewer-file export: a settings file whose section
// "Images" holds "FileCount" and one key "File1", "File2"... per picture
// the viewer file refers to, each picture once (names compared without
// regard to case), so that whoever ships the file knows what goes with it.
#include <filesystem>
#include <string_view>

namespace kz {

class ImageList {
public:
    explicit ImageList(std::filesystem::path file) : file_(std::move(file)) {}

    // Records a picture unless it is listed already; false when the list
    // could not be written.
    bool record(std::string_view picture);
    // The pictures listed in the file.
    int count() const;

private:
    std::filesystem::path file_;
};

}  // namespace kz
