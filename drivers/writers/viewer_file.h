#pragma once
// The viewer file (".pdi"): a report's composed pages kept for the viewer
// control to show again. Little-endian throughout:
//   header   "KZPDI" 26 0 0, version (u32), page length (1/720 inch),
//            left margin (hundredths of an inch), landscape (u32),
//            face count (u32) and each face (32 bytes of name, flags,
//            family, line-draw: i32 each), title (u16 length + bytes);
//   records  op (u8), payload length (u32), payload:
//            1 page start; 2 line: top, height, descent (i32), line data;
//            3 box, 4 line: the 15 numbers of a line-box record (i32);
//            5 picture: x, y, width, height, crop width, crop height
//              (i32), the picture's file name; 6 page end;
//            7 end: the page count (u32) - the last record of the file.
// The reader takes every file as hostile: each count, length, opcode and
// argument is checked, a file is checked whole before anything is shown,
// and a damaged file is an error, never a crash.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "drivers/writers/export_page_output.h"
#include "export/image_list.h"

namespace kz::exportw {

inline constexpr char kViewerFileMagic[8] = {'K', 'Z', 'P', 'D', 'I', 26, 0, 0};
inline constexpr std::uint32_t kViewerFileVersion = 1;
inline constexpr std::uint32_t kViewerFileMaxFaces = 256;
inline constexpr std::uint32_t kViewerFileMaxPayload = 1u << 20;

enum class ViewerFileOp : std::uint8_t {
    PageStart = 1,
    Line = 2,
    Box = 3,
    Rule = 4,
    Picture = 5,
    PageEnd = 6,
    End = 7
};

// Pictures of embedded documents and charts for a viewer file: the item's
// picture, or the chart drawn, written as an image file beside the viewer
// file, and the file's name (shown by name as pictures are). Without them
// such objects do not show.
class ViewerFilePictures {
public:
    virtual ~ViewerFilePictures() = default;
    virtual std::optional<std::string> embeddedFile(const KzEmbeddedRecord& /*record*/) { return std::nullopt; }
    // number: the chart's count in the export, from 1.
    virtual std::optional<std::string> chartFile(const KzChartRecord& /*record*/, int /*number*/) {
        return std::nullopt;
    }
};
ViewerFilePictures& noViewerFilePictures();

// The viewer-file export.
class ViewerFileOutput : public ExportPageOutput {
public:
    ViewerFileOutput(KzPageContext& ctx, const fonts::FontProvider* provider,
                     ViewerFilePictures& pictures = noViewerFilePictures());

protected:
    bool beginOutput(const KzExportPage& page) override;
    bool beginPage(int number) override;
    bool writeLine(const ExportLine& line) override;
    bool writeGraphic(const KzLineBoxRecord& record, bool isBox) override;
    bool writePicture(const KzPictureRecord& record) override;
    // An embedded document: a picture record of its image file.
    bool writeEmbedded(const KzEmbeddedRecord& record) override;
    // A chart: a picture record of its image file.
    bool writeChart(const KzChartRecord& record) override;
    bool finishPage(int number) override;
    bool finishOutput() override;

private:
    void record(ViewerFileOp op, std::string_view payload);
    ViewerFilePictures* pictures_;
    int charts_ = 0;
    std::string buf_;
    std::optional<ImageList> images_;  // the context's image list, when it names one
};

enum class ViewerFileError {
    None,
    CannotOpen,
    NotAViewerFile,  // the magic is wrong
    NewerVersion,
    BadHeader,    // a count or a number out of its range
    Truncated,    // the file ends inside a record or without its end
    BadRecord,    // an unknown opcode, or a payload of the wrong size
    BadLineData,  // line data that does not read, or a font not in the table
    OutOfOrder,   // a line outside a page, a page inside a page, data after the end
};

// The reason in words, for the message that refuses the file.
std::string describeViewerFileError(ViewerFileError error);

struct ViewerFileHeader {
    std::uint32_t version = 0;
    int pageLength = 0;
    int leftMargin = 0;
    bool landscape = false;
    std::vector<KzFontFace> faces;
    std::string title;
    int pages = 0;  // from the end record
};

class ViewerFileReader {
public:
    // Opens and checks the whole file.
    explicit ViewerFileReader(std::filesystem::path path);
    ViewerFileError error() const { return error_; }
    const ViewerFileHeader& header() const { return header_; }
    // Plays the pages into an output (which the caller set up with the
    // header's fonts and page length): page starts, moves down, lines,
    // graphics, page ends. Only a file that checked whole is played.
    ViewerFileError replay(run::PageOutput& out) const;

private:
    ViewerFileError pass(run::PageOutput* out, ViewerFileHeader& header) const;
    std::filesystem::path path_;
    ViewerFileHeader header_;
    ViewerFileError error_ = ViewerFileError::None;
};

}  // namespace kz::exportw
