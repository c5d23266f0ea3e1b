/*
 * Appends lines to a log, rewrites it with its tail when it has grown too long, and works out the
 * command that shows it. Each function works from the path alone and keeps no state between calls.
 * Failures come back as false, with a reason where the caller passed a string for it.
 */
#include "launcher/set_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "launcher/launcher_text.h"
#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "platform/process/process.h"

namespace kz::launcher {

bool appendLogLine(const std::string& logPath, std::string_view line, std::string* error) {
    const int fd = ::open(logPath.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    const std::string text = std::string(line) + "\r\n";
    const bool ok = files::writeAll(fd, text.data(), text.size());
    // Saved before the close, which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (!ok && error) *error = std::strerror(err);
    return ok;
}

bool PurgeTextFile(const std::string& path, long limit, long keep, PurgeQuestion* ask, std::string* error) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    const auto size = static_cast<long>(std::filesystem::file_size(path, ec));
    if (ec || size < limit) return false;
    if (ask && !ask->confirm("Purge " + shownName(path) + " from " + std::to_string(size) + " to " +
                             std::to_string(keep) + " bytes?"))
        return false;
    const auto whole = files::readWholeFile(path);
    if (!whole) {
        if (error) *error = "cannot read " + shownName(path);
        return false;
    }
    // From byte (size - keep) on, less the first, partial line.
    const std::size_t from = keep >= size ? 0 : static_cast<std::size_t>(size - keep);
    std::string_view rest(*whole);
    // With size 1000 and keep 300 the cut is at byte 700. The size was taken before the file was
    // read, so the cut is held to what was really read.
    rest.remove_prefix(std::min(from, rest.size()));
    const std::size_t firstBreak = rest.find('\n');
    rest = firstBreak == std::string_view::npos ? std::string_view() : rest.substr(firstBreak + 1);
    std::string out;
    // Lines ending in LF alone get CR LF, and a last line without an ending gets one, so the
    // result may differ from keep by some bytes.
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        out.append(line);
        out.append("\r\n");
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }
    return files::writeFileAtomic(path, out, error);
}

LogViewerCommand logViewerCommand(const std::string& viewerSetting, const std::string& logPath) {
    LogViewerCommand c;
    std::size_t at = 0;
    // Runs of blanks yield no empty words. Quotes have no meaning here, so a program path with a
    // blank in it is split.
    while (at < viewerSetting.size()) {
        const std::size_t start = viewerSetting.find_first_not_of(' ', at);
        if (start == std::string::npos) break;
        const std::size_t end = viewerSetting.find(' ', start);
        const std::string word = viewerSetting.substr(start, end == std::string::npos ? end : end - start);
        if (c.program.empty())
            c.program = word;
        else
            c.args.push_back(word);
        at = end == std::string::npos ? viewerSetting.size() : end;
    }
    if (c.program.empty() || (codepage::equalNoCase(c.program, "Notepad") && !process::findInPath(c.program))) {
        c.program = "xdg-open";
        // The words after the program were meant for the one being replaced; an empty setting has
        // none.
        c.args.clear();
    }
    c.args.push_back(logPath);
    return c;
}

}  // namespace kz::launcher
