/*
 * Gathers the settings block of a record-style export from the export's options and the names the
 * caller passes in.
 */
#include "export/record_export_settings.h"

#include "export/kz_export.h"
#include "platform/codepage/codepage.h"
#include "platform/files/path_names.h"

namespace kz {

RecordDriverSettings recordDriverSettings(const CKzExport& x, const std::string& outputName,
                                          const std::string& targetName, const std::string& workFolder) {
    RecordDriverSettings s;
    s.exportType = x.exportType;
    s.outputName = outputName;
    s.workFolder = workFolder;
    // The extension is taken from targetName, not from outputName, and its letter case does not
    // matter.
    s.xlsx = codepage::equalNoCase(files::extensionPart(targetName), "xlsx");
    // The other types leave these four members at their defaults.
    if (x.exportType == 6 || x.exportType == 7) {
        const DelimitedExportOptions& o = x.exportType == 6 ? x.dataFileOptions : x.mergeFileOptions;
        s.fileType = o.fileType;
        s.fieldNames = o.fieldNames();
        s.dosCharset = o.dosCharset();
        s.separator = o.driverSeparator();
    }
    return s;
}

}  // namespace kz
