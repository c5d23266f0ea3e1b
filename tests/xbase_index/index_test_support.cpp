#include "tests/xbase_index/index_test_support.h"

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "xbase/index/key_forms.h"

extern char** environ;

namespace kz::test {

namespace {

std::string firstKeyProbe(const IndexHandle& h, bool last) {
    const char letter = h.typeLetter();
    const bool text = letter == 'C' || h.kind == NtxIndex || (h.kind == Sig8410Index && h.typeCode() == 1);
    if (text) return last ? std::string(static_cast<std::size_t>(h.keyLength), '\xFF') : std::string();
    return numberKey(last ? kLargestNumber : kBlankNumber);
}

}  // namespace

std::vector<WalkedKey> walkIndex(IndexEngine& engine, IndexHandle* handle, int* endResult) {
    std::vector<WalkedKey> keys;
    std::uint32_t recno = 0;
    const bool descending = handle->descending && (handle->kind == CdxIndex || handle->kind == NsxIndex);
    const std::string probe = firstKeyProbe(*handle, descending);
    int rc = engine.SeekIndex(handle, probe, recno, probe.empty() ? 0 : handle->keyLength);
    if (rc != kNavFound && rc != kNavNotEqual) {
        if (endResult) *endResult = rc;
        return keys;
    }
    std::string key;
    rc = engine.GetCurrentIndexKey(handle, key, recno);
    while (rc == kNavFound) {
        keys.push_back({key, recno});
        rc = engine.NextIndexKey(handle, key, recno);
        if (keys.size() > 5000000) break;
    }
    if (endResult) *endResult = rc;
    return keys;
}

std::vector<WalkedKey> walkIndexBackward(IndexEngine& engine, IndexHandle* handle, int* endResult) {
    std::vector<WalkedKey> keys;
    // Run off the end, then step back.
    int rc = kNavFound;
    walkIndex(engine, handle, &rc);
    std::string key;
    std::uint32_t recno = 0;
    rc = engine.PrevIndexKey(handle, key, recno);
    while (rc == kNavFound) {
        keys.push_back({key, recno});
        rc = engine.PrevIndexKey(handle, key, recno);
        if (keys.size() > 5000000) break;
    }
    if (endResult) *endResult = rc;
    return keys;
}

std::vector<std::pair<std::string, std::uint32_t>> perlIndexKeys(const std::string& path, const std::string& tag,
                                                                 const std::string& type, bool* ok) {
    std::vector<std::pair<std::string, std::uint32_t>> out;
    if (ok) *ok = false;
    // The file, tag and type go in as arguments, never into the program text.
    const char* script =
        "use XBase::Index; my ($f,$t,$y)=@ARGV; my %o=(type=>$y); $o{tag}=$t if length $t;"
        "my $i=XBase::Index->new($f,%o) or die XBase::Index->errstr; $i->prepare_select;"
        "while(my ($k,$v)=$i->fetch){ print \"$v\\t$k\\n\" }";
    int fds[2];
    if (pipe(fds) != 0) return out;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> args = {"perl", "-e", script, path, tag, type};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "perl", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string text;
    if (rc == 0) {
        char buf[65536];
        ssize_t n;
        while ((n = read(fds[0], buf, sizeof buf)) > 0) text.append(buf, static_cast<std::size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    if (rc == 0) waitpid(pid, &status, 0);
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size();
        const std::string line = text.substr(at, nl - at);
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            out.emplace_back(line.substr(tab + 1), static_cast<std::uint32_t>(std::stoul(line.substr(0, tab))));
        at = nl + 1;
    }
    if (ok) *ok = true;
    return out;
}

void putLe16(std::string& s, std::size_t at, unsigned v) {
    s[at] = static_cast<char>(v & 0xFF);
    s[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
void putLe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}
void putBe32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
}

}  // namespace kz::test
