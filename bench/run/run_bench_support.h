#pragma once
// What the report-run benchmarks share: an output that does no work but
// keep the position on the page, a numeric run field, and the peak memory
// of a piece of work run in a child process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <optional>
#include <string>
#include <utility>

#include "model/field_entry.h"
#include "run/pass/report_run.h"

namespace kz::bench {

// Every ordinal, each doing nothing but keep the position on the page and
// count the pages.
class NullPageOutput : public run::PageOutput {
public:
    run::OrdinalSet ordinals() const override { return run::OrdinalSet::all(); }
    int lineHeight(int, int, int pointSize, bool) override { return pointSize * 6 / 5; }
    bool openLine(int h, bool) override {
        h_ = h;
        return true;
    }
    bool closeLine(int d, bool) override {
        y_ += h_ + d;
        return true;
    }
    int endPage(bool) override {
        ++pages_;
        return 1;
    }
    std::optional<run::LineMetrics> measureLine(run::LineData, bool) override { return run::LineMetrics{120, 24}; }
    int spaceLeft(int bottom) override { return 7920 - bottom - y_; }
    bool startPage(int top, bool) override {
        y_ = top;
        return true;
    }
    bool advance(int a, bool) override {
        y_ += a;
        return true;
    }
    bool copyCell(run::LineData d) override {
        bytes_ += d.size();
        return true;
    }
    bool bandDone(int, bool) override { return true; }
    int position() override { return y_; }

protected:
    int pages_ = 0;

private:
    int y_ = 0, h_ = 0;
    std::size_t bytes_ = 0;
};

// A numeric run field of ten places (decimals after the point); its index.
inline int addNumberField(run::RunFields& fields, std::string name, int decimals) {
    run::RunField f;
    f.name = std::move(name);
    f.format.typeFlags = kFfNumeric;
    f.format.width = 10;
    f.format.decimals = static_cast<std::uint8_t>(decimals);
    f.format.picture = 0x3000 | 5;
    return fields.add(std::move(f));
}

// The peak resident memory (kB) of a child process doing work (true when
// it went well); -1 when the child failed.
template <class Work>
long childPeakKb(Work&& work) {
    const pid_t pid = fork();
    if (pid == 0) _exit(work() ? 0 : 1);
    int status = 0;
    struct rusage ru {};
    if (pid < 0 || wait4(pid, &status, 0, &ru) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return ru.ru_maxrss;
}

}  // namespace kz::bench
