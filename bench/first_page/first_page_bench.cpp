// From the viewer's start to the preview's first page on the screen, for a
// 1,000,000-record dBASE table, unsorted and sorted by NAME (30 characters,
// in no relation to the records' order), against the same report printed
// to PDF through kzpd (the whole run). Alternated pair by pair (A B A B).
//
// The preview: kzdrun on the X display of $DISPLAY (a bare Xvfb, no window
// manager, so that the preview's window is mapped on the root window) with
// RI_PRINTER=D. The bench listens for the root's MapNotify; the time is
// from fork to the map of the preview's window, which the
// viewer maps once the run holds page 1 and paints in the same turn of its
// event loop. kzdrun is then killed; its CPU is what it used up to there.
// With nopdf, the preview alone (the PDF run of a million records takes a
// minute).
//     DISPLAY=:70 bench_first_page [pairs] [nopdf] [plain] [sorted]
#include <X11/Xlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "bench/run/scratch_folder.h"
#include "bench/support/child_runs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kRows = 1000000;
// The preview's window title, set by the job file: the viewer's own frame
// is mapped first, under its own name.
constexpr const char* kPreviewTitle = "First page bench";

fs::path workDir() {
    static const fs::path dir = kz::bench::makeScratchFolder("first-page");
    return dir;
}

std::string program(const char* name) { return (fs::path(KZ_BENCH_BIN_DIR) / name).string(); }

// ORDERS.DBF: NAME C30, CITY C14, QTY N6, AMOUNT N12.2, ORDERED D8.
void writeTable(const fs::path& file) {
    struct Field {
        const char* name;
        char type;
        int width, decimals;
    };
    const Field fields[] = {
        {"NAME", 'C', 30, 0}, {"CITY", 'C', 14, 0}, {"QTY", 'N', 6, 0}, {"AMOUNT", 'N', 12, 2}, {"ORDERED", 'D', 8, 0}};
    const int count = 5, recordLength = 1 + 30 + 14 + 6 + 12 + 8, headerLength = 32 + 32 * count + 1;
    std::string header(static_cast<std::size_t>(headerLength), '\0');
    header[0] = 3;
    header[1] = 124;
    header[2] = 12;
    header[3] = 15;
    std::memcpy(&header[4], &kRows, 4);
    std::memcpy(&header[8], &headerLength, 2);
    std::memcpy(&header[10], &recordLength, 2);
    int offset = 1;
    for (int c = 0; c < count; ++c) {
        char* d = &header[static_cast<std::size_t>(32 + 32 * c)];
        std::strncpy(d, fields[c].name, 10);
        d[11] = fields[c].type;
        std::memcpy(d + 12, &offset, 4);
        d[16] = static_cast<char>(fields[c].width);
        d[17] = static_cast<char>(fields[c].decimals);
        offset += fields[c].width;
    }
    header.back() = '\r';
    const char* const names[] = {"Ada Lovelace",   "Alan Turing",  "Grace Hopper",  "Edsger Dijkstra",
                                 "Barbara Liskov", "Donald Knuth", "Frances Allen", "John Backus"};
    const char* const cities[] = {"Ashby", "Kettering", "Marlow", "Portsmouth", "Oslo", "Rome", "Lima", "Bergen"};
    std::ofstream out(file, std::ios::binary);
    out << header;
    char record[128];
    for (int i = 0; i < kRows; ++i) {
        char name[48];
        std::snprintf(name, sizeof name, "%s %08x", names[i % 8], static_cast<unsigned>(i) * 2654435761u);
        std::snprintf(record, sizeof record, " %-30.30s%-14.14s%6d%12.2f%04d%02d%02d", name, cities[(i / 8) % 8],
                      (i * 3) % 9999, (i % 100000) * 0.37, 1990 + (i / 336) % 30, (i / 28) % 12 + 1, i % 28 + 1);
        out.write(record, recordLength);
    }
    out << '\x1A';
}

// The report, plain or sorted by NAME, with its two job files: to the
// screen (<base>_preview.txt) and to PDF (<base>_pdf.txt).
bool makeReport(const fs::path& folder, bool sorted) {
    const std::string base = sorted ? "sorted" : "plain";
    std::ofstream(folder / (base + ".spt")) << "[Report]\nMasterTable=ORDERS.DBF\nReportName=Orders\n\n"
                                               "[Record]\nCharField=NAME,F,0\nCharField=CITY,F,3.1\n"
                                               "NumField=QTY,F,4.6\nNumField=AMOUNT,F,5.6,,,12,2,0\n"
                                               "DateField=ORDERED,F,7.1\n"
                                            << (sorted ? "\n[Sort]\nSortField1=NAME\n" : "");
    const std::string report = (folder / (base + ".kzd")).string();
    const std::string cmd = "cd '" + folder.string() + "' && '" + program("kzsample") + "' " + base + ".spt '" +
                            report + "' > /dev/null 2>&1";
    if (std::system(cmd.c_str()) != 0) return false;
    std::ofstream(folder / (base + "_preview.txt"))
        << "RI_REPORT=" << report << "\nRI_PRINTER=D\nRI_WTITLE=" << kPreviewTitle << "\nRI_DISPERR=N\n";
    std::ofstream(folder / (base + "_pdf.txt"))
        << "RI_REPORT=" << report
        << "\nRI_PRINTER=0\nRI_WPTR=K&Z PDF Export\nRI_OUTFILE=" << (folder / (base + ".pdf")).string()
        << "\nRI_DISPERR=N\n";
    return true;
}

fs::path folder() {
    static const bool made = [] {
        writeTable(workDir() / "ORDERS.DBF");
        fs::create_directories(workDir() / "run");
        ::chmod((workDir() / "run").c_str(), 0700);
        return makeReport(workDir(), false) && makeReport(workDir(), true);
    }();
    return made ? workDir() : fs::path();
}

pid_t startKzdrun(const std::string& jobs, const char* platform) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(folder().c_str()) != 0) ::_exit(127);
        if (platform) ::setenv("QT_QPA_PLATFORM", platform, 1);
        ::setenv("XDG_CONFIG_HOME", (folder() / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (folder() / "run").c_str(), 1);
        const std::string arg = "/T" + jobs;
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
        ::execl(program("kzdrun").c_str(), "kzdrun", arg.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    return pid;
}

// The whole run to PDF.
std::optional<kz::bench::ChildSample> pdfRun(const std::string& base) {
    const double start = kz::bench::monotonicSeconds();
    return kz::bench::waitChild(startKzdrun(base + "_pdf.txt", "offscreen"), start);
}

// The preview up to its first page: its window mapped.
std::optional<kz::bench::ChildSample> previewRun(Display* display, const std::string& base, std::string& title) {
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, True);
    const double start = kz::bench::monotonicSeconds();
    const pid_t pid = startKzdrun(base + "_preview.txt", "xcb");
    bool mapped = false;
    int titled = 0, status = 0;
    while (!mapped) {
        while (XPending(display)) {
            XEvent e;
            XNextEvent(display, &e);
            if (e.type != MapNotify || e.xmap.override_redirect) continue;
            char* name = nullptr;
            XFetchName(display, e.xmap.window, &name);
            title = name ? name : "";
            if (name) XFree(name);
            // The viewer's frame takes the title too and is mapped at the
            // start; the preview is the second window under it.
            mapped = title == kPreviewTitle && ++titled == 2;
            if (mapped) break;
        }
        if (mapped) break;
        if (::waitpid(pid, &status, WNOHANG) == pid) return std::nullopt;  // ended without a window
        pollfd p{ConnectionNumber(display), POLLIN, 0};
        ::poll(&p, 1, 100);
    }
    const double wall = kz::bench::monotonicSeconds() - start;
    ::kill(pid, SIGKILL);
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    kz::bench::ChildSample s = kz::bench::childSample(start, usage);
    s.wall = wall;
    XSelectInput(display, DefaultRootWindow(display), NoEventMask);
    XSync(display, True);
    return s;
}

bool runCase(Display* display, const std::string& base, int pairs, bool withPdf) {
    std::vector<double> firstWall, firstCpu, pdfWall, pdfCpu, wallRatio;
    for (int i = 0; i < pairs; ++i) {
        std::string title;
        const auto a = previewRun(display, base, title);
        const auto b = a && withPdf ? pdfRun(base) : a;
        if (!a || !b) {
            std::printf("%s: %s failed\n", base.c_str(), a ? "the PDF run" : "the preview");
            return false;
        }
        firstWall.push_back(a->wall);
        firstCpu.push_back(a->cpu);
        if (withPdf) {
            pdfWall.push_back(b->wall);
            pdfCpu.push_back(b->cpu);
        }
        if (!withPdf) {
            std::printf("%s %d: first page (window \"%s\") wall %.3f s cpu %.3f s peak %.1f MB\n", base.c_str(), i + 1,
                        title.c_str(), a->wall, a->cpu, a->peakMb);
            std::fflush(stdout);
            continue;
        }
        wallRatio.push_back(b->wall / a->wall);
        std::printf(
            "%s %d: first page (window \"%s\") wall %.3f s cpu %.3f s peak %.1f MB | PDF wall %.3f s cpu %.3f s "
            "peak %.1f MB | pdf/first wall %.2f\n",
            base.c_str(), i + 1, title.c_str(), a->wall, a->cpu, a->peakMb, b->wall, b->cpu, b->peakMb,
            wallRatio.back());
        std::fflush(stdout);
    }
    std::printf("%s, %d pairs:\n", base.c_str(), pairs);
    kz::bench::printSpread("first page wall", firstWall, " s", 22);
    kz::bench::printSpread("first page cpu", firstCpu, " s", 22);
    kz::bench::printSpread("PDF run wall", pdfWall, " s", 22);
    kz::bench::printSpread("PDF run cpu", pdfCpu, " s", 22);
    kz::bench::printSpread("PDF / first page wall", wallRatio, "  ", 22);
    std::fflush(stdout);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = 3;
    bool withPdf = true;
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (!a.empty() && std::isdigit(static_cast<unsigned char>(a[0])))
            pairs = std::max(1, std::atoi(a.c_str()));
        else if (a == "nopdf")
            withPdf = false;
        else if (a == "plain" || a == "sorted")
            wanted.push_back(a);
        else {
            std::fprintf(stderr, "unknown case %s (plain, sorted)\n", a.c_str());
            return 2;
        }
    }
    if (wanted.empty()) wanted = {"plain", "sorted"};
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no X display (set DISPLAY to a bare Xvfb)\n");
        return 1;
    }
    if (folder().empty()) {
        std::fprintf(stderr, "kzsample could not make the reports\n");
        return 1;
    }
    bool ok = true;
    for (const std::string& w : wanted) ok = runCase(display, w, pairs, withPdf) && ok;
    XCloseDisplay(display);
    return ok ? 0 : 1;
}
