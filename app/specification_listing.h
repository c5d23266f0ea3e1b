#pragma once
// The report specification listing of the open report, for a print or
// preview job of run kind 2 (the print dialog's "Report Specification",
// RI_RUNKIND=2 in the viewer's control keys), and rptspec.txt after a save.
#include <string>
#include <vector>

#include "viewer/document_report_service.h"

namespace kz {

class DocumentSpecification : public viewer::SpecificationLines {
public:
    explicit DocumentSpecification(std::string memoExtension = "DBT") : memoExtension_(std::move(memoExtension)) {}
    std::vector<std::string> lines(CKzDoc& doc) override;

private:
    std::string memoExtension_;
};
// The one the programs share.
DocumentSpecification& documentSpecification();

}  // namespace kz
