#pragma once
// The images the run's pictures draw. A picture file's image is decoded
// once for the run (pictures of one file shown alike share it); a picture
// field draws, record by record, the image of the file its value names, or
// its placeholder's when the value names no picture that decodes. The
// default decodes nothing: a picture passes its own picture number.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/imaging/field_images.h"
#include "run/layout/run_layout.h"

namespace kz {
class CKzDoc;
}

namespace kz::run {

class RunImages {
public:
    virtual ~RunImages() = default;
    // The image handle a picture object draws now; fieldValue is the
    // current value of its field (picture fields only).
    virtual int pictureImage(const RunObject& o, std::string_view /*fieldValue*/) { return o.image; }
    // The file a picture object's image was read from; empty for a picture
    // field (its file changes by record) or when none was found.
    virtual std::string picturePath(const RunObject& /*o*/) const { return {}; }
    // The run is over: the images it decoded are freed (a driver that holds
    // pages keeps what it shows).
    virtual void endRun() {}
};
RunImages& noRunImages();

// PictureImages: the report's pictures decoded through the image library.
class PictureImages : public RunImages {
public:
    // paths: each picture's file by picture number; folders: where a
    // picture field's relative names are looked for, in order.
    PictureImages(imaging::ImageLibrary& library, std::vector<std::string> paths,
                  std::vector<std::filesystem::path> folders);
    ~PictureImages() override;
    PictureImages(const PictureImages&) = delete;
    PictureImages& operator=(const PictureImages&) = delete;

    int pictureImage(const RunObject& o, std::string_view fieldValue) override;
    std::string picturePath(const RunObject& o) const override;
    void endRun() override;
    // What the run should say of the first picture file it could not draw
    // (found nowhere, or not a picture the library reads); empty when
    // every picture drawn was there. A picture field's placeholder is not
    // told: the field prints it silently.
    const std::string& failure() const { return failure_; }

private:
    // The image of a picture file by its number: decoded at its first use;
    // -1 when it does not decode.
    int fileImage(int picture, bool told);

    imaging::ImageLibrary& library_;
    std::vector<std::string> paths_;
    std::vector<std::filesystem::path> folders_;
    std::unordered_map<int, int> fileImages_;         // picture number -> handle (negative: does not decode)
    std::unordered_map<int, std::string> filePaths_;  // picture number -> the file found
    imaging::FieldImages fieldImages_;
    std::string failure_;
};

// The report's pictures through the library: picture fields' names are
// looked for beside the report, then in the picture folder.
std::unique_ptr<PictureImages> makePictureImages(const CKzDoc& doc, imaging::ImageLibrary& library);

}  // namespace kz::run
