#include "export/viewer_page.h"

#include <cstdio>

#include "document/doc_strings.h"
#include "export/export_run.h"
#include "export/export_strings.h"
#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "platform/strings/message_text.h"

namespace kz {

namespace {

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

bool hasExtension(std::string_view name) {
    const std::size_t slash = name.find_last_of("/\\");
    const std::size_t dot = name.rfind('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

std::string classAttribute() { return "\"CLSID:" + std::string(kViewerControlClassId) + "\""; }

}  // namespace

int viewerPercent(std::string_view stored) {
    // The whole number is read (two characters would make "100" read as 10).
    long n = 0;
    std::size_t i = 0;
    while (i < stored.size() && stored[i] >= '0' && stored[i] <= '9' && n < 1000) n = n * 10 + (stored[i++] - '0');
    return i > 0 && n >= 10 && n <= 95 ? static_cast<int>(n) : 85;
}

unsigned CheckViewerUrls(ViewerPageSettings& s) {
    if (codepage::lower(s.controlAddress).find("kzprview.cab") == std::string::npos) return kStrViewerControlUrl;
    if (s.inputAddress.size() <= 1) return kStrViewerUrlRequired;
    if (!hasExtension(s.inputAddress)) s.inputAddress += ".pdi";
    return 0;
}

std::optional<std::string> BuildViewerPageText(ViewerPageSettings& s) {
    if (CheckViewerUrls(s) != 0) return std::nullopt;
    const std::string size =
        "WIDTH=" + std::to_string(s.widthPercent) + "% HEIGHT=" + std::to_string(s.heightPercent) + "%";
    const std::string control = escaped(s.controlAddress), input = escaped(s.inputAddress),
                      image = escaped(s.imageAddress);
    const bool withImage = s.imageAddress.size() > 1;
    std::string t;
    t += "<HTML><HEAD>\r\n";
    t += "<TITLE>Report Viewer Control Document</TITLE>\r\n";
    t += "</HEAD><BODY>\r\n";
    t += "<OBJECT " + size + "\r\n";
    t += "  CLASSID=" + classAttribute() + "\r\n";
    t += "  CODEBASE=\"" + control + "#Version=" + std::string(kViewerControlVersion) + "\">\r\n";
    t += "  <PARAM NAME=\"LanguageID\" VALUE=\"0409\">\r\n";
    t += "  <PARAM NAME=\"ReportURL\" VALUE=\"" + input + "\">\r\n";
    if (withImage) t += "  <PARAM NAME=\"ImagePath\" VALUE=\"" + image + "\">\r\n";
    t += "<EMBED " + size + "\r\n";
    t += "  CLASSID=" + classAttribute() + "\r\n";
    t += "  CODEBASE=\"" + control + "#Version=" + std::string(kViewerControlVersion) + "\"\r\n";
    t += "  TYPE=\"application/oleobject\"\r\n";
    t += "  PARAM_ReportURL=\"" + input + "\"";
    if (withImage)
        t += "\r\n  PARAM_ImagePath=\"" + image + "\">\r\n";
    else
        t += ">\r\n";
    t += "</OBJECT>\r\n";
    t += "</BODY>\r\n";
    t += "</HTML>";
    return t;
}

QuickViewerPage quickViewerPage(std::string_view viewerFile) {
    // Trimmed of spaces; the name keeps its case (a lower-cased name would
    // name another file on this system).
    while (!viewerFile.empty() && viewerFile.front() == ' ') viewerFile.remove_prefix(1);
    while (!viewerFile.empty() && viewerFile.back() == ' ') viewerFile.remove_suffix(1);
    const std::string lowered = codepage::lower(viewerFile);
    QuickViewerPage p;
    const std::size_t at = lowered.find(".pdi");
    p.pageName = std::string(at == std::string::npos ? viewerFile : viewerFile.substr(0, at)) + ".html";
    std::string address = p.pageName;
    for (std::size_t i; (i = codepage::lower(address).find(".html")) != std::string::npos;)
        address.replace(i, 5, ".pdi");
    const std::string report = escaped(address);
    p.text =
        "<HTML><HEAD><TITLE>Report Viewer Control Document</TITLE></HEAD><BODY><CENTER>"
        "<OBJECT WIDTH=85% HEIGHT=85% CLASSID=" +
        classAttribute() + " CODEBASE=\"kzprview.cab#Version=" + std::string(kViewerControlVersion) +
        "\"><PARAM NAME=\"LanguageID\" VALUE=\"0409\"><PARAM NAME=\"ReportURL\" VALUE=\"" + report +
        "\"><EMBED WIDTH=85% HEIGHT=85% CLASSID=" + classAttribute() +
        " CODEBASE=\"kzprview.cab#Version=" + std::string(kViewerControlVersion) +
        "\" TYPE=\"application/oleobject\" PARAM_ReportURL=\"" + report + "\"></OBJECT></CENTER></BODY></HTML>";
    return p;
}

bool WriteQuickViewerPage(std::string_view viewerFile, ExportRunHost& host) {
    const QuickViewerPage page = quickViewerPage(viewerFile);
    const std::filesystem::path path = codepage::toUtf8(page.pageName);
    std::error_code ec;
    if (std::filesystem::exists(path, ec) &&
        !host.askYesNo(messageText(kStrFileExists, {std::string_view(page.pageName)}), messageText(kStrExportCaption)))
        return false;
    return files::writeFileAtomic(path, page.text);
}

}  // namespace kz
