/*
 * Folder lookups read the environment at each call and throw when a variable is missing, so a
 * misconfigured run stops with the variable's name. The classes each change something outside
 * themselves (a folder on disk, a child process, the process locale) and deal with it again in
 * their destructors. ChildHolder works through a pair of pipes, and CommaDecimalLocale tries the
 * installed locale before it builds one.
 */
#include "tests/support/test_support.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace kz::test {

namespace {
// An empty value counts as unset; otherwise relative paths would silently resolve against the
// current folder.
fs::path envPath(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) throw std::runtime_error(std::string(name) + " is not set");
    return fs::path(value);
}
}  // namespace

fs::path sharedFixturesFolder() { return envPath("KZ_FIXTURES"); }

std::string sharedFixturesAbsence() {
    const fs::path folder = sharedFixturesFolder();
    // With the error code, a folder that cannot be examined counts as absent instead of throwing.
    // An unset KZ_FIXTURES still throws, from the line above.
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return {};
    return "Shared fixtures folder " + folder.string() + " is absent: this test reads it";
}

// Unset, empty and "0" mean no; any other text, even "no", means yes.
bool sharedFixturesRequired() {
    const char* value = std::getenv("KZ_REQUIRE_FIXTURES");
    return value && *value && std::string(value) != "0";
}

fs::path sharedFixture(const std::string& relative) {
    if (std::string absence = sharedFixturesAbsence(); !absence.empty()) throw std::runtime_error(absence);
    return sharedFixturesFolder() / relative;
}

fs::path sourceFile(const std::string& relative) { return envPath("KZ_SOURCE_DIR") / relative; }
fs::path sourceFolder() { return envPath("KZ_SOURCE_DIR"); }
fs::path buildFolder() { return envPath("KZ_BUILD_DIR"); }
fs::path moduleFolder() { return envPath("KZ_MODULE_DIR"); }

TempDir::TempDir() {
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string, and
    // path_ takes it only afterwards.
    std::string pattern = (fs::temp_directory_path() / "kztest-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error code keeps a failed removal from throwing out of a destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path.string());
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The command goes through the shell, so callers quote their paths. Its exit status is dropped: a
// failing command gives whatever it had printed.
std::string commandOutput(const std::string& command) {
    std::string text;
    if (FILE* p = ::popen(command.c_str(), "r")) {
        char buf[4096];
        while (std::size_t n = std::fread(buf, 1, sizeof buf, p)) text.append(buf, n);
        ::pclose(p);
    }
    return text;
}

std::string windowsSpelling(const fs::path& p) {
    std::string s = "C:" + p.string();
    for (char& c : s)
        if (c == '/') c = '\\';
    return s;
}

// The constructor returns only after the child has reported on take(), so held() is settled from
// then on. One pipe carries that report, the other the order to let go.
ChildHolder::ChildHolder(const std::function<bool()>& take, const std::function<void()>& onRelease) {
    int toChild[2], toParent[2];
    if (pipe(toChild) != 0) throw std::runtime_error("pipe failed");
    if (pipe(toParent) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        throw std::runtime_error("pipe failed");
    }
    pid_ = fork();
    if (pid_ == 0) {
        // Each side closes the ends it does not use. That way a read sees end of file when the
        // other process dies, instead of waiting for ever on its own copy of the write end.
        close(toChild[1]);
        close(toParent[0]);
        char c = take() ? 'y' : 'n';
        (void)!write(toParent[1], &c, 1);
        (void)!read(toChild[0], &c, 1);  // hold until told
        if (onRelease) onRelease();
        // _exit skips the exit handlers and the flushing of stdio buffers copied from the test
        // program, which would otherwise print their contents twice.
        _exit(0);
    }
    close(toChild[0]);
    close(toParent[1]);
    toChild_ = toChild[1];
    char c = 0;
    // A child that dies before reporting leaves read at 0, so held_ stays false.
    if (pid_ > 0) held_ = read(toParent[0], &c, 1) == 1 && c == 'y';
    close(toParent[0]);
    if (pid_ < 0) {
        close(toChild_);
        toChild_ = -1;
        throw std::runtime_error("fork failed");
    }
}

ChildHolder::~ChildHolder() { release(); }

void ChildHolder::release() {
    // Makes a second call, such as the destructor's after an explicit release, do nothing.
    if (pid_ <= 0) return;
    (void)!write(toChild_, "x", 1);
    close(toChild_);
    toChild_ = -1;
    int status = 0;
    // Returns once the child has exited, so onRelease has finished by then and a test can check
    // its effect.
    waitpid(pid_, &status, 0);
    pid_ = -1;
}

namespace {

// Asks printf itself, as a locale's name alone does not prove which decimal sign it writes.
bool writesDecimalComma() {
    char text[16];
    std::snprintf(text, sizeof text, "%.1f", 1.5);
    return std::string(text) == "1,5";
}

// The folder the locale is built into, once per process.
const fs::path& builtLocaleFolder() {
    static TempDir* dir = new TempDir();  // kept until the process ends
    return dir->path();
}

}  // namespace

CommaDecimalLocale::CommaDecimalLocale() {
    const char* current = std::setlocale(LC_ALL, nullptr);
    // Copied at once, because a later setlocale may overwrite the string it returned.
    saved_ = current ? current : "C";
    // Read before the early return below, as the destructor restores LOCPATH on every path.
    if (const char* p = std::getenv("LOCPATH")) {
        hadLocpath_ = true;
        savedLocpath_ = p;
    }
    const char* kName = "de_DE.UTF-8";
    if (std::setlocale(LC_ALL, kName) && writesDecimalComma()) {
        active_ = true;
        return;
    }
    const fs::path folder = builtLocaleFolder();
    std::error_code ec;
    // A later object in the same process finds the locale already built and skips localedef.
    if (!fs::exists(folder / kName, ec)) {
        const std::string cmd = "localedef -c -i de_DE -f UTF-8 '" + (folder / kName).string() + "' >/dev/null 2>&1";
        // The result is not examined: the setlocale and printf check below decides whether the
        // build worked.
        [[maybe_unused]] const int rc = std::system(cmd.c_str());
    }
    // The C library looks for locales where LOCPATH points, so it must be set before the second
    // setlocale.
    setenv("LOCPATH", folder.c_str(), 1);
    if (std::setlocale(LC_ALL, kName) && writesDecimalComma()) {
        active_ = true;
        return;
    }
    why_ =
        "no comma-decimal locale: de_DE.UTF-8 is not installed and localedef could not build it "
        "(the locales package holds its sources)";
}

CommaDecimalLocale::~CommaDecimalLocale() {
    std::setlocale(LC_ALL, saved_.c_str());
    // The flag tells a variable that was unset from one that was set but empty.
    if (hadLocpath_)
        setenv("LOCPATH", savedLocpath_.c_str(), 1);
    else
        unsetenv("LOCPATH");
}

}  // namespace kz::test
