#include "document/repio.h"

#include "document/kz_doc.h"

void CReportSummary::Reset(const std::string& userName) {
    title = "Untitled";
    author = userName;
    subject.clear();
    keywords.clear();
    comments.clear();
}

CKzRepIO::CKzRepIO(CKzDoc* doc) : document(doc), summary(doc) {}
