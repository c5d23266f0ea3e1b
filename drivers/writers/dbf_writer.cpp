#include "drivers/writers/dbf_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>
#include <xbase64/xbase64.h>

namespace kz::exportw {

struct DbfWriter::Library {
    xbXBase base;
    xbDbf table{&base};
    bool open = false;
};

namespace {

constexpr std::size_t kMaxNameLength = 10;
constexpr std::size_t kFieldDescriptorSize = 32;
constexpr std::size_t kHeaderSize = 32;

char fieldType(char t) {
    switch (t) {
    case 'N': return XB_NUMERIC_FLD;
    case 'D': return XB_DATE_FLD;
    case 'L': return XB_LOGICAL_FLD;
    default: return XB_CHAR_FLD;
    }
}

}  // namespace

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
            unique = n.substr(0, kMaxNameLength - tail.size()) + tail;
        }
        taken.insert(unique);
        out.push_back(unique);
    }
    return out;
}

DbfWriter::DbfWriter() = default;

DbfWriter::~DbfWriter() {
    if (lib_ && lib_->open) lib_->table.CloseDatabase();
}

bool DbfWriter::create(const std::string& path, std::vector<DbfColumn> columns, std::string* error) {
    columns_ = std::move(columns);
    path_ = path;
    // The library adds ".dbf" to a name without it: such a name would write
    // another file than the one asked for.
    const std::string ext = path.size() >= 4 ? path.substr(path.size() - 4) : std::string();
    if (ext != ".dbf" && ext != ".DBF") {
        if (error) *error = "the table's name must end in .dbf";
        failed_ = true;
        return false;
    }
    std::vector<std::string> names;
    for (const auto& c : columns_) names.push_back(c.name);
    names = dbfFieldNames(names);
    std::vector<xbSchema> schema(columns_.size() + 1);
    for (std::size_t i = 0; i < columns_.size(); ++i) {
        DbfColumn& c = columns_[i];
        c.name = names[i];
        if (c.type == 'D') c.width = 8;
        if (c.type == 'L') c.width = 1;
        if (c.type == 'N') c.width = std::clamp(c.width, 1, 19);
        if (c.type == 'C') c.width = std::clamp(c.width, 1, 254);
        c.decimals = c.type == 'N' ? std::clamp(c.decimals, 0, std::max(0, c.width - 2)) : 0;
        std::snprintf(schema[i].FieldName, sizeof schema[i].FieldName, "%s", c.name.c_str());
        schema[i].Type = fieldType(c.type);
        schema[i].FieldLen = static_cast<unsigned char>(c.width);
        schema[i].NoOfDecs = static_cast<unsigned char>(c.decimals);
    }
    schema.back() = xbSchema{};
    lib_ = std::make_unique<Library>();
    lib_->table.SetVersion(3);
    const xbShort rc = lib_->table.CreateDatabase(path.c_str(), schema.data(), XB_OVERLAY);
    if (rc != XB_NO_ERROR) {
        if (error) *error = "the table cannot be created (" + std::to_string(rc) + ")";
        failed_ = true;
        return false;
    }
    lib_->open = true;
    lib_->table.BlankRecord();
    return true;
}

void DbfWriter::setText(std::size_t column, std::string_view text) {
    if (!lib_ || column >= columns_.size()) return;
    const std::string value(text.substr(0, static_cast<std::size_t>(columns_[column].width)));
    lib_->table.PutField(static_cast<xbShort>(column), value.c_str());
}

void DbfWriter::setNumber(std::size_t column, double value) {
    if (!lib_ || column >= columns_.size()) return;
    const DbfColumn& c = columns_[column];
    char buf[64];
    int n = std::isfinite(value) ? std::snprintf(buf, sizeof buf, "%.*f", c.decimals, value) : c.width + 1;
    if (n > c.width) {
        // Too wide for its column: asterisks, as dBASE shows an overflow.
        std::string stars(static_cast<std::size_t>(c.width), '*');
        lib_->table.PutField(static_cast<xbShort>(column), stars.c_str());
        return;
    }
    lib_->table.PutField(static_cast<xbShort>(column), buf);
}

void DbfWriter::setDate(std::size_t column, int year, int month, int day) {
    if (!lib_ || column >= columns_.size()) return;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d%02d%02d", std::clamp(year, 0, 9999), std::clamp(month, 1, 12),
                  std::clamp(day, 1, 31));
    lib_->table.PutField(static_cast<xbShort>(column), buf);
}

void DbfWriter::setLogical(std::size_t column, bool value) {
    if (!lib_ || column >= columns_.size()) return;
    lib_->table.PutField(static_cast<xbShort>(column), value ? "T" : "F");
}

bool DbfWriter::appendRecord() {
    if (!lib_ || !lib_->open || failed_) return false;
    if (lib_->table.AppendRecord() != XB_NO_ERROR) {
        failed_ = true;
        return false;
    }
    lib_->table.BlankRecord();
    return true;
}

bool DbfWriter::close(std::string* error) {
    if (!lib_ || !lib_->open) return false;
    lib_->table.CloseDatabase();
    lib_->open = false;
    if (failed_) {
        if (error) *error = "a record could not be written";
        return false;
    }
    // The descriptors' length and decimals bytes (offsets 16 and 17).
    const int fd = ::open(path_.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (error) *error = "the table cannot be reopened";
        return false;
    }
    bool ok = true;
    for (std::size_t i = 0; i < columns_.size() && ok; ++i) {
        const unsigned char bytes[2] = {static_cast<unsigned char>(columns_[i].width),
                                        static_cast<unsigned char>(columns_[i].decimals)};
        const off_t at = static_cast<off_t>(kHeaderSize + kFieldDescriptorSize * i + 16);
        ok = ::pwrite(fd, bytes, 2, at) == 2;
    }
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    if (!ok && error) *error = "the table's field descriptors cannot be written";
    return ok;
}

}  // namespace kz::exportw
