/*
 * Answers paper and name questions for the report document. Paper requests go to a replaceable
 * source kept in one function-local static, and to the built-in table while none is installed. The
 * list call and the lookup ask that source afresh, so a change of printer shows at the next call.
 * The name check keeps no state and gets the reserved words and the names in use through
 * callbacks.
 */
#include "services/doc_services.h"

#include "platform/codepage/codepage.h"

namespace kz {

namespace {
PrinterPaperSource& paperSource() {
    static PrinterPaperSource source;
    return source;
}
}  // namespace

// Passing an empty function removes the source, and the standard papers answer again.
void setPrinterPaperSource(PrinterPaperSource source) { paperSource() = std::move(source); }

// The numbers have gaps (23 is followed by 27), so a paper is found by its number and not by its
// position. Width comes before length, which is how Ledger differs from Tabloid.
const std::vector<PrinterPaper>& standardPapers() {
    // Paper numbers of the printer interface, sizes in tenths of a mm.
    static const std::vector<PrinterPaper> papers = {
        {1, "Letter", 2159, 2794},
        {2, "Letter Small", 2159, 2794},
        {3, "Tabloid", 2794, 4318},
        {4, "Ledger", 4318, 2794},
        {5, "Legal", 2159, 3556},
        {6, "Statement", 1397, 2159},
        {7, "Executive", 1841, 2667},
        {8, "A3", 2970, 4200},
        {9, "A4", 2100, 2970},
        {10, "A4 Small", 2100, 2970},
        {11, "A5", 1480, 2100},
        {12, "B4 (JIS)", 2570, 3640},
        {13, "B5 (JIS)", 1820, 2570},
        {14, "Folio", 2159, 3302},
        {15, "Quarto", 2150, 2750},
        {16, "10x14", 2540, 3556},
        {17, "11x17", 2794, 4318},
        {18, "Note", 2159, 2794},
        {19, "Envelope #9", 984, 2254},
        {20, "Envelope #10", 1048, 2413},
        {21, "Envelope #11", 1143, 2635},
        {22, "Envelope #12", 1207, 2794},
        {23, "Envelope #14", 1270, 2921},
        {27, "Envelope DL", 1100, 2200},
        {28, "Envelope C5", 1620, 2290},
        {29, "Envelope C3", 3240, 4580},
        {30, "Envelope C4", 2290, 3240},
        {31, "Envelope C6", 1140, 1620},
        {34, "Envelope B5", 1760, 2500},
        {37, "Envelope Monarch", 984, 1905},
    };
    return papers;
}

std::vector<PrinterPaper> reportPrinterPapers() { return paperSource() ? paperSource()() : standardPapers(); }

int lookupPrinterPaper(int paperNumber, std::string* name, std::int32_t* length, std::int32_t* width) {
    const std::vector<PrinterPaper> asked = paperSource() ? paperSource()() : std::vector<PrinterPaper>{};
    // Binding to the local copy or to the static table avoids copying the table; asked must
    // outlive the loop.
    const std::vector<PrinterPaper>& papers = paperSource() ? asked : standardPapers();
    if (papers.empty() || papers.size() > kMaxPrinterPapers) return 0;
    // Only the low 16 bits count: 65545 becomes 9 and finds A4 in the standard list.
    const auto wanted = static_cast<std::uint16_t>(paperNumber);
    for (const PrinterPaper& p : papers) {
        if (p.number != wanted) continue;
        if (name) *name = p.name.substr(0, 63);
        if (length) *length = p.length;
        if (width) *width = p.width;
        return 1;
    }
    return 0;
}

unsigned validateTotalName(std::string_view name, std::string_view editedName,
                           const std::function<bool(std::string_view)>& isReservedWord,
                           const std::function<bool(std::string_view)>& nameInUse) {
    if (name.empty()) return 659;
    // This comes before the character rules, so an unchanged name, or one changed only in case,
    // passes even if it would fail them or counts as in use.
    if (!editedName.empty() && codepage::equalNoCase(name, editedName)) return 0;
    if (!codepage::isAlpha(static_cast<unsigned char>(name[0]))) return 655;
    for (char c : name)
        if (!codepage::isAlnum(static_cast<unsigned char>(c)) && c != '_') return 655;
    if (isReservedWord && isReservedWord(name)) return 655;
    if (nameInUse && nameInUse(name)) return 656;
    return 0;
}

}  // namespace kz
