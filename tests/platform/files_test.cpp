/*
 * Checks how stored Windows-style paths are split, mapped and looked up, and how files are
 * created, replaced, swept and read through a small buffer. Tests that touch the disk work in a
 * TempDir and judge the outcome from the folder itself: its entries, modes and contents. The UNC
 * root, umask, write fault plan and environment belong to the whole process, so tests that change
 * them set them back for those that follow. Forked children supply ids of ended processes and a
 * save cut off half-way, which the cleanup tests need.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <set>

#include "platform/files/file_ops.h"
#include "platform/files/process_temp_file.h"
#include "platform/files/path_names.h"
#include "platform/files/xb_file.h"
#include "platform/files/xb_file_reader.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
namespace files = kz::files;
using kz::test::TempDir;
using kz::test::windowsSpelling;

TEST(PathNames, Parts) {
    // Directory plus name gives back the whole path, so the directory keeps its trailing
    // separator, or the bare "C:" of a drive-relative path. The extension comes without its dot
    // and starts after the last one: "report.v1.rep" gives "rep". A dot in a folder does not
    // count, so "dir.d\NOEXT" has no extension.
    const struct {
        const char* path;
        const char* dir;
        const char* name;
        const char* ext;
    } cases[] = {
        {"C:\\DATA\\CUSTOMER.DBF", "C:\\DATA\\", "CUSTOMER.DBF", "DBF"},
        {"\\\\server\\share\\x.ndx", "\\\\server\\share\\", "x.ndx", "ndx"},
        {"/home/u/report.v1.rep", "/home/u/", "report.v1.rep", "rep"},
        {"C:X.DBF", "C:", "X.DBF", "DBF"},
        {"NAME", "", "NAME", ""},
        {"dir.d\\NOEXT", "dir.d\\", "NOEXT", ""},
        {"", "", "", ""},
    };
    for (auto c : cases) {
        EXPECT_EQ(files::directoryPart(c.path), c.dir) << c.path;
        EXPECT_EQ(files::fileNamePart(c.path), c.name) << c.path;
        EXPECT_EQ(files::extensionPart(c.path), c.ext) << c.path;
    }
    // The dot in the folder "A.B" must survive both calls, whether or not the name has an
    // extension to replace. An empty new extension drops the dot too, turning "x.tar.gz" into
    // "x.tar".
    EXPECT_EQ(files::replaceExtension("C:\\A.B\\ORDERS.MDX", "NDX"), "C:\\A.B\\ORDERS.NDX");
    EXPECT_EQ(files::replaceExtension("C:\\A.B\\ORDERS", "NDX"), "C:\\A.B\\ORDERS.NDX");
    EXPECT_EQ(files::replaceExtension("x.tar.gz", ""), "x.tar");
    // A separator is added where the folder lacks one, and it follows the folder's style: a
    // backslash after "C:\DATA", a slash after "/srv/data".
    EXPECT_EQ(files::joinPath("C:\\DATA", "X.DBF"), "C:\\DATA\\X.DBF");
    EXPECT_EQ(files::joinPath("C:\\DATA\\", "X.DBF"), "C:\\DATA\\X.DBF");
    EXPECT_EQ(files::joinPath("/srv/data", "x.dbf"), "/srv/data/x.dbf");
    EXPECT_TRUE(files::isUncPath("\\\\s\\x"));
    EXPECT_FALSE(files::isUncPath("\\x"));
    EXPECT_TRUE(files::hasDrive("c:"));
    EXPECT_FALSE(files::hasDrive("1:"));
}

TEST(PathNames, NativeMapping) {
    // The drive letter has no native counterpart and is dropped, leaving the rest rooted at "/".
    EXPECT_EQ(files::toNativePath("C:\\DATA\\X.DBF"), fs::path("/DATA/X.DBF"));
    EXPECT_EQ(files::toNativePath("rel\\x.dbf"), fs::path("rel/x.dbf"));
    // Stored names hold é as the single byte E9 while native names hold the character U+00E9, so
    // this call and the next must undo each other.
    EXPECT_EQ(files::toNativePath("caf\xE9.dbf"), fs::path("caf\u00E9.dbf"));
    EXPECT_EQ(files::fromNativePath(fs::path("caf\u00E9.dbf")), "caf\xE9.dbf");
    fs::path saved = files::uncRoot();
    files::setUncRoot("/mnt/shares");
    // Server and share become the first two folders below the UNC root, with their case left as
    // written.
    EXPECT_EQ(files::toNativePath("\\\\SRV\\Share\\a\\b.dbf"), fs::path("/mnt/shares/SRV/Share/a/b.dbf"));
    files::setUncRoot(saved);
}

TEST(PathNames, FindsFilesWithoutRegardToCase) {
    TempDir tmp;
    fs::create_directories(tmp / "data" / "sub");
    kz::test::writeFile(tmp / "data" / "customer.dbf", "x");
    kz::test::writeFile(tmp / "data" / "sub" / "caf\u00E9.txt", "x");
    const std::string base = windowsSpelling(tmp.path());

    // Folder and file names are both matched without regard to case: DATA finds "data" and
    // CUSTOMER.DBF finds "customer.dbf".
    auto found = files::findExisting(base + "\\DATA\\CUSTOMER.DBF");
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, tmp / "data" / "customer.dbf");
    found = files::findExisting(base + "\\Data\\SUB\\CAF\xC9.TXT");  // accented letter folded too
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, tmp / "data" / "sub" / "caf\u00E9.txt");
    EXPECT_FALSE(files::findExisting(base + "\\DATA\\ORDERS.DBF"));
    // A folder missing on the way gives an empty result, just as a missing file does.
    EXPECT_FALSE(files::findExisting(base + "\\NOWHERE\\CUSTOMER.DBF"));
    EXPECT_FALSE(files::findExisting(""));

    // Names that differ only in case: the exact one, else the first in
    // byte order, so the same stored name always means the same file.
    for (const char* name : {"Mixed.TXT", "MIXED.TXT", "mixed.txt"}) kz::test::writeFile(tmp / "data" / name, name);
    EXPECT_EQ(files::findExisting(base + "\\DATA\\mixed.txt"), tmp / "data" / "mixed.txt");
    // No stored name matches this spelling exactly. In byte order capitals precede small letters,
    // so MIXED.TXT comes before Mixed.TXT, which comes before mixed.txt, and the first wins.
    EXPECT_EQ(files::findExisting(base + "\\DATA\\mIxEd.TxT"), tmp / "data" / "MIXED.TXT");

    // A file about to be written goes into the folder found.
    EXPECT_EQ(files::resolvePath(base + "\\DATA\\NEW.DBF"), tmp / "data" / "NEW.DBF");

    fs::path saved = files::uncRoot();
    // With the temporary folder as root, DATA is taken as the server and SUB as the share, so this
    // shows that those two parts are matched without regard to case as well.
    files::setUncRoot(tmp.path());
    found = files::findExisting("\\\\DATA\\SUB\\Caf\xE9.TXT");
    // Restored before the assertion, because a failed ASSERT returns from the test at once and
    // would leave the root changed for later tests.
    files::setUncRoot(saved);
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, tmp / "data" / "sub" / "caf\u00E9.txt");
}

TEST(FileOps, FileTests) {
    TempDir tmp;
    kz::test::writeFile(tmp / "a.txt", "abc");
    EXPECT_TRUE(files::fileExists(tmp / "a.txt"));
    EXPECT_TRUE(files::canOpenForRead(tmp / "a.txt"));
    EXPECT_FALSE(files::canOpenForRead(tmp / "none.txt"));
    // Opening a folder read-only succeeds at the system level, so a folder has to be told apart
    // from a file explicitly.
    EXPECT_FALSE(files::canOpenForRead(tmp.path()));
    EXPECT_TRUE(files::isDirectory(tmp.path()));
    EXPECT_FALSE(files::isDirectory(tmp / "a.txt"));
    EXPECT_FALSE(files::isDirectory(""));
    EXPECT_TRUE(files::canCreate(tmp / "b.txt"));
    EXPECT_FALSE(files::fileExists(tmp / "b.txt"));  // the probe leaves nothing behind
    // Probing a file that exists must leave it in place; the removal below still finds it.
    EXPECT_TRUE(files::canCreate(tmp / "a.txt"));
    EXPECT_FALSE(files::canCreate(tmp / "no" / "c.txt"));
    EXPECT_TRUE(files::removeFile(tmp / "a.txt"));
    EXPECT_FALSE(files::removeFile(tmp / "a.txt"));
    // The folder is empty by now, so a general remove call would delete it. The refusal has to
    // come from its being a folder.
    EXPECT_FALSE(files::removeFile(tmp.path()));
}

TEST(FileOps, PrivateFolderIsMadeClosedAndLooseOnesAreRefused) {
    TempDir tmp;
    std::string error;
    ASSERT_TRUE(files::ensurePrivateFolder(tmp / "work", &error)) << error;
    struct stat st;
    ASSERT_EQ(::stat((tmp / "work").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_TRUE(files::ensurePrivateFolder(tmp / "work"));  // again: still fine

    // The mode is set by chmod because the one create_directory gives depends on the umask. 0755
    // lets others list and enter the folder, which is enough for refusal.
    fs::create_directory(tmp / "loose");
    ::chmod((tmp / "loose").c_str(), 0755);
    EXPECT_FALSE(files::ensurePrivateFolder(tmp / "loose", &error));
    EXPECT_NE(error.find("other users"), std::string::npos);

    // The link leads to a folder that passed above, so the link itself is the sole reason for
    // refusal.
    fs::create_directory_symlink(tmp / "work", tmp / "link");
    EXPECT_FALSE(files::ensurePrivateFolder(tmp / "link"));

    kz::test::writeFile(tmp / "file", "");
    EXPECT_FALSE(files::ensurePrivateFolder(tmp / "file"));

    // Giving a folder to another user takes root, so this part is skipped otherwise. Mode 0700 is
    // acceptable, which leaves the owner as the one thing wrong.
    if (::geteuid() == 0) {
        fs::create_directory(tmp / "foreign");
        ::chmod((tmp / "foreign").c_str(), 0700);
        ASSERT_EQ(::chown((tmp / "foreign").c_str(), 4321, 4321), 0);
        EXPECT_FALSE(files::ensurePrivateFolder(tmp / "foreign", &error));
        EXPECT_NE(error.find("another user"), std::string::npos);
    }

    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    // Copied because the setenv below may invalidate the pointer that getenv returned.
    std::string savedValue = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    // The first call makes "kzreport" under XDG_RUNTIME_DIR. Once that folder is loosened to 0755,
    // the second call has to choose one directly under /tmp instead.
    auto folder = files::privateWorkFolder(&error);
    ::chmod((tmp / "kzreport").c_str(), 0755);  // loosened by someone: passed over
    auto fallback = files::privateWorkFolder(&error);
    // The variable goes back before the assertions, since a failing ASSERT would leave the test
    // early.
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
    ASSERT_TRUE(folder) << error;
    EXPECT_EQ(*folder, tmp / "kzreport");
    ASSERT_TRUE(fallback) << error;
    EXPECT_EQ(fallback->parent_path(), fs::path("/tmp"));
}

TEST(FileOps, TempFilesAreExclusiveAndPrivate) {
    TempDir tmp;
    std::set<fs::path> names;
    for (int i = 0; i < 20; ++i) {
        auto t = files::createTempFile(tmp.path(), "srt", "tmp");
        ASSERT_TRUE(t);
        // The files stay on disk through the loop, so twenty names must coexist; insert reports
        // false in second if one repeats.
        EXPECT_TRUE(names.insert(t->path).second);
        EXPECT_EQ(t->path.parent_path(), tmp.path());
        // rfind with position 0 can match only at the start, so this is a test for the prefix.
        EXPECT_EQ(t->path.filename().string().rfind("srt", 0), 0u);
        EXPECT_EQ(t->path.extension(), ".tmp");
        struct stat st;
        // The mode is read through the returned descriptor, which ties the check to the file that
        // was opened rather than to its name.
        ASSERT_EQ(::fstat(t->fd, &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        ::close(t->fd);
    }
    std::string error;
    EXPECT_FALSE(files::createTempFile(tmp / "missing", "x", "tmp", &error));
    EXPECT_FALSE(error.empty());
}

TEST(FileOps, AtomicReplaceKeepsTheOldFileUntilCommit) {
    TempDir tmp;
    // The target gets mode 0640, which differs both from the 0600 of temporary files and from the
    // usual 0644, so finding 0640 after the replacement proves that the old file's mode was
    // carried over.
    const fs::path target = tmp / "settings.ini";
    kz::test::writeFile(target, "old");
    ::chmod(target.c_str(), 0640);
    {
        // Written text goes to a temporary file in the target's folder and reaches the target on
        // commit. The inner block ends the object's life without one, so its destructor has to
        // clean up.
        files::AtomicFile f(target);
        ASSERT_TRUE(f.open());
        ASSERT_TRUE(f.write("half"));
        EXPECT_EQ(kz::test::readFile(target), "old");
        // Dropped without commit: old file whole, temp gone.
    }
    EXPECT_EQ(kz::test::readFile(target), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);

    ASSERT_TRUE(files::writeFileAtomic(target, "new"));
    EXPECT_EQ(kz::test::readFile(target), "new");
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 1);

    // The umask is fixed so the expected mode does not depend on who runs the test: 0666 without
    // the bits of 022 is 0644.
    mode_t old = ::umask(022);
    ASSERT_TRUE(files::writeFileAtomic(tmp / "fresh.ini", "x"));  // a new file: the usual mode
    ::umask(old);
    ASSERT_EQ(::stat((tmp / "fresh.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);

    std::string error;
    EXPECT_FALSE(files::writeFileAtomic(tmp / "no" / "x.ini", "x", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(files::readWholeFile(target).value_or(""), "new");
    EXPECT_FALSE(files::readWholeFile(tmp / "none"));
}

namespace {

// The id of a process that has ended.
pid_t endedProcess() {
    // The child must be collected by waitpid. Until then it remains as a zombie whose id still
    // answers to a signal check, and it would pass for a living process.
    const pid_t pid = ::fork();
    // _exit skips the exit handlers and buffered output the child inherited from the test program.
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

// Counts direct entries, names with a leading dot included, so leftover hidden temporary files
// show up. It does not descend into subfolders.
std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

}  // namespace

// An environment variable set (or unset) for one test, put back after.
namespace {

class EnvironmentValue {
public:
    // A null value unsets the variable. The old value is copied before the change, because setenv
    // may invalidate what getenv returned.
    EnvironmentValue(const char* name, const char* value) : name_(name) {
        const char* was = std::getenv(name);
        had_ = was != nullptr;
        if (had_) saved_ = was;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    // Being a destructor, this also runs when a failed ASSERT leaves the test early.
    ~EnvironmentValue() {
        if (had_)
            ::setenv(name_, saved_.c_str(), 1);
        else
            ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly after someone else had changed it.
    EnvironmentValue(const EnvironmentValue&) = delete;
    EnvironmentValue& operator=(const EnvironmentValue&) = delete;

private:
    // The pointer is kept, not the text, so the name must outlive the object; the callers here
    // pass literals.
    const char* name_;
    // Tells an unset variable from one set to an empty text, since saved_ is empty in both cases.
    bool had_ = false;
    std::string saved_;
};

}  // namespace

// TMPDIR, when it names a folder, holds the work folder and nothing else
// does: a loose folder there is refused, not traded for one outside it.
// Its scratch files have no name.
TEST(FileOps, TheWorkFolderFollowsTmpdir) {
    TempDir tmp;
    // This folder is a valid choice for XDG_RUNTIME_DIR, so a refusal further down shows that a
    // loose TMPDIR folder does not fall through to it.
    fs::create_directory(tmp / "run");
    ::chmod((tmp / "run").c_str(), 0700);
    fs::create_directory(tmp / "t");
    const EnvironmentValue runtime("XDG_RUNTIME_DIR", (tmp / "run").c_str());
    const fs::path own = tmp / "t" / ("kzreport-" + std::to_string(::geteuid()));
    std::string error;
    {
        const EnvironmentValue tmpdir("TMPDIR", (tmp / "t").c_str());
        const auto folder = files::privateWorkFolder(&error);
        ASSERT_TRUE(folder) << error;
        EXPECT_EQ(*folder, own);
        struct stat st;
        ASSERT_EQ(::stat(own.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0700u);
        std::FILE* scratch = files::openScratchFile(&error);
        ASSERT_NE(scratch, nullptr) << error;
        EXPECT_GE(std::fputs("scratch", scratch), 0);
        // The scratch file is open and written to, yet the folder lists nothing, so no other
        // program can find it by name.
        EXPECT_EQ(entries(own), 0u);
        std::fclose(scratch);

        ::chmod(own.c_str(), 0755);
        EXPECT_FALSE(files::privateWorkFolder(&error));
        EXPECT_NE(error.find("other users"), std::string::npos) << error;
        // Work files depend on the same folder check, so they are refused along with it.
        EXPECT_FALSE(files::createWorkFile("KZD", "TOT"));
        ::chmod(own.c_str(), 0700);
    }
    // A relative TMPDIR would move with the current folder: not taken.
    const EnvironmentValue relative("TMPDIR", "t");
    // The inner block has put TMPDIR back and the relative value is passed over, so
    // XDG_RUNTIME_DIR decides. There the folder is plain "kzreport", without the user id.
    const auto folder = files::privateWorkFolder(&error);
    ASSERT_TRUE(folder) << error;
    EXPECT_EQ(*folder, tmp / "run" / "kzreport");
    EXPECT_FALSE(fs::exists(tmp / "run" / "t"));
}

TEST(FileOps, AtomicReplaceThroughALinkKeepsTheLink) {
    TempDir tmp;
    fs::create_directory(tmp / "real");
    kz::test::writeFile(tmp / "real" / "orders.kzd", "old");
    // This target is relative and counts from the link's own folder, not the current one; the
    // second link's target is absolute.
    fs::create_symlink("real/orders.kzd", tmp / "orders.kzd");
    fs::create_symlink(tmp / "orders.kzd", tmp / "second-link.kzd");  // a link to a link
    // Renaming a temporary file onto the link would replace the link itself, so the chain must be
    // followed to the real file first.
    ASSERT_TRUE(files::writeFileAtomic(tmp / "second-link.kzd", "new"));
    EXPECT_TRUE(fs::is_symlink(tmp / "orders.kzd"));
    EXPECT_TRUE(fs::is_symlink(tmp / "second-link.kzd"));
    EXPECT_EQ(kz::test::readFile(tmp / "real" / "orders.kzd"), "new");
    EXPECT_EQ(entries(tmp / "real"), 1u);
    // A link whose file is missing: the file is made where it leads.
    fs::create_symlink("real/fresh.ini", tmp / "fresh.ini");
    ASSERT_TRUE(files::writeFileAtomic(tmp / "fresh.ini", "x"));
    EXPECT_TRUE(fs::is_symlink(tmp / "fresh.ini"));
    EXPECT_EQ(kz::test::readFile(tmp / "real" / "fresh.ini"), "x");
}

TEST(FileOps, FailedOrKilledWritesLeaveTheOldFile) {
    TempDir tmp;
    const fs::path target = tmp / "report.kzd";
    kz::test::writeFile(target, "old");
    using Mode = files::WriteFaultPlan::Mode;
    // A failed write or flush: the old file whole, no temporary file left.
    for (long at : {1, 2}) {
        // The second value picks which step of the save fails, the first or the second, and the
        // third is the errno whose text must reach the caller.
        files::setWriteFaultPlan({Mode::FailOnce, at, ENOSPC});
        std::string error;
        EXPECT_FALSE(files::writeFileAtomic(target, "new", &error));
        EXPECT_NE(error.find(std::strerror(ENOSPC)), std::string::npos) << error;
        EXPECT_EQ(kz::test::readFile(target), "old");
        EXPECT_EQ(entries(tmp.path()), 1u);
    }
    files::setWriteFaultPlan({});
    // A save killed half-way leaves its temporary file; the next save of the
    // same file removes it.
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The plan is set after the fork, so it exists in the child alone and the parent's later
        // save runs without faults.
        files::setWriteFaultPlan({Mode::EndProcess, 2, 0});
        files::writeFileAtomic(target, "new");
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // The _exit(0) in the child would give 0, so this status proves that the fault ended the
    // process during the save.
    EXPECT_EQ(WEXITSTATUS(status), files::kFaultExitStatus);
    EXPECT_EQ(kz::test::readFile(target), "old");
    // The target and the temporary file of the killed child. That child has been collected, so the
    // next save can recognise its file as abandoned and the count returns to 1.
    EXPECT_EQ(entries(tmp.path()), 2u);
    ASSERT_TRUE(files::writeFileAtomic(target, "new"));
    EXPECT_EQ(kz::test::readFile(target), "new");
    EXPECT_EQ(entries(tmp.path()), 1u);
}

TEST(FileOps, StaleWorkFilesOfEndedProcessesAreSwept) {
    TempDir tmp;
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    const std::string savedValue = saved ? saved : "";
    ::setenv("XDG_RUNTIME_DIR", tmp.path().c_str(), 1);
    auto mine = files::createWorkFile("KZD", "CAC");
    ASSERT_TRUE(mine);
    ::close(mine->fd);
    // Taken from the created file, so the planted names land in the folder the sweep looks at.
    const fs::path folder = mine->path.parent_path();
    // Work file names run prefix, process id, hyphen, random part, extension. The sweep has to
    // read the id back from this form and from the one with a leading dot below.
    const std::string gone = "KZD" + std::to_string(endedProcess()) + "-abcdefgh.CAC";
    const std::string hidden = ".sheets" + std::to_string(endedProcess()) + "-abcdefgh.tmp";
    kz::test::writeFile(folder / gone, "x");
    kz::test::writeFile(folder / hidden, "x");
    kz::test::writeFile(folder / "notes.txt", "kept: not a work file");
    // Two go: the planted files of ended processes. The file made above carries the id of this
    // running process and stays, and "notes.txt" does not have the form of a work file.
    EXPECT_EQ(files::sweepStaleWorkFiles(), 2);
    EXPECT_TRUE(fs::exists(mine->path));
    EXPECT_FALSE(fs::exists(folder / gone));
    EXPECT_FALSE(fs::exists(folder / hidden));
    EXPECT_TRUE(fs::exists(folder / "notes.txt"));
    if (saved)
        ::setenv("XDG_RUNTIME_DIR", savedValue.c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

// A partial output beside its target carries its process id: the next
// output made there removes those of ended processes, and only those.
TEST(FileOps, PartialOutputsOfEndedProcessesGoWhenTheFolderIsWritten) {
    TempDir tmp;
    const std::string dead = ".out." + std::to_string(endedProcess()) + "-abcdefgh.csv";
    // The parent process is sure to be another process and is normally still running, which makes
    // its id fit for the case that must be spared.
    const std::string living = ".out." + std::to_string(::getppid()) + "-abcdefgh.csv";
    for (const std::string& name : {dead, living, std::string(".other.") + std::to_string(endedProcess()) + "-x.csv"})
        kz::test::writeFile(tmp / name, "partial");
    auto made = files::createProcessTempFile(tmp.path(), ".out.", "csv");
    ASSERT_TRUE(made);
    ::close(made->fd);
    EXPECT_EQ(made->path.filename().string().rfind(".out." + std::to_string(::getpid()) + "-", 0), 0u) << made->path;
    EXPECT_FALSE(fs::exists(tmp / dead));
    EXPECT_TRUE(fs::exists(tmp / living));
    EXPECT_EQ(entries(tmp.path()), 3u);  // the living one, the other target's (not this output's to take) and the new
}

// Reading through a small buffer: values that straddle its refills, skips
// past what it holds, and the end of the file met inside a read.
TEST(XbFileReader, ReadsAcrossRefillsAndStopsAtTheEnd) {
    TempDir dir;
    const std::string path = (dir.path() / "work.tmp").string();
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("0123456789abcdef", f);
        std::fclose(f);
    }
    kz::XbFile file;
    ASSERT_TRUE(file.openRead(path));
    // The reader starts where the file stands. From offset 1 a buffer of 4 holds offsets 1 to 4,
    // then 5 to 8, so the six-byte read ends inside the second filling.
    ASSERT_TRUE(file.seek(1));
    kz::XbFileReader reader(file, 4);
    char got[8] = {};
    ASSERT_TRUE(reader.read(got, 6));  // 1..6, over two refills
    EXPECT_EQ(std::string(got, 6), "123456");
    reader.skip(5);  // past the buffered bytes
    // 1 + 6 + 5 = 12, beyond offset 8 where the buffered bytes end, so the skip has to drop the
    // buffer and move on in the file.
    EXPECT_EQ(reader.position(), 12);
    ASSERT_TRUE(reader.read(got, 1));
    EXPECT_EQ(got[0], 'c');
    // readSome returns what is left, here offsets 13 to 15, and then 0, while read reports failure
    // unless it gets the full count.
    EXPECT_EQ(reader.readSome(got, 8), 3);  // "def", then the end
    EXPECT_EQ(std::string(got, 3), "def");
    EXPECT_EQ(reader.readSome(got, 1), 0);
    EXPECT_FALSE(reader.read(got, 1));
    // The reader fetches ahead, so the file's own position need not match the reader's until
    // syncFile aligns them.
    reader.syncFile();
    EXPECT_EQ(file.position(), 16);
}
