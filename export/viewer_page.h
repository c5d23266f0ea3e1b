#pragma once
// The HTML pages that lead a browser to a viewer-control document
// (".pdi"): the full page made from the sheet's addresses, and the short
// page written beside a viewer file that is mailed; the check of the
// addresses, and the page's settings. Both pages are a plain link to the
// viewer file: no page asks the browser to load and run a control.
#include <optional>
#include <string>
#include <string_view>

namespace kz {

class SettingsFile;

// String-table ids of the address check.
enum ViewerPageStringId : unsigned {
    kStrViewerUrlRequired = 350,  // "Absolute or relative URL address required"
    kStrViewerControlUrl = 351,   // "The absolute or relative URL address must contain KZPRVIEW.CAB"
};

struct ViewerPageSettings {
    std::string controlAddress = "kzprview.cab";
    std::string htmlDocument;
    std::string inputAddress;
    std::string imageAddress;
    int widthPercent = 85;
    int heightPercent = 85;
};

// A percentage setting as stored: its whole leading number, 85 when the
// number is below 10 or above 95 (or there is none).
int viewerPercent(std::string_view stored);

// CheckViewerUrls: 0 when the addresses are good (a missing ".pdi" is added
// to the input address), else the id of the message that says why: 351
// without "kzprview.cab" in the control address, 350 for an input address
// of one character or none.
unsigned CheckViewerUrls(ViewerPageSettings& s);

// BuildViewerPageText: the full page (lines ended by CR LF but the last):
// its title and a link to the input file address; nothing when the
// address check fails. The address is written HTML-escaped. The control
// and image addresses and the size are checked and kept as settings, but
// the page has no use for them.
std::optional<std::string> BuildViewerPageText(ViewerPageSettings& s);

// The short page of a mailed viewer file: its name (beside the viewer file,
// ".html" in place of ".pdi", the name's case kept) and its one-line text,
// a link to the viewer file by its name alone (the page and the file
// travel together).
struct QuickViewerPage {
    std::string pageName;
    std::string text;
};
QuickViewerPage quickViewerPage(std::string_view viewerFile);

class ExportRunHost;

// WriteQuickViewerPage: writes the short page beside the viewer file. An
// existing page is replaced only when the host answers yes to 824; a page
// that cannot be written is not reported (the export runs regardless) and
// leaves any old page whole. True when the page was written.
bool WriteQuickViewerPage(std::string_view viewerFile, ExportRunHost& host);

}  // namespace kz
