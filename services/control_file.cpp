#include "services/control_file.h"

#include <cerrno>
#include <fcntl.h>
#include <new>
#include <unordered_set>
#include <unistd.h>

#include "platform/codepage/codepage.h"
#include "platform/codepage/outside_text.h"
#include "platform/files/file_ops.h"

namespace kz {
namespace {

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\v'; }

void trimRight(std::string& s) {
    while (!s.empty() && isWhite(s.back())) s.pop_back();
}

}  // namespace

ControlFileRange::ControlFileRange(int fd, std::int64_t start, std::int64_t end)
    : fd_(fd), pos_(start < 0 ? 0 : start), end_(end) {}

int ControlFileRange::next() {
    if (at_ == have_) {
        std::size_t want = sizeof buf_;
        if (end_ >= 0) {
            if (pos_ >= end_) return -1;
            want = static_cast<std::size_t>(std::min<std::int64_t>(end_ - pos_, static_cast<std::int64_t>(want)));
        }
        ssize_t n;
        do {
            n = ::pread(fd_, buf_, want, pos_);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) return -1;
        pos_ += n;
        have_ = static_cast<std::size_t>(n);
        at_ = 0;
    }
    return static_cast<unsigned char>(buf_[at_++]);
}

int CKzControlFile::getChar() {
    if (pushed_) {
        pushed_ = false;
        return pushedChar_;
    }
    int c = source_ ? source_->next() : -1;
    return c < 0 ? 0 : c;  // the end of the range reads as 0
}

void CKzControlFile::ungetChar(unsigned char c) {
    pushedChar_ = c;
    pushed_ = true;
}

CKzControlFile::Line CKzControlFile::readLine(std::string& line) {
    line.clear();
    int c = getChar();
    if (c == 0) return Line::End;
    for (;; c = getChar()) {
        if (c == 0) {
            ungetChar(0);  // the next call ends the range
            return Line::Read;
        }
        if (c == '\n' || c == '\r') {
            int d = getChar();
            const bool pair = (c == '\r' && d == '\n') || (c == '\n' && d == '\r');
            if (!pair) ungetChar(static_cast<unsigned char>(d));
            return Line::Read;
        }
        if (c == 12 || c == 26) return Line::Read;
        if (line.size() + 1 >= kControlLineMax) {
            status_ = kControlBadLine;
            // The rest of the line is passed over, so that a reading that
            // goes on starts at the next line.
            while (c != 0 && c != '\n' && c != '\r' && c != 12 && c != 26) c = getChar();
            if (c == 0) ungetChar(0);
            return Line::TooLong;
        }
        line += static_cast<char>(c);
    }
}

bool CKzControlFile::readEntry(ControlEntry& entry) {
    std::string line;
    for (;;) {
        Line got = readLine(line);
        if (got != Line::Read) return false;
        // Editors that save UTF-8 may start the file with a byte-order mark:
        // it belongs to no name.
        if (atStart_ && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        atStart_ = false;
        std::size_t first = 0;
        while (first < line.size() && isWhite(line[first])) ++first;
        if (first == line.size()) continue;
        if (line[first] == ';' || line[first] == '[') {
            status_ = kControlSkipped;
            continue;
        }
        std::size_t eq = line.find('=', first);
        if (eq == std::string::npos) {
            status_ = kControlBadLine;
            return false;
        }
        entry.name.assign(line, first, eq - first);
        trimRight(entry.name);
        std::size_t v = eq + 1;
        // The scope limits keep their leading blanks: they are part of a key.
        if (!codepage::equalNoCase(entry.name, "RI_LOSCOPE") && !codepage::equalNoCase(entry.name, "RI_HISCOPE"))
            while (v < line.size() && isWhite(line[v])) ++v;
        std::size_t vend = keepSemicolons_ ? std::string::npos : line.find(';', v);
        entry.value.assign(line, v, vend == std::string::npos ? std::string::npos : vend - v);
        trimRight(entry.value);
        return true;
    }
}

namespace {

// A control file is read as UTF-8 when all it holds is well-formed UTF-8
// (as a Linux editor writes it), else as the ANSI text Windows programs
// write; inside, names and values are ANSI either way.
void takeInAnsi(std::vector<ControlEntry>& list) {
    for (const ControlEntry& e : list)
        if (!codepage::isUtf8(e.name) || !codepage::isUtf8(e.value)) return;
    for (ControlEntry& e : list) {
        e.name = codepage::ansiFromOutside(e.name);
        e.value = codepage::ansiFromOutside(e.value);
    }
}

}  // namespace

std::optional<std::vector<ControlEntry>> CKzControlFile::readEntryList(ControlSource& source) {
    status_ = kControlOk;
    source_ = &source;
    pushed_ = false;
    atStart_ = true;
    std::vector<ControlEntry> list;
    partial_.clear();
    try {
        ControlEntry entry;
        while (readEntry(entry)) list.push_back(std::move(entry));
        if (status_ == kControlBadLine) {
            // The source is refused, but the lines after the bad one are
            // still read: what they say (whether errors are shown) holds
            // for the refusal too.
            for (;;) {
                status_ = kControlOk;
                if (readEntry(entry)) {
                    partial_.push_back(std::move(entry));
                } else if (status_ != kControlBadLine) {
                    break;  // the end of the source
                }
            }
            status_ = kControlBadLine;
        }
    } catch (const std::bad_alloc&) {
        status_ = kControlNoMemory;
    }
    source_ = nullptr;
    if (status_ >= 1 && status_ <= 99) {
        list.insert(list.end(), std::make_move_iterator(partial_.begin()), std::make_move_iterator(partial_.end()));
        takeInAnsi(list);
        partial_ = std::move(list);
        return std::nullopt;
    }
    takeInAnsi(list);
    if (list.empty()) {
        status_ = kControlNoEntry;
        return std::nullopt;
    }
    // Names folded to upper case in a set: a file of many lines must not
    // cost a comparison of every pair.
    try {
        std::unordered_set<std::string> seen;
        seen.reserve(list.size());
        for (const auto& e : list) {
            if (!seen.insert(codepage::upper(e.name)).second) {
                status_ = kControlDuplicate;
                partial_ = std::move(list);
                return std::nullopt;
            }
        }
    } catch (const std::bad_alloc&) {
        status_ = kControlNoMemory;
        return std::nullopt;
    }
    return list;
}

std::optional<std::vector<ControlEntry>> CKzControlFile::readEntries(int fd, std::int64_t start, std::int64_t end) {
    ControlFileRange range(fd, start, end);
    return readEntryList(range);
}

std::optional<std::vector<ControlEntry>> CKzControlFile::readEntries(const std::filesystem::path& file) {
    // A folder, a device or a pipe is no control file.
    const int fd = files::openRegularFile(file);
    if (fd < 0) {
        // An unreadable file holds no entries.
        status_ = kControlNoEntry;
        return std::nullopt;
    }
    auto list = readEntries(fd, 0, -1);
    ::close(fd);
    return list;
}

const ControlEntry* CKzControlFile::findEntry(std::string_view name, const std::vector<ControlEntry>& list) {
    for (const auto& e : list) {
        if (codepage::equalNoCase(e.name, name)) {
            status_ = kControlOk;
            return &e;
        }
    }
    status_ = kControlNotFound;
    return nullptr;
}

}  // namespace kz
