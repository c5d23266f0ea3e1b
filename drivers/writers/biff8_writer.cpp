/*
 * Turns typed cell values into BIFF8 records and assembles them into a workbook. open() settles
 * the columns and their number formats and starts the first sheet; the value calls then fill a row
 * from left to right through column_, and endRow() moves on. Records gather in buffer_ and spill
 * to the temporary file, so written_ + buffer_.size() is the current position in the sheets' data.
 * close() ends the last sheet, builds the global records and copies both parts into the target. A
 * failed write sets failed_, which makes close() fail.
 */
#include "drivers/writers/biff8_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "drivers/writers/sheet_formats.h"
#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "platform/files/process_temp_file.h"
#include "platform/storage/compound_stream_writer.h"

namespace kz::exportw {

namespace {

constexpr std::uint16_t kBof = 0x0809, kEof = 0x000A, kCodePage = 0x0042, kWindow1 = 0x003D, kFont = 0x0031,
                        kFormat = 0x041E, kXf = 0x00E0, kStyle = 0x0293, kBoundSheet = 0x0085, kDimensions = 0x0200,
                        kWindow2 = 0x023E, kLabel = 0x0204, kNumber = 0x0203, kBoolErr = 0x0205;
constexpr std::uint16_t kFirstCustomFormat = 164;
// XF records are numbered by their order in globals(): 0 to 14 are styles, 15 is the plain cell,
// and 16 on stand for the entries of formats_. The loops there must keep to these numbers.
constexpr std::uint16_t kStyleXfs = 15, kDefaultCellXf = 15, kFirstFormatXf = 16;
constexpr std::size_t kMaxLabel = 255;
constexpr std::size_t kFlushAt = 64 * 1024;

void u8(std::string& s, unsigned v) { s.push_back(static_cast<char>(v & 0xFF)); }
void u16(std::string& s, unsigned v) {
    u8(s, v);
    u8(s, v >> 8);
}
void u32(std::string& s, std::uint32_t v) {
    u16(s, v & 0xFFFF);
    u16(s, v >> 16);
}

// The characters of an ANSI text as code points (every page's characters
// lie in the first 65,536).
std::u32string codePoints(std::string_view ansi) {
    std::u32string out;
    out.reserve(ansi.size());
    for (unsigned char c : ansi) out.push_back(codepage::toUnicode(c));
    return out;
}

// The characters of a string record: one byte each when all fit, else two.
void characters(std::string& s, const std::u32string& cps) {
    const bool wide = std::any_of(cps.begin(), cps.end(), [](char32_t c) { return c > 0xFF; });
    u8(s, wide ? 1 : 0);
    for (char32_t c : cps) wide ? u16(s, c) : u8(s, c);
}

void shortString(std::string& s, std::string_view ascii) {
    const std::u32string cps = codePoints(ascii.substr(0, 255));
    u8(s, static_cast<unsigned>(cps.size()));
    characters(s, cps);
}

void longString(std::string& s, const std::u32string& cps) {
    u16(s, static_cast<unsigned>(cps.size()));
    characters(s, cps);
}

unsigned char* put16(unsigned char* p, unsigned v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    return p + 2;
}

// Whether an ANSI text needs two bytes a character in a string record.
bool needsWide(std::string_view ansi) {
    if (codepage::isAscii(ansi.data(), ansi.size())) return false;
    return std::any_of(ansi.begin(), ansi.end(),
                       [](char c) { return codepage::toUnicode(static_cast<unsigned char>(c)) > 0xFF; });
}

void recordTo(std::string& out, std::uint16_t type, const std::string& data) {
    u16(out, type);
    u16(out, static_cast<unsigned>(data.size()));
    out += data;
}

// The data is 16 bytes long, and endSheet() counts on that to find the dimensions record behind
// it.
std::string bof(std::uint16_t kind) {
    std::string d;
    u16(d, 0x0600);
    u16(d, kind);
    u16(d, 0x0DBB);
    u16(d, 0x07CC);
    u32(d, 0);
    u32(d, 6);
    return d;
}

std::string xf(std::uint16_t format, bool style) {
    std::string d;
    u16(d, 0);  // font
    u16(d, format);
    u16(d, style ? 0xFFF5 : 0x0001);  // a style (parent none) or a cell of the Normal style
    u8(d, 0x20);                      // bottom aligned
    u8(d, 0);
    u16(d, style ? 0xF400 : (format ? 0x0400 : 0));  // a cell with its own number format
    u32(d, 0);
    u32(d, 0);
    u16(d, 0x20C0);  // automatic colours
    return d;
}

// write() may take only part of the bytes, so the loop goes on from where it stopped; a call
// broken by a signal is repeated.
bool writeAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

}  // namespace

Biff8Writer::~Biff8Writer() {
    if (sheetsFd_ >= 0) ::close(sheetsFd_);
    if (!sheetsPath_.empty()) files::removeFile(sheetsPath_);
}

bool Biff8Writer::open(const std::filesystem::path& path, std::vector<SheetColumn> columns,
                       const std::filesystem::path& workFolder, std::string* error) {
    path_ = path;
    columns_ = std::move(columns);
    if (columns_.size() > 256) columns_.resize(256);  // the format's column limit
    for (const SheetColumn& c : columns_) {
        const std::string f = sheetNumberFormat(c);
        if (f.empty()) {
            columnFormat_.push_back(-1);
            continue;
        }
        // Columns with the same format share one entry. Formats A, B, A give formats_ {A, B} and
        // columnFormat_ {0, 1, 0}, so their cells use XF 16, 17 and 16.
        auto it = std::find(formats_.begin(), formats_.end(), f);
        if (it == formats_.end()) it = formats_.insert(formats_.end(), f);
        columnFormat_.push_back(static_cast<int>(it - formats_.begin()));
    }
    auto temp = workFolder.empty() ? files::createWorkFile("sheets", "tmp", error)
                                   : files::createProcessTempFile(workFolder, ".sheets", "tmp", error);
    if (!temp) return false;
    sheetsFd_ = temp->fd;
    sheetsPath_ = temp->path;
    // A flush comes after the record that crosses the limit. The longest cell record, a two-byte
    // label of 255 characters, takes 4 + 6 + 3 + 510 = 523 bytes, so the extra 1024 keep the
    // buffer from growing again.
    buffer_.reserve(kFlushAt + 1024);
    startSheet();
    return !failed_;
}

void Biff8Writer::record(std::uint16_t type, const std::string& data) {
    std::memcpy(append(type, data.size()), data.data(), data.size());
    flushWhenFull();
}

// The cells' records are built in place at the buffer's end: one record
// is at most a few hundred bytes, and the buffer keeps its room between
// flushes.
unsigned char* Biff8Writer::append(std::uint16_t type, std::size_t size) {
    // The pointer returned holds only until the buffer next changes, so a caller fills in the
    // record before it flushes or appends another.
    const std::size_t at = buffer_.size();
    buffer_.resize(at + 4 + size);
    unsigned char* p = reinterpret_cast<unsigned char*>(buffer_.data()) + at;
    p = put16(p, type);
    return put16(p, static_cast<unsigned>(size));
}

unsigned char* Biff8Writer::cell(std::uint16_t type, std::size_t size, std::uint16_t col, std::uint16_t xfIndex) {
    unsigned char* p = append(type, size);
    // Row numbers are 16 bits wide in the record, so rowsPerSheet must stay at or below 65536 for
    // them not to wrap.
    p = put16(p, row_);
    p = put16(p, col);
    return put16(p, xfIndex);
}

void Biff8Writer::flushWhenFull() {
    if (buffer_.size() < kFlushAt) return;
    if (!writeAll(sheetsFd_, buffer_.data(), buffer_.size())) failed_ = true;
    written_ += buffer_.size();
    buffer_.clear();
}

std::uint16_t Biff8Writer::xfOf(std::size_t column) const {
    if (column >= columnFormat_.size() || columnFormat_[column] < 0) return kDefaultCellXf;
    return static_cast<std::uint16_t>(kFirstFormatXf + columnFormat_[column]);
}

void Biff8Writer::startSheet() {
    Sheet s;
    s.start = written_ + buffer_.size();
    sheets_.push_back(s);
    record(kBof, bof(0x0010));
    std::string dim(14, '\0');  // filled in when the sheet ends
    record(kDimensions, dim);
    std::string w2;
    u16(w2, 0x06B6);
    u16(w2, 0);
    u16(w2, 0);
    u32(w2, 0x40);
    u16(w2, 0);
    u16(w2, 0);
    u32(w2, 0);
    record(kWindow2, w2);
    // cell() takes the row from row_, so it is set to 0 before the names are written and to 1 for
    // the first data row after them.
    row_ = 0;
    for (std::size_t i = 0; i < columns_.size(); ++i)
        label(static_cast<std::uint16_t>(i), columns_[i].name, kDefaultCellXf);
    row_ = 1;
    column_ = 0;
}

void Biff8Writer::endSheet() {
    Sheet& s = sheets_.back();
    record(kEof, {});
    // row_ is the index of the next row, which equals the number of ended rows; a row begun but
    // not ended adds one. With the names and two ended rows, rows is 3.
    s.rows = row_ + (column_ > 0 ? 1 : 0);
    s.size = written_ + buffer_.size() - s.start;
    // The dimensions record's data: first row, row after the last, columns.
    std::string dim;
    u32(dim, 0);
    u32(dim, s.rows);
    u16(dim, 0);
    u16(dim, static_cast<unsigned>(columns_.size()));
    u16(dim, 0);
    const std::uint64_t at = s.start + 20 + 4;  // after the BOF record and the dimensions' header
    // The buffer is flushed as a whole between records, so the dimensions are either all in memory
    // or all in the file. pwrite() leaves the file's write position alone, and later records still
    // follow the last one.
    if (at >= written_) {
        std::memcpy(buffer_.data() + (at - written_), dim.data(), dim.size());
    } else if (::pwrite(sheetsFd_, dim.data(), dim.size(), static_cast<off_t>(at)) !=
               static_cast<ssize_t>(dim.size())) {
        failed_ = true;
    }
}

// A full sheet is replaced only when another value comes, so an export that ends just at the limit
// gets no empty sheet after it. Values beyond the last column are refused and dropped.
bool Biff8Writer::cellReady() {
    if (sheetFull_ && !failed_) {
        sheetFull_ = false;
        endSheet();
        startSheet();
    }
    return sheetsFd_ >= 0 && column_ < columns_.size();
}

void Biff8Writer::label(std::uint16_t col, std::string_view ansi, std::uint16_t xfIndex) {
    ansi = ansi.substr(0, kMaxLabel);
    const bool wide = needsWide(ansi);
    // Row, column and XF take 6 bytes, the count and the width flag 3. Three characters need 6 + 3
    // + 3 = 12 bytes, or 15 when wide; the count stays 3, since it is in characters.
    unsigned char* p = cell(kLabel, 6 + 3 + ansi.size() * (wide ? 2 : 1), col, xfIndex);
    p = put16(p, static_cast<unsigned>(ansi.size()));
    *p++ = wide ? 1 : 0;
    if (wide) {
        for (char c : ansi) p = put16(p, codepage::toUnicode(static_cast<unsigned char>(c)));
    } else if (codepage::isAscii(ansi.data(), ansi.size())) {
        std::memcpy(p, ansi.data(), ansi.size());
    } else {
        for (char c : ansi) *p++ = static_cast<unsigned char>(codepage::toUnicode(static_cast<unsigned char>(c)));
    }
    flushWhenFull();
}

void Biff8Writer::text(std::string_view ansi) {
    if (!cellReady()) return;
    label(column_, ansi, xfOf(column_));
    ++column_;
}

void Biff8Writer::number(double value) {
    if (!cellReady()) return;
    // The double's bytes are copied as they lie in memory, which is the record's order on a
    // little-endian host.
    std::memcpy(cell(kNumber, 6 + 8, column_, xfOf(column_)), &value, 8);
    flushWhenFull();
    ++column_;
}

void Biff8Writer::serial(double value) { number(value); }

void Biff8Writer::logical(bool value) {
    if (!cellReady()) return;
    unsigned char* p = cell(kBoolErr, 6 + 2, column_, xfOf(column_));
    p[0] = value ? 1 : 0;
    p[1] = 0;
    flushWhenFull();
    ++column_;
}

// No record is written for an empty cell; only the position moves. Going through cellReady() lets
// a blank first value start the next sheet too.
void Biff8Writer::blank() {
    if (cellReady()) ++column_;
}

void Biff8Writer::endRow() {
    column_ = 0;
    // Names take row 0, so at the default limit the 65,535th data row raises row_ to 65536 and
    // marks the sheet full.
    if (++row_ >= rowsPerSheet) sheetFull_ = true;
}

// sheetsAt changes values but not lengths, because each sheet's position is written as four bytes.
// close() relies on this: it calls once to measure and again with the true position.
std::string Biff8Writer::globals(std::uint64_t sheetsAt) const {
    std::string g;
    recordTo(g, kBof, bof(0x0005));
    std::string d;
    u16(d, 1200);  // texts are Unicode
    recordTo(g, kCodePage, d);
    d.clear();
    u16(d, 0);
    u16(d, 0);
    u16(d, 0x3000);
    u16(d, 0x1E00);
    u16(d, 0x38);
    u16(d, 0);
    u16(d, 0);
    u16(d, 1);
    u16(d, 0x258);
    recordTo(g, kWindow1, d);
    for (int i = 0; i < 5; ++i) {  // index 4 is never used; five keep the numbering
        d.clear();
        u16(d, 200);
        u16(d, 0);
        u16(d, 0x7FFF);
        u16(d, 400);
        u16(d, 0);
        u8(d, 0);
        u8(d, 0);
        u8(d, 0);
        u8(d, 0);
        shortString(d, "Arial");
        recordTo(g, kFont, d);
    }
    for (std::size_t i = 0; i < formats_.size(); ++i) {
        d.clear();
        u16(d, static_cast<unsigned>(kFirstCustomFormat + i));
        longString(d, codePoints(formats_[i]));
        recordTo(g, kFormat, d);
    }
    for (int i = 0; i < kStyleXfs; ++i) recordTo(g, kXf, xf(0, true));
    recordTo(g, kXf, xf(0, false));
    for (std::size_t i = 0; i < formats_.size(); ++i)
        recordTo(g, kXf, xf(static_cast<std::uint16_t>(kFirstCustomFormat + i), false));
    d.clear();
    u16(d, 0x8000);
    u8(d, 0);
    u8(d, 0xFF);
    recordTo(g, kStyle, d);
    for (std::size_t i = 0; i < sheets_.size(); ++i) {
        d.clear();
        // The position is counted from the start of the whole stream: with 2,000 bytes of globals,
        // a sheet starting at 70,000 is entered as 72,000.
        u32(d, static_cast<std::uint32_t>(sheetsAt + sheets_[i].start));
        u8(d, 0);
        u8(d, 0);
        shortString(d, "Sheet" + std::to_string(i + 1));
        recordTo(g, kBoundSheet, d);
    }
    recordTo(g, kEof, {});
    return g;
}

bool Biff8Writer::close(std::string* error) {
    if (sheetsFd_ < 0) return false;
    // Comes before the last flush, as it appends the EOF record and may still patch the dimensions
    // in the buffer.
    endSheet();
    if (!buffer_.empty()) {
        if (!writeAll(sheetsFd_, buffer_.data(), buffer_.size())) failed_ = true;
        written_ += buffer_.size();
        buffer_.clear();
    }
    // Checked before the target is opened, so sheets that failed to write do not empty an existing
    // file.
    if (failed_) {
        if (error) *error = "the sheets could not be written";
        return false;
    }
    const std::uint64_t globalsSize = globals(0).size();
    const std::string g = globals(globalsSize);
    if (globalsSize + written_ > 0xFFFFFFFFull) {
        if (error) *error = "the workbook is too large for the format";
        return false;
    }
    const int out = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    storage::CompoundStreamWriter book(out, "Workbook");
    bool ok = book.write(g);
    char chunk[64 * 1024];
    off_t at = 0;
    while (ok) {
        // Reads by explicit position, so the descriptor needs no rewinding after the writes.
        const ssize_t n = ::pread(sheetsFd_, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        ok = book.write(chunk, static_cast<std::size_t>(n));
        at += n;
    }
    ok = ok && book.finish(error);
    // close() stands first in the test so that the descriptor is released even when the copy
    // failed, and its own error counts too.
    ok = ::close(out) == 0 && ok;
    ::close(sheetsFd_);
    sheetsFd_ = -1;
    files::removeFile(sheetsPath_);
    sheetsPath_.clear();
    if (!ok && error && error->empty()) *error = "the workbook could not be written";
    return ok;
}

}  // namespace kz::exportw
