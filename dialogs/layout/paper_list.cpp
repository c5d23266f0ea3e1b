/*
 * Turns the papers a printer reports into the lines the page dialogs show, then answers lookups on
 * them by paper code or by line number. One fill decides for the whole list whether the printer's
 * own names and sizes are used or the program's texts without sizes. A new fill replaces the list,
 * so line numbers taken before it no longer hold.
 */
#include "dialogs/layout/paper_list.h"

#include <cstdio>

#include "platform/printers/paper_sizes.h"
#include "platform/strings/message_text.h"

namespace kz::layout {

namespace {

constexpr unsigned kStrUserPaperSize = 29, kStrInches = 13, kStrCentimeters = 126;
// The program's name of a standard paper is the text of 3999 + its code.
constexpr unsigned kStrPaperNameBase = 3999;
constexpr int kLastNamedCode = 41;

std::string twoDecimals(long hundredths) {
    char text[32];
    std::snprintf(text, sizeof text, "%ld.%02ld", hundredths / 100, hundredths % 100);
    return text;
}

}  // namespace

// Names are taken from the printer all or none: a single unnamed paper turns the whole list to the
// program's texts, and the sizes stay 0. reported_ is set before the early return so that
// enabled() still says yes when too many papers leave lines_ empty.
void PaperList::FillPaperSizeList(const std::vector<PrinterPaper>& reported) {
    lines_.clear();
    haveSizes_ = false;
    reported_ = reported.size();
    if (reported.empty() || reported.size() > kMaxPrinterPapers) return;
    bool named = true;
    for (const PrinterPaper& p : reported) named = named && !p.name.empty();
    haveSizes_ = named;
    for (const PrinterPaper& p : reported) {
        if (named) {
            lines_.push_back({p.number, p.name.substr(0, 63), p.width, p.length});
        } else if (p.number <= kMaxPrinterPapers) {
            // Codes 42 to 68 have no text of their own: their lines are blank.
            std::string name =
                p.number >= 1 && p.number <= kLastNamedCode ? messageText(kStrPaperNameBase + p.number) : std::string();
            lines_.push_back({p.number, std::move(name), 0, 0});
        }
    }
}

void PaperList::FillPaperSizeList() { FillPaperSizeList(reportPrinterPapers()); }

// 0 is also the first line, so a caller that must tell a missing code from the first paper asks
// contains().
int PaperList::PaperIndex(int code) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].code == code) return static_cast<int>(i);
    return 0;
}

bool PaperList::contains(int code) const {
    for (const PaperLine& l : lines_)
        if (l.code == code) return true;
    return false;
}

std::optional<std::pair<int, int>> PaperList::sizeOf(int line) const {
    if (line < 0 || line >= static_cast<int>(lines_.size())) return std::nullopt;
    const PaperLine& l = lines_[static_cast<std::size_t>(line)];
    if (l.width > 0 && l.length > 0) return std::pair{l.width, l.length};
    if (const auto p = printers::paperOfCode(l.code)) return std::pair{p->widthTenthsMm, p->lengthTenthsMm};
    return std::nullopt;
}

std::string PaperList::ShowUserPaperSize(int line, bool metric) const {
    if (!haveSizes_ || line < 0 || line >= static_cast<int>(lines_.size())) return {};
    const PaperLine& l = lines_[static_cast<std::size_t>(line)];
    if (l.code != kUserPaper) return {};
    // Tenths of a millimetre are hundredths of a centimetre.
    const auto unit = [metric](long tenthsMm) { return metric ? tenthsMm : (tenthsMm * 100 + 127) / 254; };
    // A width of 2159 gives 21.59 in centimetres; in inches (215900 + 127) / 254 is 850, shown as
    // 8.50.
    return messageText(kStrUserPaperSize, {twoDecimals(unit(l.width)), twoDecimals(unit(l.length)),
                                           messageText(metric ? kStrCentimeters : kStrInches)});
}

}  // namespace kz::layout
