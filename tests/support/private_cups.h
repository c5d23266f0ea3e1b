#pragma once
// A CUPS scheduler of the test's own: cupsd with its configuration, spool
// and logs in the test's folder, listening on a socket there only (point
// CUPS_SERVER, or cupsSetServer, at socket()). Queues may print into files
// of the test's folder.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/process/process.h"
#include "tests/support/folder_wait.h"
#include "tests/support/test_support.h"

namespace kz::test {

class PrivateCups {
public:
    static inline const std::filesystem::path kCupsd = "/usr/sbin/cupsd";

    explicit PrivateCups(const std::filesystem::path& dir) : dir_(dir) {
        namespace fs = std::filesystem;
        for (const char* sub : {"etc", "spool", "tmp", "cache", "state", "log"}) fs::create_directories(dir / sub);
        // Run as root, cupsd runs the queues' filters as another user: they
        // must reach the printer descriptions and spooled files (the folder
        // above holds the queues' device files).
        for (const fs::path& d : {dir.parent_path(), dir})
            fs::permissions(d, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                   fs::perms::others_read | fs::perms::others_exec);
        writeFile(dir / "etc/cupsd.conf", "Listen " + socket().string() +
                                              "\nLogLevel warn\nBrowsing No\nDefaultAuthType None\n"
                                              "<Policy default>\n<Limit All>\nOrder allow,deny\nAllow all\n"
                                              "</Limit>\n</Policy>\n<Location />\nOrder allow,deny\nAllow all\n"
                                              "</Location>\n");
        std::string files = "ServerRoot " + (dir / "etc").string() + "\nRequestRoot " + (dir / "spool").string() +
                            "\nTempDir " + (dir / "tmp").string() + "\nCacheDir " + (dir / "cache").string() +
                            "\nStateDir " + (dir / "state").string() + "\nAccessLog " +
                            (dir / "log/access_log").string() + "\nErrorLog " + (dir / "log/error_log").string() +
                            "\nPageLog " + (dir / "log/page_log").string() + "\nFileDevice Yes\n";
        writeFile(dir / "etc/cups-files.conf", files);
        process::SpawnOptions o;
        o.standardOutput = dir / "log/out";
        o.standardError = dir / "log/err";
        pid_ = process::spawn(
            kCupsd, {"-f", "-c", (dir / "etc/cupsd.conf").string(), "-s", (dir / "etc/cups-files.conf").string()}, o);
        if (pid_)
            waitForFolderChange(
                {socket().parent_path()}, [&] { return fs::exists(socket()); }, std::chrono::seconds(5));
    }
    ~PrivateCups() {
        if (pid_) {
            process::terminate(*pid_);
            process::wait(*pid_, std::chrono::milliseconds(5000));
        }
    }
    PrivateCups(const PrivateCups&) = delete;
    PrivateCups& operator=(const PrivateCups&) = delete;

    bool running() const { return pid_ && std::filesystem::exists(socket()); }
    std::filesystem::path socket() const { return dir_ / "cups.sock"; }
    // What the scheduler said, for a failure's message.
    std::string log() const { return readFile(dir_ / "log/err") + readFile(dir_ / "log/error_log"); }

    // lpadmin against this server; its output when it failed.
    std::string admin(const std::vector<std::string>& args) {
        std::vector<std::string> all = {"-h", socket().string()};
        all.insert(all.end(), args.begin(), args.end());
        process::SpawnOptions o;
        o.standardError = dir_ / "log/lpadmin";
        o.standardOutput = dir_ / "log/lpadmin.out";
        const auto st = process::run("lpadmin", all, o);
        if (st && st->exitCode == 0) return {};
        return "lpadmin failed: " + readFile(dir_ / "log/lpadmin");
    }
    // A queue of the printer description given at the device URI.
    std::string addQueue(const std::string& name, const std::string& uri, const std::filesystem::path& ppd) {
        return admin({"-p", name, "-v", uri, "-P", ppd.string(), "-E"});
    }

private:
    std::filesystem::path dir_;
    std::optional<pid_t> pid_;
};

}  // namespace kz::test
