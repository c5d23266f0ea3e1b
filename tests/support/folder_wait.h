#pragma once
// Waiting for another program's files without sleeping: the condition is
// asked once, then again each time something changes in one of the watched
// folders (inotify), until it holds or the time limit has passed.
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <functional>
#include <vector>

namespace kz::test {

// Answers whether `done` held before `limit` passed. A folder that does not
// exist is not watched.
inline bool waitForFolderChange(const std::vector<std::filesystem::path>& folders, const std::function<bool()>& done,
                                std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd < 0) return done();
    for (const auto& f : folders)
        ::inotify_add_watch(
            fd, f.c_str(),
            IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB);
    // Watched before the first look, so that no change falls between them.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool held = done();
    while (!held) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            held = done();
            break;
        }
        std::array<char, 4096> events{};
        while (::read(fd, events.data(), events.size()) > 0) {}
        held = done();
    }
    ::close(fd);
    return held;
}

}  // namespace kz::test
