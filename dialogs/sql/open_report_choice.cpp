#include "dialogs/sql/open_report_choice.h"

#include <algorithm>
#include <filesystem>

#include "dialogs/sql/report_data_source.h"
#include "dialogs/sql/sql_dialog_strings.h"
#include "platform/codepage/codepage.h"
#include "platform/strings/message_text.h"

namespace kz::sqldlg {

namespace {

constexpr std::size_t kNameLimit = 32;

// Data-source names are matched whole, without regard to case: a report
// of "Sales" on a machine that has only "Sales2" is shown as not available,
// never opened against the other source by its first letters.
bool sameNameNoCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && codepage::equalNoCase(a, b);
}

}  // namespace

OpenReportChoice::OpenReportChoice(std::vector<std::string> machine) : entries_(std::move(machine)) {
    std::sort(entries_.begin(), entries_.end());
}

OpenReportChoice::State OpenReportChoice::fileChanged(const std::string& path) {
    reportSource_.clear();
    std::error_code ec;
    ReportDataSource found;
    if (!path.empty() && std::filesystem::is_regular_file(path, ec) && readReportDataSource(path, found) &&
        found.name.size() < kNameLimit)
        reportSource_ = found.name;
    return update();
}

OpenReportChoice::State OpenReportChoice::update() {
    // The entry added for the previous file goes first.
    if (extra_ >= 0) {
        entries_.erase(entries_.begin() + extra_);
        extra_ = -1;
    }
    State s;
    selected_ = -1;
    if (!reportSource_.empty()) {
        const auto at = std::find_if(entries_.begin(), entries_.end(),
                                     [this](const std::string& e) { return sameNameNoCase(e, reportSource_); });
        if (at != entries_.end()) {
            selected_ = static_cast<int>(at - entries_.begin());
        } else {
            const std::string none = messageText(kStrNone);
            const std::string shown = reportSource_ == none ? none : reportSource_ + messageText(kStrNotAvailable);
            const auto place = std::lower_bound(entries_.begin(), entries_.end(), shown);
            extra_ = static_cast<int>(place - entries_.begin());
            entries_.insert(place, shown);
            selected_ = extra_;
        }
        s.enabled = true;
    }
    s.entries = entries_;
    s.selected = selected_;
    return s;
}

void OpenReportChoice::accepted(const std::string& text) {
    override_.clear();
    if (text.empty() || reportSource_.empty()) return;
    if (text == reportSource_ || text == reportSource_ + messageText(kStrNotAvailable)) return;
    override_ = text;
}

}  // namespace kz::sqldlg
