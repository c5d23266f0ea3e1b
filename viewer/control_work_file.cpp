/*
 * Keeps control records as a stream of small items in an unnamed temporary file and turns them
 * back into control entries. The write methods all end in writeItem, which appends at position_;
 * read takes items from position_ until the record's end item. Writing and reading share that one
 * position, so rewind must come between them. lastRecord_ remembers where the latest record began,
 * which lets backToLast offer it again.
 */
#include "viewer/control_work_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace kz::viewer {

const std::vector<WorkKey>& workKeys() {
    using K = WorkItemKind;
    // Built once, at the first call, and kept until the program ends, so pointers to its elements
    // stay valid.
    static const std::vector<WorkKey> keys = {
        {"RI_DISPERR", 18, K::Flag},   {"RI_BEGPAGE", 19, K::Number}, {"RI_ENDPAGE", 20, K::Number},
        {"RI_CHKTIME", 8, K::Text},    {"RI_COPIES", 21, K::Number},  {"RI_DSOURCE", 34, K::Text},
        {"RI_DB", 13, K::Text},        {"RI_INCLUDE", 10, K::Text},   {"RI_FONTFIL", 27, K::Text},
        {"RI_ID", kItemId, K::Number}, {"RI_LIBRARY", 5, K::Text},    {"RI_MASTER", 4, K::Text},
        {"RI_MEMO", 14, K::Text},      {"RI_NOESC", 16, K::Flag},     {"RI_OUTAPPN", 15, K::Flag},
        {"RI_OUTFILE", 7, K::Text},    {"RI_PRINTER", 9, K::Text},    {"RI_REPLACE", 33, K::Text},
        {"RI_REPORT", 6, K::Text},     {"RI_REPPICK", 47, K::Text},   {"RI_STATUS", 28, K::Flag},
        {"RI_TEST", 17, K::Flag},      {"RI_WPTR", 29, K::Text},      {"RI_WPORT", 30, K::Text},
        {"RI_WTITLE", 31, K::Text},    {"RI_EXPDST", 35, K::Text},    {"RI_FILTER", 11, K::Text},
        {"RI_WHERE", 12, K::Text},     {"RI_WBORDER", 36, K::Number}, {"RI_WCTRL", 37, K::Flag},
        {"RI_WHEIGHT", 38, K::Number}, {"RI_WLEFT", 39, K::Number},   {"RI_WMAX", 40, K::Flag},
        {"RI_WMIN", 41, K::Flag},      {"RI_WPARENT", 42, K::Number}, {"RI_WTOP", 43, K::Number},
        {"RI_WWIDTH", 44, K::Number},
    };
    return keys;
}

namespace {

// Null for a code outside the key table. The record marks, parameters, aliases, sorts and groups
// are not in it; read tests for those first.
const WorkKey* keyOfCode(std::uint8_t code) {
    for (const WorkKey& k : workKeys())
        if (k.code == code) return &k;
    return nullptr;
}

// Needs at least four bytes of data, which read checks beforehand. The lowest byte comes first: 2C
// 01 00 00 gives 0x012C, that is 300.
std::int32_t numberOf(const std::string& data) {
    std::uint8_t b[4] = {};
    std::memcpy(b, data.data(), 4);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                     static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
}

// A text item's data less its NUL.
std::string textOf(const std::string& data) {
    const std::size_t end = data.find('\0');
    return end == std::string::npos ? data : data.substr(0, end);
}

}  // namespace

ControlWorkFile::~ControlWorkFile() { close(); }

bool ControlWorkFile::create(std::string* error) {
    close();
    std::error_code ec;
    std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
    if (ec) folder = "/tmp";
    std::string name = (folder / "kqdrunXXXXXX").string();
    // mkostemp writes the final name over the X's, so it needs a buffer it may change. O_CLOEXEC
    // keeps the descriptor out of programs this process executes.
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    // Nothing is left behind, whatever ends the run.
    ::unlink(name.c_str());
    position_ = lastRecord_ = 0;
    return true;
}

void ControlWorkFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    position_ = lastRecord_ = 0;
}

bool ControlWorkFile::writeItem(std::uint8_t code, std::string_view data) {
    // The length field has 16 bits, so longer data is refused before a byte is written.
    if (fd_ < 0 || data.size() > 0xFFFF) return false;
    std::string item;
    item.reserve(3 + data.size());
    item += static_cast<char>(code);
    // Low byte first: 300 bytes of data give 2C, then 01.
    item += static_cast<char>(data.size() & 0xFF);
    item += static_cast<char>((data.size() >> 8) & 0xFF);
    item.append(data);
    std::size_t done = 0;
    // pwrite may take only part of the item or be interrupted by a signal; the loop goes on from
    // the first byte not yet written.
    while (done < item.size()) {
        const ssize_t n = ::pwrite(fd_, item.data() + done, item.size() - done, position_);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
        position_ += n;
    }
    return true;
}

bool ControlWorkFile::writeText(std::uint8_t code, std::string_view text) {
    // One byte is left for the NUL, so the data reaches at most 0xFFFF, the most writeItem takes.
    // A longer text is cut.
    std::string data(text.substr(0, 0xFFFE));
    data += '\0';
    return writeItem(code, data);
}

bool ControlWorkFile::writeNumber(std::uint8_t code, std::int32_t value) {
    // Taken as unsigned so that negative numbers keep their bit pattern: -2 is written as FE FF FF
    // FF, and numberOf gives -2 again.
    const auto u = static_cast<std::uint32_t>(value);
    const char data[4] = {static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                          static_cast<char>((u >> 16) & 0xFF), static_cast<char>((u >> 24) & 0xFF)};
    return writeItem(code, std::string_view(data, 4));
}

bool ControlWorkFile::writeFlag(std::uint8_t code, bool on) {
    const char data = on ? 1 : 0;
    return writeItem(code, std::string_view(&data, 1));
}

bool ControlWorkFile::rewind() {
    position_ = lastRecord_ = 0;
    return fd_ >= 0;
}

// Moves to the start of the last record whose start item was read, or to the file's beginning when
// there was none since create or rewind. A read that found no more records leaves this place
// unchanged.
void ControlWorkFile::backToLast() { position_ = lastRecord_; }

bool ControlWorkFile::readExactly(void* into, std::size_t n, bool& atEnd) {
    auto* p = static_cast<char*>(into);
    std::size_t done = 0;
    atEnd = false;
    while (done < n) {
        const ssize_t got = ::pread(fd_, p + done, n - done, position_);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            // True only when the file ends before the first byte wanted. An end after 2 of 3
            // bytes, or a read error, leaves it false, so that a torn item is not taken for the
            // end of the records.
            atEnd = got == 0 && done == 0;
            return false;
        }
        done += static_cast<std::size_t>(got);
        position_ += got;
    }
    return true;
}

int ControlWorkFile::read(ControlWorkRecord& out) {
    // Emptied first so that nothing of an earlier record stays. When the result is 1, it may hold
    // the entries taken before the fault.
    out = ControlWorkRecord{};
    if (fd_ < 0) return -1;
    const off_t start = position_;
    bool first = true;
    std::string parameter;
    int alias = 0;
    for (;;) {
        std::uint8_t head[3];
        bool atEnd = false;
        if (!readExactly(head, 3, atEnd)) {
            // Only an end in front of the record's start item is the normal end; once a record has
            // begun, its end item must come before the file ends.
            if (atEnd && first) return -1;
            return 1;
        }
        const std::size_t length = static_cast<std::size_t>(head[1]) | static_cast<std::size_t>(head[2]) << 8;
        std::string data(length, '\0');
        if (length && !readExactly(data.data(), length, atEnd)) return 1;
        const std::uint8_t code = head[0];
        if (first) {
            // A record must open with its start item. A second start item inside the record
            // matches no branch below and ends in 1 as well.
            if (code != kItemRecordStart) return 1;
            first = false;
            lastRecord_ = start;
            continue;
        }
        if (code == kItemRecordEnd) return 0;
        if (code == kItemParameterName) {
            parameter = textOf(data);
        } else if (code == kItemParameterValue) {
            // A name waits for the value item after it and serves only once; a value without a
            // name in front is dropped.
            if (!parameter.empty()) out.entries.push_back({parameter, textOf(data)});
            parameter.clear();
        } else if (code == kItemAlias) {
            out.entries.push_back({"RI_ALIAS" + std::to_string(++alias), textOf(data)});
        } else if (code == kItemSort || code == kItemGroup) {
            const char* prefix = code == kItemSort ? "RI_SORT" : "RI_GROUP";
            // The number comes from the entries already taken, with sorts and groups counted
            // apart: after RI_SORT1 and RI_GROUP1, the next sort item becomes RI_SORT2.
            int n = 1;
            for (const ControlEntry& e : out.entries)
                if (e.name.rfind(prefix, 0) == 0 && e.name.size() == std::strlen(prefix) + 1) ++n;
            out.entries.push_back({prefix + std::to_string(n), textOf(data)});
        } else if (const WorkKey* key = keyOfCode(code)) {
            switch (key->kind) {
            case WorkItemKind::Text: out.entries.push_back({key->name, textOf(data)}); break;
            case WorkItemKind::Number:
                // numberOf copies four bytes without looking at the size, so any other length must
                // stop here.
                if (length != 4) return 1;
                // RI_ID goes into the record's id and not among its entries.
                if (code == kItemId)
                    out.id = numberOf(data);
                else
                    out.entries.push_back({key->name, std::to_string(numberOf(data))});
                break;
            case WorkItemKind::Flag:
                if (length != 1) return 1;
                out.entries.push_back({key->name, data[0] ? "T" : "F"});
                break;
            }
        } else {
            return 1;
        }
    }
}

}  // namespace kz::viewer
