#pragma once
// What the clipboard-picture dialog ("DClipImg") decides when a report that
// holds a pasted picture is saved: the path typed (without an extension it
// becomes a .BMP file; a bare name goes into the folder the completion
// rule chooses), the question before an existing file is replaced, and the
// picture written there through the image library. The record then names
// that file. Plain C++: the dialog shows the path and the picture.
#include <cstddef>
#include <string>

#include "document/outcome.h"
#include "platform/imaging/image_library.h"

namespace kz {
class CKzDoc;
}

namespace kz::layout {

class ClipPictureSave {
public:
    // Picture `picture` of the report, a pasted one; its image is read and
    // written through library. The path starts as the picture folder.
    ClipPictureSave(CKzDoc& doc, int picture, imaging::ImageLibrary& library);

    std::string pathText;  // 200
    // The file the pasted picture waits in (what the Image box shows).
    std::string imageFile() const;
    // OK: Done when the picture was written and the record names its file;
    // Declined when replacing an existing file was declined; Failed when a
    // message was said. The dialog stays open unless Done.
    Outcome ok();

    static constexpr std::size_t kMaxPath = 260;

private:
    CKzDoc& doc_;
    int index_;
    imaging::ImageLibrary& library_;
};

}  // namespace kz::layout
