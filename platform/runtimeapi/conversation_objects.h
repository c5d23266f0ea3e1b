#pragma once
// The shared objects of one conversation: the page as POSIX shared memory
// and the two events as POSIX named semaphores. The run-time library makes
// them (mode 0600, never over objects that exist already) and removes them
// at the end; the viewer opens them for one exchange at a time, and only
// when they belong to its own user and no one else may use them. Waits run
// on the monotonic clock.
#include <semaphore.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/runtimeapi/conversation_names.h"
#include "platform/runtimeapi/conversation_page.h"

namespace kz::runtimeapi {

class ConversationObjects {
public:
    // The library's side: makes the page (zero-filled) and both events
    // (not set). Nothing, with the reason in *error, when one of them exists
    // or cannot be made; what was made is removed again.
    static std::optional<ConversationObjects> create(const ConversationNames& names, std::string* error = nullptr);
    // The viewer's side: opens the three objects. Nothing when one is
    // missing, belongs to another user or is open to group or others.
    static std::optional<ConversationObjects> open(const ConversationNames& names, std::string* error = nullptr);

    ~ConversationObjects();
    ConversationObjects(ConversationObjects&& other) noexcept;
    ConversationObjects& operator=(ConversationObjects&& other) noexcept;
    ConversationObjects(const ConversationObjects&) = delete;
    ConversationObjects& operator=(const ConversationObjects&) = delete;

    ConversationPage page() { return ConversationPage(bytes_); }
    std::uint8_t* bytes() { return bytes_; }

    // Waits at most the time for the event; false when it did not come.
    bool waitStart(std::chrono::milliseconds timeout) { return waitOn(start_, timeout); }
    bool waitEvent(std::chrono::milliseconds timeout) { return waitOn(event_, timeout); }
    // Takes the event when it is set, without waiting.
    bool tryEvent();
    void setStart();
    void setEvent();

private:
    ConversationObjects() = default;
    void release();
    static bool waitOn(sem_t* sem, std::chrono::milliseconds timeout);

    ConversationNames names_;
    // Each object made by this side is removed when released.
    bool ownsPage_ = false, ownsStart_ = false, ownsEvent_ = false;
    int fd_ = -1;
    std::uint8_t* bytes_ = nullptr;
    sem_t* start_ = SEM_FAILED;
    sem_t* event_ = SEM_FAILED;
};

// The file that holds a named semaphore on this system (glibc keeps them
// under /dev/shm as "sem." + the name without its slash).
std::string semaphoreFilePath(const std::string& name);

}  // namespace kz::runtimeapi
