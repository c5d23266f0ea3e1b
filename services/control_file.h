#pragma once
// The reader of the viewers' control files: name=value lines such as
// RI_REPORT=SALES.REP, read from a byte range of a file (one control file,
// or one control record of a file holding several) into a list of entries.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kz {

struct ControlEntry {
    std::string name;
    std::string value;
};

// Status codes; 1 to 99 are errors.
enum ControlStatus : int {
    kControlOk = 0,
    kControlNoMemory = 1,
    kControlNotFound = 2,   // findEntry
    kControlDuplicate = 3,  // one name twice (without regard to case)
    kControlNoEntry = 4,    // nothing but blank lines, comments and sections
    kControlBadLine = 5,    // a line of 1,024 characters or more, or without '='
    kControlSkipped = 100,  // a comment or section line was skipped
};

constexpr std::size_t kControlLineMax = 1024;

// Where the bytes come from: a file range, or another source such as the
// page the run-time library shares with the viewer.
class ControlSource {
public:
    virtual ~ControlSource() = default;
    // The next byte, or -1 at the end of the range or on a read failure.
    virtual int next() = 0;
};

// A byte range [start, end) of an open file; end < 0 reads to the end.
class ControlFileRange : public ControlSource {
public:
    ControlFileRange(int fd, std::int64_t start, std::int64_t end);
    int next() override;

private:
    int fd_;
    std::int64_t pos_;
    std::int64_t end_;
    char buf_[4096];
    std::size_t have_ = 0, at_ = 0;
};

// Bytes held in memory.
class ControlTextSource : public ControlSource {
public:
    explicit ControlTextSource(std::string_view text) : text_(text) {}
    int next() override { return at_ < text_.size() ? static_cast<unsigned char>(text_[at_++]) : -1; }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

class CKzControlFile {
public:
    // The status of the last operation.
    int status() const { return status_; }
    // Values keep ';' and what follows it (the viewer's option); off by default.
    void setKeepSemicolons(bool keep) { keepSemicolons_ = keep; }

    // The entries of a file's byte range [start, end) (end < 0: to the end
    // of the file), in file order; nothing on failure, with the status set.
    std::optional<std::vector<ControlEntry>> readEntries(int fd, std::int64_t start, std::int64_t end);
    std::optional<std::vector<ControlEntry>> readEntries(const std::filesystem::path& file);
    std::optional<std::vector<ControlEntry>> readEntryList(ControlSource& source);

    // The entries of every readable line of a source the last read refused
    // (a bad line, a name given twice): a refused file still says, say,
    // whether its errors are to be shown, wherever it says so.
    const std::vector<ControlEntry>& entriesDespiteFailure() const { return partial_; }

    // The entry of that name (without regard to case): status 0; else
    // nothing and status 2.
    const ControlEntry* findEntry(std::string_view name, const std::vector<ControlEntry>& list);

private:
    enum class Line { Read, End, TooLong };
    int getChar();
    void ungetChar(unsigned char c);
    Line readLine(std::string& line);
    // True with an entry; false at the end of the range or on an error.
    bool readEntry(ControlEntry& entry);

    ControlSource* source_ = nullptr;
    int status_ = kControlOk;
    bool pushed_ = false;
    unsigned char pushedChar_ = 0;
    bool keepSemicolons_ = false;
    bool atStart_ = true;  // the next line read is the first of the source
    std::vector<ControlEntry> partial_;
};

}  // namespace kz
