/*
 * Writes composed pages as a header and a stream of length-prefixed records, and reads such a file
 * back into a page output. On the way out, beginOutput writes the header, the page methods go
 * through record, and finishOutput ends the stream with the page count. On the way in, pass does
 * two jobs: without an output it only checks, with one it also plays. The reader's constructor
 * runs the check, and replay runs pass again only if that found no error. Both sides share the
 * record layouts and size limits, so a change to one needs the other.
 */
#include "drivers/writers/viewer_file.h"

#include <cstring>
#include <fstream>

namespace kz::exportw {
namespace {

// The low byte goes first whatever the machine's byte order: 300 becomes 2C 01 00 00.
void putU32(std::string& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void putI32(std::string& b, std::int32_t v) { putU32(b, static_cast<std::uint32_t>(v)); }

constexpr std::size_t kLineBoxNumbers = 15;
constexpr std::size_t kPictureNumbers = 6;

// The order of these numbers is the file format: pass reads them back by position and tests the
// length with the same kLineBoxNumbers. The casts to signed leave the bits of the colours as they
// are.
void putLineBox(std::string& b, const KzLineBoxRecord& r) {
    const std::int32_t v[kLineBoxNumbers] = {r.x1,
                                             r.x2,
                                             r.y1,
                                             r.y2,
                                             r.penWidth,
                                             r.fillPattern,
                                             r.edges,
                                             r.penStyle,
                                             static_cast<std::int32_t>(r.lineColour),
                                             static_cast<std::int32_t>(r.fillColour),
                                             static_cast<std::int32_t>(r.backColour),
                                             static_cast<std::int32_t>(r.lineColourShown),
                                             static_cast<std::int32_t>(r.fillColourShown),
                                             static_cast<std::int32_t>(r.backColourShown),
                                             r.alignment};
    for (std::int32_t x : v) putI32(b, x);
}

// Reads little-endian numbers from a byte range; a read past its end marks
// the range short.
struct Bytes {
    const char* p;
    std::size_t n;
    bool shortRead = false;
    std::uint32_t u32() {
        // With fewer than 4 bytes left the result is 0, and so is that of later reads, since n
        // becomes 0. pass tests the size of a range before it reads numbers from it.
        if (n < 4) {
            shortRead = true;
            n = 0;
            return 0;
        }
        std::uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        p += 4;
        n -= 4;
        return v;
    }
    std::int32_t i32() { return static_cast<std::int32_t>(u32()); }
};

// Reads the file in pieces and says when it ended early.
class FileIn {
public:
    explicit FileIn(const std::filesystem::path& path) : in_(path, std::ios::binary) {}
    bool isOpen() const { return in_.is_open(); }
    bool read(std::string& into, std::size_t n) {
        // The buffer takes its full size before anything is read, so a length from the file has to
        // be bounded before it comes here.
        into.resize(n);
        if (n == 0) return true;
        in_.read(into.data(), static_cast<std::streamsize>(n));
        return static_cast<std::size_t>(in_.gcount()) == n;
    }
    bool atEnd() { return in_.peek() == std::char_traits<char>::eof(); }

private:
    std::ifstream in_;
};

}  // namespace

// ---- writing -------------------------------------------------------------------

ViewerFilePictures& noViewerFilePictures() {
    // One shared object that lasts until the program ends. The output keeps only a pointer to its
    // pictures, so an object given instead of this one must outlive the output.
    static ViewerFilePictures none;
    return none;
}

ViewerFileOutput::ViewerFileOutput(KzPageContext& ctx, const fonts::FontProvider* provider,
                                   ViewerFilePictures& pictures)
    : ExportPageOutput(ctx, provider), pictures_(&pictures) {}

// A record goes out in a single write: op, payload length, payload. buf_ is cleared first, so the
// payload must not point into it.
void ViewerFileOutput::record(ViewerFileOp op, std::string_view payload) {
    buf_.clear();
    buf_ += static_cast<char>(op);
    putU32(buf_, static_cast<std::uint32_t>(payload.size()));
    buf_ += payload;
    sink().write(buf_);
}

bool ViewerFileOutput::beginOutput(const KzExportPage&) {
    const KzPageContext& ctx = context();
    // images_ exists only when the context names a list; writePicture takes its absence as nothing
    // to record.
    if (ctx.imageListFile && *ctx.imageListFile) images_.emplace(ctx.imageListFile);
    std::string h(kViewerFileMagic, sizeof kViewerFileMagic);
    putU32(h, kViewerFileVersion);
    putI32(h, pageLength());
    putI32(h, leftMargin());
    putU32(h, ctx.landscape ? 1 : 0);
    // fontCount counts only when there is a face array. Faces past the first 256 are left out, as
    // that is the most the reader accepts.
    const int faces = std::min<int>(ctx.fonts ? ctx.fontCount : 0, static_cast<int>(kViewerFileMaxFaces));
    putU32(h, static_cast<std::uint32_t>(std::max(0, faces)));
    for (int i = 0; i < faces; ++i) {
        const KzFontFace& f = ctx.fonts[i];
        char name[32] = {};
        // The zeroed buffer pads the name to 32 bytes, and the copy stops one byte short of the
        // field's size: the reader refuses a name whose last byte is not zero.
        std::memcpy(name, f.face, strnlen(f.face, sizeof f.face - 1));
        h.append(name, sizeof name);
        putI32(h, f.flags);
        putI32(h, f.family);
        putI32(h, f.lineDraw);
    }
    // The length has two bytes in the file, so the text is cut at 65535 first. A title of 300
    // bytes is written with the length bytes 44 and 1.
    const std::string title = ctx.title ? std::string(ctx.title).substr(0, 0xFFFF) : std::string();
    h += static_cast<char>(title.size() & 0xFF);
    h += static_cast<char>(title.size() >> 8);
    h += title;
    sink().write(h);
    return true;
}

bool ViewerFileOutput::beginPage(int) {
    record(ViewerFileOp::PageStart, {});
    return true;
}

bool ViewerFileOutput::writeLine(const ExportLine& line) {
    std::string p;
    putI32(p, line.top);
    putI32(p, line.height);
    putI32(p, line.descent);
    // The three numbers take 12 bytes of the payload, which leaves 1048564 for line data. A longer
    // line fails before any of it is written, as the reader would refuse the record.
    if (line.data.size() > kViewerFileMaxPayload - p.size()) return false;
    p += line.data;
    record(ViewerFileOp::Line, p);
    return true;
}

bool ViewerFileOutput::writeGraphic(const KzLineBoxRecord& r, bool isBox) {
    std::string p;
    putLineBox(p, r);
    record(isBox ? ViewerFileOp::Box : ViewerFileOp::Rule, p);
    return true;
}

bool ViewerFileOutput::writePicture(const KzPictureRecord& r) {
    std::string p;
    for (std::int32_t v : {r.x, r.y, r.width, r.height, r.cropWidth, r.cropHeight}) putI32(p, v);
    if (r.fileName) p += std::string(r.fileName).substr(0, 260);
    record(ViewerFileOp::Picture, p);
    // A picture the list could not take fails the export: the file would
    // go out without what it shows.
    return !images_ || !r.fileName || images_->record(std::string(r.fileName).substr(0, 260));
}

bool ViewerFileOutput::writeEmbedded(const KzEmbeddedRecord& r) {
    const std::optional<std::string> name = pictures_->embeddedFile(r);
    // Without a name the object is left out and the export goes on.
    if (!name || name->empty()) return true;
    KzPictureRecord p{};
    p.x = r.x, p.y = r.y, p.width = r.width, p.height = r.height;
    // The record only borrows the text of name, which has to live until writePicture has copied
    // it.
    p.fileName = name->c_str();
    return writePicture(p);
}

bool ViewerFileOutput::writeChart(const KzChartRecord& r) {
    // The count rises even when no file comes back, so a chart's number is its place among the
    // charts of the export.
    const std::optional<std::string> name = pictures_->chartFile(r, ++charts_);
    if (!name || name->empty()) return true;
    KzPictureRecord p{};
    p.x = r.x, p.y = r.y, p.width = r.width, p.height = r.height;
    p.fileName = name->c_str();
    return writePicture(p);
}

bool ViewerFileOutput::finishPage(int) {
    record(ViewerFileOp::PageEnd, {});
    return true;
}

bool ViewerFileOutput::finishOutput() {
    std::string p;
    putU32(p, static_cast<std::uint32_t>(pagesWritten()));
    record(ViewerFileOp::End, p);
    return sink().ok();
}

// ---- reading -------------------------------------------------------------------

std::string describeViewerFileError(ViewerFileError e) {
    switch (e) {
    case ViewerFileError::None: return "no error";
    case ViewerFileError::CannotOpen: return "the file cannot be opened";
    case ViewerFileError::NotAViewerFile: return "not a viewer file";
    case ViewerFileError::NewerVersion: return "written by a newer version";
    case ViewerFileError::BadHeader: return "the file's header is damaged";
    case ViewerFileError::Truncated: return "the file is cut short";
    case ViewerFileError::BadRecord: return "the file holds a damaged record";
    case ViewerFileError::BadLineData: return "the file holds a damaged line";
    case ViewerFileError::OutOfOrder: return "the file's pages are out of order";
    }
    return "damaged file";
}

// The header is kept only from a pass without error; otherwise header() gives the default values.
ViewerFileReader::ViewerFileReader(std::filesystem::path path) : path_(std::move(path)) {
    ViewerFileHeader h;
    error_ = pass(nullptr, h);
    if (error_ == ViewerFileError::None) header_ = std::move(h);
}

ViewerFileError ViewerFileReader::replay(run::PageOutput& out) const {
    if (error_ != ViewerFileError::None) return error_;
    // The file is read again from its start with the same checks, and the header goes to a local
    // so that header_ stays as it was. None also comes back when the output refuses a call:
    // stopping early is no error of the file.
    ViewerFileHeader h;
    return pass(&out, h);
}

ViewerFileError ViewerFileReader::pass(run::PageOutput* out, ViewerFileHeader& h) const {
    using E = ViewerFileError;
    FileIn in(path_);
    if (!in.isOpen()) return E::CannotOpen;
    std::string b;
    if (!in.read(b, sizeof kViewerFileMagic) || std::memcmp(b.data(), kViewerFileMagic, sizeof kViewerFileMagic) != 0)
        return E::NotAViewerFile;
    if (!in.read(b, 20)) return E::Truncated;
    Bytes hb{b.data(), b.size()};
    h.version = hb.u32();
    h.pageLength = hb.i32();
    h.leftMargin = hb.i32();
    const std::uint32_t landscape = hb.u32();
    const std::uint32_t faces = hb.u32();
    // Tested before the ranges, so that a newer file is reported as newer and not as one with a
    // damaged header.
    if (h.version > kViewerFileVersion) return E::NewerVersion;
    // The page length may be up to 200 inches (144000) and the left margin up to 100.
    if (h.version == 0 || h.pageLength <= 0 || h.pageLength > 720 * 200 || h.leftMargin < 0 || h.leftMargin > 10000 ||
        landscape > 1 || faces == 0 || faces > kViewerFileMaxFaces)
        return E::BadHeader;
    h.landscape = landscape == 1;
    for (std::uint32_t i = 0; i < faces; ++i) {
        if (!in.read(b, 44)) return E::Truncated;
        KzFontFace f{};
        if (b[31] != 0) return E::BadHeader;  // the name is terminated inside its 32 bytes
        std::memcpy(f.face, b.data(), 32);
        Bytes fb{b.data() + 32, 12};
        f.flags = fb.i32();
        f.family = fb.i32();
        f.lineDraw = fb.i32();
        h.faces.push_back(f);
    }
    if (!in.read(b, 2)) return E::Truncated;
    const std::size_t titleLength =
        static_cast<unsigned char>(b[0]) | static_cast<std::size_t>(static_cast<unsigned char>(b[1])) << 8;
    if (!in.read(h.title, titleLength)) return E::Truncated;

    bool inPage = false;
    int pages = 0;
    int y = 0;
    std::string payload;
    // Only a return ends the loop: the end record, an error, or an output that refuses. A record
    // is read whole before its op is looked at, so a case has only its length, the page state and
    // its values to test.
    for (;;) {
        if (!in.read(b, 5)) return E::Truncated;  // a file ends with its end record
        const auto op = static_cast<unsigned char>(b[0]);
        Bytes lb{b.data() + 1, 4};
        const std::uint32_t length = lb.u32();
        if (length > kViewerFileMaxPayload) return E::BadRecord;
        if (!in.read(payload, length)) return E::Truncated;
        Bytes p{payload.data(), payload.size()};
        switch (static_cast<ViewerFileOp>(op)) {
        case ViewerFileOp::PageStart:
            if (length != 0) return E::BadRecord;
            if (inPage) return E::OutOfOrder;
            inPage = true;
            ++pages;
            y = 0;
            if (out && !out->startPage(0, true)) return E::None;
            break;
        case ViewerFileOp::Line: {
            if (length < 12) return E::BadRecord;
            if (!inPage) return E::OutOfOrder;
            const int top = p.i32(), height = p.i32(), descent = p.i32();
            // With each number at most the page length, and that at most 144000, the sum that sets
            // y cannot overflow.
            if (top < 0 || height < 0 || descent < 0 || top > h.pageLength || height > h.pageLength ||
                descent > h.pageLength)
                return E::BadRecord;
            const std::string_view data(payload.data() + 12, payload.size() - 12);
            if (!lineDataInRange(data, static_cast<int>(h.faces.size()), h.pageLength)) return E::BadLineData;
            if (out) {
                // y is where the line before ended, so moves are relative. A line at 240 with
                // height 100 and descent 20 leaves y at 360, and a next top of 480 moves down 120.
                // A top above y gives a negative move.
                if (top != y && !out->advance(top - y, true)) return E::None;
                if (!out->openLine(height, true) || !out->copyCell(data) || !out->closeLine(descent, true))
                    return E::None;
            }
            y = top + height + descent;
            break;
        }
        case ViewerFileOp::Box:
        case ViewerFileOp::Rule: {
            if (length != kLineBoxNumbers * 4) return E::BadRecord;
            if (!inPage) return E::OutOfOrder;
            KzLineBoxRecord r{};
            r.x1 = p.i32();
            r.x2 = p.i32();
            r.y1 = p.i32();
            r.y2 = p.i32();
            r.penWidth = p.i32();
            r.fillPattern = p.i32();
            r.edges = p.i32();
            r.penStyle = p.i32();
            r.lineColour = p.u32();
            r.fillColour = p.u32();
            r.backColour = p.u32();
            r.lineColourShown = p.u32();
            r.fillColourShown = p.u32();
            r.backColourShown = p.u32();
            r.alignment = p.i32();
            const int widest = 96 * 100;  // a hundred inches
            if (r.x1 < -widest || r.x1 > widest || r.x2 < -widest || r.x2 > widest || r.y1 < 0 || r.y2 < 0 ||
                r.y1 > h.pageLength || r.y2 > h.pageLength || r.penWidth < 0 || r.penWidth > 960)
                return E::BadRecord;
            if (out) {
                const bool isBox = op == static_cast<unsigned char>(ViewerFileOp::Box);
                const run::Ordinal o = isBox ? run::Ordinal::Box : run::Ordinal::Line;
                // An output without this ordinal is passed over and the page plays on; one that
                // has it and returns false ends the replay.
                if (out->ordinals().has(o) && !(isBox ? out->box(r) : out->line(r))) return E::None;
            }
            break;
        }
        case ViewerFileOp::Picture: {
            if (length < kPictureNumbers * 4 || length > kPictureNumbers * 4 + 260) return E::BadRecord;
            if (!inPage) return E::OutOfOrder;
            KzPictureRecord r{};
            r.image = -1;  // shown by name: the image list finds the file
            r.x = p.i32();
            r.y = p.i32();
            r.width = p.i32();
            r.height = p.i32();
            r.cropWidth = p.i32();
            r.cropHeight = p.i32();
            const std::string name(payload.data() + kPictureNumbers * 4, payload.size() - kPictureNumbers * 4);
            // The name is handed on as a C string, so a zero inside it would cut it short.
            if (name.find('\0') != std::string::npos || r.width < 0 || r.height < 0) return E::BadRecord;
            r.fileName = name.c_str();
            if (out && out->ordinals().has(run::Ordinal::Picture)) out->picture(r);
            break;
        }
        case ViewerFileOp::PageEnd:
            if (length != 0) return E::BadRecord;
            if (!inPage) return E::OutOfOrder;
            inPage = false;
            if (out && out->endPage(true) < 0) return E::None;
            break;
        case ViewerFileOp::End: {
            if (length != 4) return E::BadRecord;
            if (inPage) return E::OutOfOrder;
            const std::uint32_t count = p.u32();
            // The count must equal the page starts seen, so a file that lost or gained whole pages
            // is refused although its other records read well.
            if (count != static_cast<std::uint32_t>(pages)) return E::BadRecord;
            if (!in.atEnd()) return E::OutOfOrder;  // nothing may follow the end
            h.pages = pages;
            return E::None;
        }
        default: return E::BadRecord;
        }
    }
}

}  // namespace kz::exportw
