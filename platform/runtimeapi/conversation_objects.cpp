/*
 * Makes or opens a conversation's shared-memory page and two named semaphores, and holds them in
 * one move-only object. Both factories fill a local object step by step, so an early return runs
 * its destructor and release() undoes just what was reached. Only create() sets the owns flags;
 * the opening side closes its handles and leaves the names in place. The page carries the data and
 * the semaphores only signal, so a side writes the page before it posts.
 */
#include "platform/runtimeapi/conversation_objects.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace kz::runtimeapi {

namespace {

void setError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

std::string errnoText(const std::string& what, const std::string& name, int err) {
    return what + " " + name + ": " + std::strerror(err);
}

// An object this user may trust: a regular file of its own that neither
// group nor others may read or write.
bool privateToUser(const struct stat& st) {
    // Mode 0600 masked with 077 gives 0 and passes; 0640 leaves 040 and is refused. For a path
    // examined with lstat, a symbolic link fails the regular-file test.
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

}  // namespace

// "/K&ZStartu1p2-1" becomes "/dev/shm/sem.K&ZStartu1p2-1"; a name without a leading slash is
// appended unchanged.
std::string semaphoreFilePath(const std::string& name) {
    return "/dev/shm/sem." + (name.empty() || name[0] != '/' ? name : name.substr(1));
}

std::optional<ConversationObjects> ConversationObjects::create(const ConversationNames& names, std::string* error) {
    ConversationObjects o;
    o.names_ = names;
    // O_EXCL turns an existing name into an error, on which ViewerPeer::createOwn moves to its
    // next name.
    o.fd_ = ::shm_open(names.page.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (o.fd_ < 0) {
        setError(error, errnoText("cannot make", names.page, errno));
        return std::nullopt;
    }
    // Set only once the page is really ours: set earlier, a name clash would make release() unlink
    // another conversation's page.
    o.ownsPage_ = true;
    ::fchmod(o.fd_, 0600);
    // A new shared-memory object has length zero; without this, touching the mapping would raise
    // SIGBUS. The added bytes read as zero.
    if (::ftruncate(o.fd_, kConversationPageSize) != 0) {
        setError(error, errnoText("cannot size", names.page, errno));
        return std::nullopt;
    }
    void* p = ::mmap(nullptr, kConversationPageSize, PROT_READ | PROT_WRITE, MAP_SHARED, o.fd_, 0);
    if (p == MAP_FAILED) {
        setError(error, errnoText("cannot map", names.page, errno));
        return std::nullopt;
    }
    o.bytes_ = static_cast<std::uint8_t*>(p);
    // The count starts at 0, so the first wait blocks until the other side posts.
    o.start_ = ::sem_open(names.start.c_str(), O_CREAT | O_EXCL, 0600, 0);
    if (o.start_ == SEM_FAILED) {
        setError(error, errnoText("cannot make", names.start, errno));
        return std::nullopt;
    }
    o.ownsStart_ = true;
    o.event_ = ::sem_open(names.event.c_str(), O_CREAT | O_EXCL, 0600, 0);
    if (o.event_ == SEM_FAILED) {
        setError(error, errnoText("cannot make", names.event, errno));
        return std::nullopt;
    }
    o.ownsEvent_ = true;
    return o;
}

std::optional<ConversationObjects> ConversationObjects::open(const ConversationNames& names, std::string* error) {
    ConversationObjects o;
    o.names_ = names;
    o.fd_ = ::shm_open(names.page.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (o.fd_ < 0) {
        setError(error, errnoText("cannot open", names.page, errno));
        return std::nullopt;
    }
    struct stat st {};
    // fstat looks at the object already opened, not at whatever the name means now. A page shorter
    // than the mapping would fault when its missing part is touched.
    if (::fstat(o.fd_, &st) != 0 || !privateToUser(st) || st.st_size < static_cast<off_t>(kConversationPageSize)) {
        setError(error, names.page + " is not this user's own page");
        return std::nullopt;
    }
    void* p = ::mmap(nullptr, kConversationPageSize, PROT_READ | PROT_WRITE, MAP_SHARED, o.fd_, 0);
    if (p == MAP_FAILED) {
        setError(error, errnoText("cannot map", names.page, errno));
        return std::nullopt;
    }
    o.bytes_ = static_cast<std::uint8_t*>(p);
    // A semaphore is opened only when its file is this user's own: in the
    // shared folder (sticky) nobody else can then replace it before or
    // after the open, which the file's identity is checked against.
    auto openOwn = [&](const std::string& name) -> sem_t* {
        const std::string file = semaphoreFilePath(name);
        struct stat before {};
        if (::lstat(file.c_str(), &before) != 0 || !privateToUser(before)) {
            setError(error, name + " is not this user's own event");
            return SEM_FAILED;
        }
        // Without O_CREAT a semaphore that has vanished since the check is an error and is not
        // made anew.
        sem_t* s = ::sem_open(name.c_str(), 0);
        if (s == SEM_FAILED) {
            setError(error, errnoText("cannot open", name, errno));
            return SEM_FAILED;
        }
        struct stat after {};
        if (::lstat(file.c_str(), &after) != 0 || after.st_ino != before.st_ino || after.st_dev != before.st_dev) {
            ::sem_close(s);
            setError(error, name + " changed while it was opened");
            return SEM_FAILED;
        }
        return s;
    };
    o.start_ = openOwn(names.start);
    // The destructor of o unmaps and closes what was opened so far; with no owns flag set it
    // unlinks nothing.
    if (o.start_ == SEM_FAILED) return std::nullopt;
    o.event_ = openOwn(names.event);
    if (o.event_ == SEM_FAILED) return std::nullopt;
    return o;
}

ConversationObjects::~ConversationObjects() { release(); }

// The member initialisers have already put this object in the empty state, so the release() inside
// the assignment finds nothing to free.
ConversationObjects::ConversationObjects(ConversationObjects&& other) noexcept { *this = std::move(other); }

ConversationObjects& ConversationObjects::operator=(ConversationObjects&& other) noexcept {
    if (this == &other) return *this;
    // Must come before names_ is replaced, because release() unlinks by the old names.
    release();
    names_ = std::move(other.names_);
    ownsPage_ = other.ownsPage_;
    ownsStart_ = other.ownsStart_;
    ownsEvent_ = other.ownsEvent_;
    fd_ = other.fd_;
    bytes_ = other.bytes_;
    start_ = other.start_;
    event_ = other.event_;
    // Without this the moved-from object's destructor would unlink names and close handles the new
    // owner still uses.
    other.ownsPage_ = other.ownsStart_ = other.ownsEvent_ = false;
    other.fd_ = -1;
    other.bytes_ = nullptr;
    other.start_ = SEM_FAILED;
    other.event_ = SEM_FAILED;
    return *this;
}

// Unlinking removes only the names; a side that still has the objects open keeps them until it
// lets go. The fields are reset at the end, so a second call does nothing.
void ConversationObjects::release() {
    if (bytes_) ::munmap(bytes_, kConversationPageSize);
    if (fd_ >= 0) ::close(fd_);
    if (start_ != SEM_FAILED) ::sem_close(start_);
    if (event_ != SEM_FAILED) ::sem_close(event_);
    if (ownsPage_) ::shm_unlink(names_.page.c_str());
    if (ownsStart_) ::sem_unlink(names_.start.c_str());
    if (ownsEvent_) ::sem_unlink(names_.event.c_str());
    bytes_ = nullptr;
    fd_ = -1;
    start_ = event_ = SEM_FAILED;
    ownsPage_ = ownsStart_ = ownsEvent_ = false;
}

bool ConversationObjects::waitOn(sem_t* sem, std::chrono::milliseconds timeout) {
    if (sem == SEM_FAILED) return false;
    struct timespec deadline {};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    // A negative time counts as zero, which still takes an event that is already set.
    const long long ms = timeout.count() < 0 ? 0 : timeout.count();
    deadline.tv_sec += static_cast<time_t>(ms / 1000);
    deadline.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    // Carries into the seconds, since sem_clockwait refuses a nanosecond field of a full second or
    // more. 1500 ms from 10.7 s gives 11 s and 1200000000 ns, which becomes 12 s and 200000000 ns.
    if (deadline.tv_nsec >= 1000000000L) {
        deadline.tv_sec += 1;
        deadline.tv_nsec -= 1000000000L;
    }
    for (;;) {
        if (::sem_clockwait(sem, CLOCK_MONOTONIC, &deadline) == 0) return true;
        // A signal only restarts the wait; the deadline is absolute, so interruptions do not
        // lengthen it.
        if (errno != EINTR) return false;
    }
}

// ViewerPeer::leftStep uses this to pick up a step posted just before the viewer ended.
bool ConversationObjects::tryEvent() {
    if (event_ == SEM_FAILED) return false;
    for (;;) {
        if (::sem_trywait(event_) == 0) return true;
        if (errno != EINTR) return false;
    }
}

// Posts are counted, not merged: two without a wait between them let two later waits through.
void ConversationObjects::setStart() {
    if (start_ != SEM_FAILED) ::sem_post(start_);
}

void ConversationObjects::setEvent() {
    if (event_ != SEM_FAILED) ::sem_post(event_);
}

}  // namespace kz::runtimeapi
