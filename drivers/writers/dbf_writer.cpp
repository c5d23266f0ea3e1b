/*
 * Fills one fixed-width text record at a time and writes it behind a dBASE header. create()
 * settles names, types and widths, writes the header with a record count of zero and blanks
 * record_; the setters overwrite their column's slot in it, in any order, and appendRecord()
 * writes it out and blanks it again. close() adds the end mark and puts the true count into the
 * header. Once failed_ is set, nothing more is appended and close() answers false.
 */
#include "drivers/writers/dbf_writer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <limits>
#include <set>
#include <string>

namespace kz::exportw {

namespace {

// A descriptor gives the name 11 bytes, so ten characters leave a zero byte to end it.
constexpr std::size_t kMaxNameLength = 10;
constexpr std::size_t kFieldDescriptorSize = 32;
constexpr std::size_t kHeaderSize = 32;
constexpr unsigned char kDbase3 = 0x03;
constexpr char kHeaderEnd = 0x0D;
constexpr char kFileEnd = 0x1A;
// A record's length is a 16-bit count, its deletion flag included.
constexpr std::size_t kMaxRecordLength = 65535;

// Lowest byte first: 321 (0x0141) in two bytes is stored as 41 01.
void putLittle(std::string& out, std::size_t at, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + static_cast<std::size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::string countBytes(std::uint32_t count) {
    std::string out(4, '\0');
    putLittle(out, 0, count, 4);
    return out;
}

}  // namespace

// "2nd qty" becomes F2ND_QTY, as a result may not begin with a digit; an empty name becomes F.
// "Amount" given three times becomes AMOUNT, AMOUNT1 and AMOUNT2.
std::vector<std::string> dbfFieldNames(const std::vector<std::string>& names) {
    std::vector<std::string> out;
    std::set<std::string> taken;
    for (const std::string& raw : names) {
        std::string n;
        for (char c : raw.substr(0, kMaxNameLength)) {
            const unsigned char u = static_cast<unsigned char>(c);
            n += std::isalnum(u) && u < 0x80 ? static_cast<char>(std::toupper(u)) : '_';
        }
        if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) n = ("F" + n).substr(0, kMaxNameLength);
        std::string unique = n;
        for (int i = 1; taken.count(unique); ++i) {
            const std::string tail = std::to_string(i);
            // The name is shortened to make room for the number: a second CUSTOMER_N becomes
            // CUSTOMER_1.
            unique = n.substr(0, kMaxNameLength - tail.size()) + tail;
        }
        taken.insert(unique);
        out.push_back(unique);
    }
    return out;
}

DbfWriter::DbfWriter() = default;

DbfWriter::~DbfWriter() = default;

bool DbfWriter::create(const std::string& path, std::vector<DbfColumn> columns, std::string* error) {
    columns_ = std::move(columns);
    // Stays set through the early returns, and is cleared only when the header has been handed
    // over and the record is ready.
    failed_ = true;
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec)) {
        if (error) *error = path + " is a folder";
        return false;
    }
    std::vector<std::string> names;
    for (const auto& c : columns_) names.push_back(c.name);
    names = dbfFieldNames(names);
    offsets_.clear();
    // Byte 0 is the deletion flag, so columns begin at 1. Widths 10 and 8 give offsets 1 and 11
    // and a record of 19 bytes.
    std::size_t recordLength = 1;
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        DbfColumn& c = columns_[i];
        c.name = names[i];
        if (c.type != 'N' && c.type != 'D' && c.type != 'L') c.type = 'C';
        if (c.type == 'D') c.width = 8;
        if (c.type == 'L') c.width = 1;
        if (c.type == 'N') c.width = std::clamp(c.width, 1, 19);
        if (c.type == 'C') c.width = std::clamp(c.width, 1, 254);
        // Leaves room for a digit and the point: a width of 5 allows at most 3 decimals, as in
        // 1.234.
        c.decimals = c.type == 'N' ? std::clamp(c.decimals, 0, std::max(0, c.width - 2)) : 0;
        offsets_.push_back(recordLength);
        recordLength += static_cast<std::size_t>(c.width);
    }
    // Tested before the file is opened, so a refused table leaves an existing file untouched.
    if (columns_.empty() || recordLength > kMaxRecordLength) {
        if (error) *error = columns_.empty() ? "a table needs at least one column" : "the table's records are too long";
        return false;
    }
    const std::size_t headerLength = kHeaderSize + kFieldDescriptorSize * columns_.size() + 1;
    std::string header(headerLength, '\0');
    header[0] = static_cast<char>(kDbase3);
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    header[1] = static_cast<char>(today.tm_year % 256);
    header[2] = static_cast<char>(today.tm_mon + 1);
    header[3] = static_cast<char>(today.tm_mday);
    putLittle(header, 8, static_cast<std::uint32_t>(headerLength), 2);
    putLittle(header, 10, static_cast<std::uint32_t>(recordLength), 2);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        const std::size_t at = kHeaderSize + kFieldDescriptorSize * i;
        header.replace(at, columns_[i].name.size(), columns_[i].name);
        header[at + 11] = columns_[i].type;
        header[at + 16] = static_cast<char>(columns_[i].width);
        header[at + 17] = static_cast<char>(columns_[i].decimals);
    }
    header[headerLength - 1] = kHeaderEnd;

    file_ = std::make_unique<OutputSink>();
    if (!file_->open(path)) {
        if (error) *error = "the table cannot be written: " + path;
        file_.reset();
        return false;
    }
    file_->write(header);
    record_.assign(recordLength, ' ');
    count_ = 0;
    failed_ = false;
    return true;
}

void DbfWriter::setText(std::size_t column, std::string_view text) {
    if (!file_ || column >= columns_.size()) return;
    const auto width = static_cast<std::size_t>(columns_[column].width);
    const std::string_view value = text.substr(0, width);
    // Exactly width bytes replace width bytes, so the offsets of the columns behind stay right.
    record_.replace(offsets_[column], width, std::string(value) + std::string(width - value.size(), ' '));
}

void DbfWriter::setNumber(std::size_t column, double value) {
    if (!file_ || column >= columns_.size()) return;
    const DbfColumn& c = columns_[column];
    const auto width = static_cast<std::size_t>(c.width);
    char buf[64];
    // NaN and infinity are given a length one over the width, and so end as asterisks too. With
    // width 5 and one decimal, 12.34 gives a blank and 12.3, while 1234.5 needs six places and
    // gives five asterisks.
    const int n = std::isfinite(value) ? std::snprintf(buf, sizeof buf, "%.*f", c.decimals, value) : c.width + 1;
    // Too wide for its column: asterisks, as dBASE shows an overflow.
    const std::string text = n > c.width ? std::string(width, '*') : std::string(buf, static_cast<std::size_t>(n));
    record_.replace(offsets_[column], width, std::string(width - text.size(), ' ') + text);
}

void DbfWriter::setInteger(std::size_t column, std::int64_t value) {
    if (!file_ || column >= columns_.size()) return;
    const DbfColumn& c = columns_[column];
    const auto width = static_cast<std::size_t>(c.width);
    std::string text = std::to_string(value);
    // The zeros count towards the width: with 2 decimals, 42 fits a width of 8 as three blanks and
    // 42.00, but 1234 overflows a width of 6.
    if (c.decimals > 0) text += '.' + std::string(static_cast<std::size_t>(c.decimals), '0');
    if (text.size() > width) text.assign(width, '*');
    record_.replace(offsets_[column], width, std::string(width - text.size(), ' ') + text);
}

void DbfWriter::setDate(std::size_t column, int year, int month, int day) {
    if (!file_ || column >= columns_.size()) return;
    char buf[16];
    // Each part is clamped by itself, which keeps the text at exactly the eight digits the column
    // holds.
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", std::clamp(year, 0, 9999), std::clamp(month, 1, 12),
                  std::clamp(day, 1, 31));
    record_.replace(offsets_[column], 8, buf, 8);
}

void DbfWriter::setLogical(std::size_t column, bool value) {
    if (!file_ || column >= columns_.size()) return;
    record_[offsets_[column]] = value ? 'T' : 'F';
}

bool DbfWriter::appendRecord() {
    if (!file_ || failed_) return false;
    // The header keeps the count in 32 bits, so the table stops here before the count would wrap
    // to zero.
    if (count_ == std::numeric_limits<std::uint32_t>::max()) {
        failed_ = true;
        return false;
    }
    file_->write(record_);
    ++count_;
    record_.assign(record_.size(), ' ');
    if (!file_->ok()) failed_ = true;
    return !failed_;
}

bool DbfWriter::close(std::string* error) {
    if (!file_) return false;
    if (!failed_) file_->put(kFileEnd);
    // The steps run in this order and stop at the first failure; the count goes over the header's
    // zero at offset 4.
    const bool written = !failed_ && file_->writeAt(4, countBytes(count_)) && file_->close();
    file_.reset();
    if (!written && error) *error = "a record could not be written";
    return written;
}

}  // namespace kz::exportw
