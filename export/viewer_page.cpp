/*
 * Builds small HTML pages that link to a report viewer file, and writes one of them to disk. One
 * path checks the caller's addresses, completes the input address in place and returns the page
 * text. The other derives both the page name and the link from the viewer file's name, asks before
 * replacing a page, and writes it.
 */
#include "export/viewer_page.h"

#include <cstdio>

#include "document/doc_strings.h"
#include "export/export_run.h"
#include "export/export_strings.h"
#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "platform/files/path_names.h"
#include "platform/strings/message_text.h"

namespace kz {

namespace {

// Each source character is replaced once in a single pass, so the ampersands of the inserted
// entities are not escaped again: A&B becomes A&amp;B.
std::string escaped(std::string_view value) {
    std::string out;
    for (char c : value) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// A dot counts only after the last slash or backslash, so "v1.2/report" has no extension.
bool hasExtension(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

// A link to the address, which is also its text.
std::string linkTo(std::string_view address) {
    const std::string a = escaped(address);
    return "<A HREF=\"" + a + "\">" + a + "</A>";
}

}  // namespace

int viewerPercent(std::string_view stored) {
    // The whole number is read (two characters would make "100" read as 10).
    long n = 0;
    // The bound on n stops long digit strings from overflowing. Reading ends at the first
    // non-digit, so "50%" gives 50, while "100", "5" and an empty text give 85.
    std::size_t i = 0;
    while (i < stored.size() && stored[i] >= '0' && stored[i] <= '9' && n < 1000) n = n * 10 + (stored[i++] - '0');
    return i > 0 && n >= 10 && n <= 95 ? static_cast<int>(n) : 85;
}

// Returns 0 when the addresses pass, else the string number of the message for the first failure.
// An input address without an extension is changed in the caller's settings.
unsigned CheckViewerUrls(ViewerPageSettings& s) {
    if (codepage::lower(s.controlAddress).find("kzprview.cab") == std::string::npos) return kStrViewerControlUrl;
    if (s.inputAddress.size() <= 1) return kStrViewerUrlRequired;
    if (!hasExtension(s.inputAddress)) s.inputAddress += ".pdi";
    return 0;
}

std::optional<std::string> BuildViewerPageText(ViewerPageSettings& s) {
    // The check must come before the link is built, since it may add the extension the link needs.
    if (CheckViewerUrls(s) != 0) return std::nullopt;
    std::string t;
    t += "<HTML><HEAD>\r\n";
    t += "<TITLE>Report Viewer Control Document</TITLE>\r\n";
    t += "</HEAD><BODY>\r\n";
    t += "<P>" + linkTo(s.inputAddress) + "</P>\r\n";
    t += "</BODY>\r\n";
    t += "</HTML>";
    return t;
}

QuickViewerPage quickViewerPage(std::string_view viewerFile) {
    // Trimmed of spaces; the name keeps its case (a lower-cased name would
    // name another file on this system).
    while (!viewerFile.empty() && viewerFile.front() == ' ') viewerFile.remove_prefix(1);
    while (!viewerFile.empty() && viewerFile.back() == ' ') viewerFile.remove_suffix(1);
    // The lowered copy serves only the search. Its offset is applied to the original name, so
    // lowering must keep every byte in its place.
    const std::string lowered = codepage::lower(viewerFile);
    QuickViewerPage p;
    const std::size_t at = lowered.find(".pdi");
    const std::string_view stem = at == std::string::npos ? viewerFile : viewerFile.substr(0, at);
    // For "out/Sales.PDI" the page is "out/Sales.html" and the link is "Sales.PDI", without the
    // folder, so the page has to stay beside the viewer file.
    p.pageName = std::string(stem) + ".html";
    // The link names the viewer file as it is written, its extension in
    // the case the name has it ("Sales.PDI" is not "Sales.pdi" here).
    const std::string address =
        std::string(files::fileNamePart(stem)) +
        std::string(at == std::string::npos ? std::string_view(".pdi") : viewerFile.substr(at, 4));
    p.text = "<HTML><HEAD><TITLE>Report Viewer Control Document</TITLE></HEAD><BODY><CENTER>" + linkTo(address) +
             "</CENTER></BODY></HTML>";
    return p;
}

// False means either that the user declined to replace the page or that the write failed; the
// caller cannot tell which.
bool WriteQuickViewerPage(std::string_view viewerFile, ExportRunHost& host) {
    const QuickViewerPage page = quickViewerPage(viewerFile);
    const std::filesystem::path path = codepage::toUtf8(page.pageName);
    std::error_code ec;
    // The error code form does not throw; if the check itself fails, no question is asked and the
    // write is tried.
    if (std::filesystem::exists(path, ec) &&
        !host.askYesNo(messageText(kStrFileExists, {std::string_view(page.pageName)}), messageText(kStrExportCaption)))
        return false;
    return files::writeFileAtomic(path, page.text);
}

}  // namespace kz
