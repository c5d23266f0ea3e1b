#pragma once
// Pictures pasted from the clipboard. Until the report is saved a pasted
// picture has no file of the user's: its image waits in a private work
// file, so the layout, the preview and the properties dialog read it as
// any other picture. Before a report is saved each such picture is given a
// file the user names (the clipboard-picture dialog); a cancel there
// cancels the save, so a saved report never names a picture that is gone
// when the report is opened again.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "document/outcome.h"

namespace kz {
class CKzDoc;
}

namespace kz::doc {

// A new private work file for a pasted picture (a PNG), made empty; nothing
// (the reason in *error) when none can be made.
std::optional<std::filesystem::path> newPastedPictureFile(std::string* error = nullptr);
// Whether a picture path names a pasted picture's work file.
bool isPastedPicturePath(std::string_view path);

// What a save asks for each pasted picture: the clipboard-picture dialog.
class ClipPictureSaving {
public:
    virtual ~ClipPictureSaving() = default;
    // Stores picture `picture` of doc in a file the user names and gives
    // the record that path; false when the user cancelled. The default asks
    // nothing and answers false: the save stops rather than lose a picture.
    virtual bool savePicture(CKzDoc& /*doc*/, int /*picture*/) { return false; }
};
ClipPictureSaving& noClipPictureSaving();
// The installed question (noClipPictureSaving() until one is installed);
// installing null puts the default back. Answers the previous one.
ClipPictureSaving* setClipPictureSaving(ClipPictureSaving* saving);
ClipPictureSaving& clipPictureSaving();

// SaveClipboardImages: each pasted picture whose image is still there is
// given a file. Done when none is left; Declined when the user cancelled.
Outcome SaveClipboardImages(CKzDoc& doc);

// CanCreatePictureFile: the file a clipboard picture is written to. A path
// naming a folder is taken as it stands; a bare name goes into the picture
// folder, else the report's folder, else the library folder, else the
// program's folder. Nothing when that file neither exists nor can be made.
std::optional<std::filesystem::path> CanCreatePictureFile(const CKzDoc& doc, std::string_view path);

}  // namespace kz::doc
