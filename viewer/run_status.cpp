/*
 * Builds the status of a viewer run and delivers it as a text file, a one-record dBASE table, or
 * steps sent through a conversation. The free functions choose the file path and lay out the
 * bytes; RunStatus keeps the page and report counters and passes its page, report and message
 * events through one private write. The output is opened on the first event. A failed delivery
 * ends in lost, which throws ViewerExit. Once finish, or a message outside pick mode, has closed
 * the file, further writes are dropped.
 */
#include "viewer/run_status.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "viewer/conversation.h"
#include "viewer/viewer_exit.h"

namespace kz::viewer {

namespace {

// 32 bytes of table data, five field descriptors of 32, the 0x0D terminator and one zero byte: 32
// + 160 + 1 + 1 = 194. The record is written at this offset, so it must follow any change to the
// field list.
constexpr std::size_t kDbaseHeaderLength = 194;
// The deletion flag and the field widths: 1 + 1 + 80 + 2 + 9 + 5 = 98. dbaseStatusRecord must
// yield exactly this length, because closeFile places the end mark by it.
constexpr std::size_t kDbaseRecordLength = 98;
constexpr std::size_t kDbaseMessageWidth = 80;

bool hasSeparatorOrDrive(std::string_view s) { return s.find_first_of("\\/:") != std::string_view::npos; }

// An empty folder stays empty, so a name joined to it stays relative instead of landing in the
// root.
std::string withSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder;
}

// A counter right-aligned in its field; one too wide for it is written as
// the largest number the field holds, so the record keeps its places.
std::string numberField(int value, int width) {
    long long largest = 1;
    for (int i = 0; i < width; ++i) largest *= 10;
    // Width 2 gives 100 - 1 = 99, so 120 is written as "99"; a negative value such as -1 becomes "
    // 0".
    --largest;
    long long v = value < 0 ? 0 : value;
    if (v > largest) v = largest;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%*lld", width, v);
    return buf;
}

bool writeAll(int fd, std::string_view bytes, off_t at) {
    // pwrite may take fewer bytes than asked, so the loop resumes after those already written; a
    // call interrupted by a signal is repeated.
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Replaces the whole file through AtomicFile; a failure in open, write or commit gives false.
bool writeReplacing(const std::string& file, std::string_view bytes) {
    files::AtomicFile f{std::filesystem::path(file)};
    f.setDurable(false);
    return f.open() && f.write(bytes) && f.commit();
}

}  // namespace

StatusAlerts& noStatusAlerts() {
    static StatusAlerts none;
    return none;
}

StatusForm fileFormFor(RunMode mode) {
    return mode == RunMode::TextControlFile || mode == RunMode::CommandFile ? StatusForm::Text : StatusForm::Dbase;
}

namespace {

// A name in the start-up folder, as the file system spells it: the folder
// is kept as names are (ANSI), like the name.
std::string inStartupFolder(const StatusNameInputs& in, const std::string& name) {
    return files::resolvePath(withSlash(in.startupFolder) + name).string();
}

}  // namespace

std::string statusFileName(const StatusNameInputs& in) {
    if (in.sql) {
        // Always the text form; a /O name without a folder goes into the
        // start-up folder as it stands.
        if (in.mode != RunMode::PrintReport && in.oSwitch) {
            std::string name = *in.oSwitch;
            while (name.size() > 1 && files::isSeparator(name.back())) name.pop_back();
            if (auto existing = files::findExisting(name); existing && files::isDirectory(*existing))
                return withSlash(existing->string()) + kSqlStatusName;
            if (!hasSeparatorOrDrive(name)) return inStartupFolder(in, name);
            return files::resolvePath(name).string();
        }
        if (in.mode == RunMode::PrintReport || !in.hadArguments) return withSlash(in.linkFolder) + kSqlStatusName;
        return inStartupFolder(in, kSqlStatusName);
    }
    const bool text = fileFormFor(in.mode) == StatusForm::Text;
    const std::string defaultName = in.mode == RunMode::PrintReport ? kDbaseStatusName
                                    : text                          ? kTextStatusName
                                                                    : kDbaseStatusName;
    if (in.mode != RunMode::PrintReport && in.oSwitch) {
        // Trailing separators go first, so "out/" is looked up as "out"; a lone "/" is kept. An
        // existing directory then receives the default file name.
        std::string name = *in.oSwitch;
        while (name.size() > 1 && files::isSeparator(name.back())) name.pop_back();
        if (auto existing = files::findExisting(name); existing && files::isDirectory(*existing))
            return withSlash(existing->string()) + defaultName;
        if (!hasSeparatorOrDrive(name)) {
            // A bare name gets the extension before it is resolved: in Interactive mode "status"
            // becomes "status.DBF", while "status.txt" stays as it is.
            if (in.mode != RunMode::TextControlFile && files::extensionPart(name).empty()) name += ".DBF";
            return inStartupFolder(in, name);
        }
        return files::resolvePath(name).string();
    }
    if (in.mode == RunMode::PrintReport || !in.hadArguments) return withSlash(in.linkFolder) + defaultName;
    return inStartupFolder(in, defaultName);
}

std::string flattenLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            const char pair = c == '\r' ? '\n' : '\r';
            // Skipping the second half of a pair makes CR LF one blank, while LF LF still gives
            // two.
            if (i + 1 < text.size() && text[i + 1] == pair) ++i;
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::string dbaseStatusHeader() {
    // Starting from zeros matters: the record count, the unused descriptor bytes and the ends of
    // the field names are not set below.
    std::string h(kDbaseHeaderLength, '\0');
    h[0] = 3;
    // Lengths are stored low byte first: 194 becomes C2 00 and 98 becomes 62 00.
    h[8] = static_cast<char>(kDbaseHeaderLength & 0xFF);
    h[9] = static_cast<char>(kDbaseHeaderLength >> 8);
    h[10] = static_cast<char>(kDbaseRecordLength & 0xFF);
    h[11] = static_cast<char>(kDbaseRecordLength >> 8);
    struct Field {
        const char* name;
        char type;
        int width;
    };
    static const Field fields[] = {{"RO_ECODE", 'C', 1},
                                   {"RO_EMSG", 'C', 80},
                                   {"RO_REPORTS", 'N', 2},
                                   {"RO_PAGES", 'N', 9},
                                   {"RO_RIRECNO", 'N', 5}};
    std::size_t at = 32;
    for (const Field& f : fields) {
        // Each descriptor holds the name at offset 0, the type at 11 and the width at 16.
        for (std::size_t i = 0; f.name[i]; ++i) h[at + i] = f.name[i];
        h[at + 11] = f.type;
        h[at + 16] = static_cast<char>(f.width);
        at += 32;
    }
    h[at] = 0x0D;
    return h;
}

std::string dbaseStatusRecord(char letter, std::string_view message, int reports, int pages, int recordNumber) {
    // The leading blank is the dBASE deletion flag and marks the record as live.
    std::string r = " ";
    r += letter;
    // Cut or padded to exactly 80 bytes, so the number fields after it keep their offsets.
    std::string msg(message.substr(0, kDbaseMessageWidth));
    msg.resize(kDbaseMessageWidth, ' ');
    r += msg;
    r += numberField(reports, 2);
    r += numberField(pages, 9);
    r += numberField(recordNumber, 5);
    return r;
}

std::string textStatus(bool withCode, char letter, std::string_view message, int reports, int pages, int recordNumber,
                       bool sql) {
    std::string t = sql ? "[KQD Runtime output]\r\n" : "[KZD Runtime output]\r\n";
    if (withCode) {
        t += "RO_ECODE=";
        t += letter;
        t += "\r\nRO_EMSG=";
        t += message;
        t += "\r\n";
    }
    t += "RO_REPORTS=" + std::to_string(reports) + "\r\n";
    t += "RO_PAGES=" + std::to_string(pages) + "\r\n";
    t += "RO_RIRECNO=" + (recordNumber < 0 ? std::string() : std::to_string(recordNumber)) + "\r\n";
    return t;
}

bool writeRefusedStatus(const std::string& file, StatusForm form, bool sql, std::string_view message) {
    const std::string text = flattenLineBreaks(message);
    if (form == StatusForm::Text) return writeReplacing(file, textStatus(true, 'J', text, 0, 0, -1, sql));
    if (form != StatusForm::Dbase) return false;
    // The whole table is built in memory, 194 + 98 + 1 = 293 bytes, so it replaces the old file in
    // one go. The record number -1 shows as 0 here, but as an empty value in the text form.
    std::string table = dbaseStatusHeader();
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    table[1] = static_cast<char>(tm.tm_year);  // years since 1900
    table[2] = static_cast<char>(tm.tm_mon + 1);
    table[3] = static_cast<char>(tm.tm_mday);
    table[4] = 1;  // one record
    table += dbaseStatusRecord('J', text, 0, 0, -1);
    table += static_cast<char>(26);
    return writeReplacing(file, table);
}

RunStatus::RunStatus(RunValues& run, ViewerConversation* conversation, StatusAlerts& alerts)
    : run_(run), conversation_(conversation), alerts_(alerts) {
    // A conversation overrides the default dBASE form.
    if (conversation_) form_ = StatusForm::Conversation;
}

RunStatus::~RunStatus() {
    if (fd_ >= 0) ::close(fd_);
}

void RunStatus::lost() {
    lost_ = true;
    throw ViewerExit(ExitStatus::StatusLost);
}

void RunStatus::open() {
    if (open_) return;
    // Set before the attempt, so a failed open is not tried again by later events.
    open_ = true;
    if (form_ == StatusForm::Conversation) return;
    if (form_ == StatusForm::Text) {
        // The file starts empty; each report then replaces it whole.
        if (!writeReplacing(file_, "")) {
            alerts_.cannotOpenStatus(file_);
            lost();
        }
        return;
    }
    if (!writeReplacing(file_, dbaseStatusHeader())) return;  // stays closed: the first report ends the run
    // Opened after the replacement, so the descriptor refers to the new file, which write then
    // updates in place. If this fails, fd_ stays -1 and the next write calls lost.
    fd_ = ::open(file_.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
}

void RunStatus::write(bool withMessage, std::string_view message, char letter, int pagesValue) {
    if (lost_) lost();
    if (closed_) return;
    // -1 stands for a record number that was not given.
    const int record = run_.recordNumberGiven ? run_.controlRecordNumber : -1;
    switch (form_) {
    case StatusForm::Text:
        if (!writeReplacing(file_, textStatus(true, letter, message, reports_, pagesValue, record, sql_))) lost();
        return;
    case StatusForm::Dbase: {
        if (fd_ < 0) lost();
        const std::time_t now = std::time(nullptr);
        std::tm tm{};
        ::localtime_r(&now, &tm);
        // Bytes 1 to 7 of the table: three for the date, four for the record count, low byte
        // first.
        std::string head(7, '\0');
        head[0] = static_cast<char>(tm.tm_year);  // years since 1900
        head[1] = static_cast<char>(tm.tm_mon + 1);
        head[2] = static_cast<char>(tm.tm_mday);
        head[3] = 1;  // one record
        // The record goes in before the header counts it, so a reader does not find a count of 1
        // with no record behind it. Each status overwrites the previous one at offset 194.
        if (!writeAll(fd_, dbaseStatusRecord(letter, message, reports_, pagesValue, record),
                      static_cast<off_t>(kDbaseHeaderLength)) ||
            !writeAll(fd_, head, 1))
            lost();
        recordWritten_ = true;
        return;
    }
    case StatusForm::Conversation: {
        StatusSteps steps;
        steps.withMessage = withMessage;
        steps.message = std::string(message);
        steps.letter = letter;
        steps.reports = reports_;
        steps.pages = pagesValue;
        steps.recordNumber = record;
        if (!conversation_ || !conversation_->sendStatus(steps)) lost();
        return;
    }
    }
}

void RunStatus::report(std::string_view message) {
    open();
    messageWritten_ = true;
    // Closing here keeps the message as the final status, since write ignores later events.
    write(true, flattenLineBreaks(message), run_.statusLetter, pages_);
    // The message ends the viewer unless the reports are picked one by one.
    if (form_ != StatusForm::Conversation && run_.pickLetter != '?') closeFile();
}

void RunStatus::pageEvent(int outputPages) {
    open();
    // Counted even without a checkpoint, because reportEvent needs the total.
    ++pages_;
    // Only a page checkpoint writes here; the text form keeps its last
    // whole status meanwhile.
    if (run_.checkpoint != 'P') return;
    write(false, "", 'N', outputPages != 0 ? pages_ : 0);
}

void RunStatus::reportEvent() {
    open();
    // Taken before the reset: after a first report of three pages, the status says one report and
    // three pages, and the next report counts from 0.
    const int pagesValue = pages_;
    ++reports_;
    pages_ = 0;
    messageWritten_ = false;
    write(false, "", 'N', pagesValue);
}

void RunStatus::finish() {
    // An earlier loss is thrown again, so the run cannot end as if its status had been delivered.
    if (lost_) lost();
    if (form_ == StatusForm::Conversation) {
        if (!conversation_ || !conversation_->sendEnd()) lost();
        return;
    }
    closeFile();
}

void RunStatus::closeFile() {
    if (closed_) return;
    closed_ = true;
    if (fd_ < 0) return;
    const char eof = 26;
    // The end mark follows the record at 194 + 98 = 292, or the bare header at 194 when no record
    // was written.
    writeAll(fd_, std::string_view(&eof, 1),
             static_cast<off_t>(kDbaseHeaderLength + (recordWritten_ ? kDbaseRecordLength : 0)));
    ::close(fd_);
    fd_ = -1;
}

}  // namespace kz::viewer
