#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/dialogs/message_sink.h"

namespace kz::fuzz {

namespace {

struct Folder {
    std::filesystem::path path;
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kzfuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data())) path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
};

}  // namespace

const std::filesystem::path& workFolder() {
    static Folder folder;
    return folder.path;
}

std::filesystem::path writeInput(std::string_view name, const std::uint8_t* data, std::size_t size) {
    std::filesystem::path path = workFolder() / std::string(name);
    // A new file for every input: on ext4 a file cut to nothing, written and
    // closed is written out to the disk at once (its guard for programs that
    // replace a file that way), a disk wait per input that made a replay of
    // a few hundred files take seconds.
    ::unlink(path.c_str());
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n <= 0) std::abort();
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
    return path;
}

void quietMessages() {
    static bool set = false;
    if (set) return;
    set = true;
    setMessageHandler([](int, std::string_view) { return kIdOk; });
}

}  // namespace kz::fuzz
