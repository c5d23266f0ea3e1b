#pragma once
// The machine's side of converting an old report's fonts: the printer-font
// mapping file where the settings files are, and the faces installed.
#include <filesystem>
#include <string>
#include <vector>

#include "document/old_report_fonts.h"

namespace kz {

class MachineOldReportFonts : public doc::OldReportFontSource {
public:
    explicit MachineOldReportFonts(std::filesystem::path mappingFile) : file_(std::move(mappingFile)) {}
    std::filesystem::path mappingFile() const override { return file_; }
    std::vector<std::string> installedFaces() const override;

private:
    std::filesystem::path file_;
};

}  // namespace kz
