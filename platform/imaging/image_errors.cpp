/*
 * Turns the image library's result codes into messages and tells apart the kinds of picture file
 * that need a message of their own. The kind is judged by the first bytes and then by the
 * extension, so a misnamed file is still recognised by its signature. The two kind tests only
 * classify and show nothing; reportImageError is what opens the message box.
 */
#include "platform/imaging/image_errors.h"

#include <string_view>

#include "platform/dialogs/message_sink.h"
#include "platform/imaging/image_library.h"
#include "platform/strings/message_text.h"

namespace kz::imaging {

std::string imageErrorText(int code, const std::string& path) {
    constexpr unsigned kStrDiskFull = 1281, kStrBadPictureFormat = 702, kStrCannotCreatePicture = 766,
                       kStrCannotOpenFile = 620, kStrNoMemory = 619, kStrNoBitmap = 764;
    const std::string_view p(path);
    switch (code) {
    // The empty text is what keeps reportImageError silent.
    case kImgNoLibrary: return {};
    case kImgDiskFull: return messageText(kStrDiskFull);
    case kImgBadFormat: return messageText(kStrBadPictureFormat);
    case kImgCannotCreate: return messageText(kStrCannotCreatePicture, {p});
    case kImgCannotOpen: return messageText(kStrCannotOpenFile, {p});
    // A file that cannot be read is no case of a missing bitmap.
    case kImgCannotRead: return formatMessage("Cannot read picture file %s", {p});
    case kImgNoMemory: return messageText(kStrNoMemory);
    case kImgFormatNotHere:
        return formatMessage(
            "Cannot read %s:\nDCX, EPS, PCT and WPG pictures cannot be read here.  Convert the "
            "picture to BMP, GIF, JPEG, PNG or TIFF.",
            {p});
    case kImgReaderMissing:
        return formatMessage(
            "Cannot decode %s:\nTIFF and TGA pictures need Qt's image-format plugins "
            "(qt6-image-formats-plugins), which are not installed here.",
            {p});
    // Takes kImgNoBitmap and every code without a case of its own.
    default: return messageText(kStrNoBitmap, {p});
    }
}

namespace {

std::string upperExtension(const std::string& path) {
    // Searching for the slash as well keeps a dot in a folder name from counting: "/a.b/pic" stops
    // at the last slash and has no extension.
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string::npos || path[dot] != '.') return {};
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    return ext;
}

}  // namespace

bool isFormatNotReadHere(const std::string& path, std::string_view firstBytes) {
    // substr shortens to what is there, so a file shorter than the signature simply does not
    // match.
    const auto startsWith = [&](std::string_view magic) { return firstBytes.substr(0, magic.size()) == magic; };
    // DCX page index, binary EPS, PostScript, WordPerfect graphics.
    if (startsWith("\xB1\x68\xDE\x3A") || startsWith("\xC5\xD0\xD3\xC6") || startsWith("%!PS") || startsWith("\xFFWPC"))
        return true;
    const std::string ext = upperExtension(path);
    return ext == "DCX" || ext == "EPS" || ext == "EPSF" || ext == "EPI" || ext == "PCT" || ext == "PICT" ||
           ext == "WPG";
}

// The signatures are built with an explicit length of 4 because they contain a zero byte; measured
// as a C string, "II*\0" would be three characters long and could not equal four bytes of the
// file.
std::string optionalReaderKind(const std::string& path, std::string_view firstBytes) {
    // Both byte orders of a TIFF header; TGA has no signature of its own.
    if (firstBytes.substr(0, 4) == std::string_view("II*\0", 4) || firstBytes.substr(0, 4) == std::string_view("MM\0*", 4))
        return "tiff";
    const std::string ext = upperExtension(path);
    if (ext == "TIF" || ext == "TIFF") return "tiff";
    if (ext == "TGA") return "tga";
    return {};
}

void reportImageError(int code, const std::string& path) {
    const std::string text = imageErrorText(code, path);
    if (!text.empty()) showMessage(kMsgError, text);
}

}  // namespace kz::imaging
