#pragma once
// The "ActiveX Viewer Control" sheet: the Input File page names the viewer
// file and runs its export (the sheet stays open for more), the Object Tag
// page sets the addresses and size of the HTML page that shows the file,
// creates that page or previews its text. Settings in [Defaults] of the
// program's settings file.
#include <cstdint>
#include <string>
#include <vector>

#include "export/viewer_page.h"
#include "platform/dialogs/sheet_page.h"
#include "services/settings_file.h"

namespace kz {
class CKzExport;
}

namespace kz::exportdlg {

enum ViewerSheetItem : int {
    // Input File.
    kIdViewerFileName = 1000,
    kIdExportOleObjects = 201,
    kIdViewerExport = 1019,
    // Object Tag.
    kIdControlAddress = 200,
    kIdInputAddress = 201,
    kIdWidthPercent = 202,
    kIdHtmlDocument = 203,
    kIdHeightPercent = 204,
    kIdImageAddress = 205,
    kIdCreateHtmlDocument = 1018,
    kIdPreviewHtmlDocument = 25465,
    // The preview dialog's text.
    kIdPreviewText = 26465,
};

// What the sheet asks of the program: whether the report holds embedded
// objects, the export run (with the question before a file is replaced),
// and the caption of the information box.
class ViewerSheetServices {
public:
    virtual ~ViewerSheetServices() = default;
    virtual bool hasEmbeddedObjects() const { return false; }
    virtual void runExport() {}
    virtual std::string programCaption() const { return "K&Z for Windows"; }
};

// The two pages over the report's export settings and the settings file.
class ViewerExportSheet {
public:
    ViewerExportSheet(CKzExport& x, SettingsFile settings, ViewerSheetServices& services);
    ~ViewerExportSheet();
    ViewerExportSheet(const ViewerExportSheet&) = delete;
    ViewerExportSheet& operator=(const ViewerExportSheet&) = delete;

    std::vector<SheetPage*> pages();

private:
    class InputFile;
    class ObjectTag;
    SettingsFile settings_;
    InputFile* input_;
    ObjectTag* tag_;
};

// Runs the preview dialog ("10057") on the text.
void previewHtmlDocument(const std::string& text);

}  // namespace kz::exportdlg
