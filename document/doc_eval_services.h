#pragma once
// The evaluation services of the record model a report document owns: the
// model's own, and what only the document knows: the report's name
// (REPNAME), the report library in use (LIBNAME) and the folder of the
// user-function libraries (UDFNAME).
#include "expr/run/interpreter_model.h"

namespace kz {
class CKzDoc;
}

namespace kz::doc {

class DocEvalServices : public kz::expr::ModelEvalServices {
public:
    DocEvalServices(CKzDoc& doc, kz::CKzComposite& model);
    // The full name: the report's file, or its library entry's name; else
    // the file-name part of the report's file (the entry's name for a
    // report from a library). 0 for a report without a name.
    std::size_t reportName(bool full, char* buf, std::size_t cap) override;
    // The report library in use: its path while the report came from one
    // or a library was named on the command line; 0 otherwise.
    std::size_t libraryPath(char* buf, std::size_t cap) override;
    // The user-function libraries' folder, with its final separator.
    std::size_t udfFolder(char* buf, std::size_t cap) override;

private:
    CKzDoc& doc_;
};

}  // namespace kz::doc
