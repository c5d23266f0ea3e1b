#pragma once
// How File > Open lets the user pick a report of a report library: the
// user interface installs the library dialog; without it a library opens
// its only report.
#include <string>

namespace kz {
class CKzDoc;
}

namespace kz::doc {

struct LibraryChoice {
    enum class Kind {
        NotShown,    // no dialog: the library's only report opens
        Cancelled,   // the user kept the current report
        Entry,       // the entry `name` of `library`
        ReportFile,  // the user picked a report file instead (`name` is its path)
    } kind = Kind::NotShown;
    std::string library;
    std::string name;
};

class LibraryChooser {
public:
    virtual ~LibraryChooser() = default;
    virtual LibraryChoice choose(CKzDoc& /*doc*/, const std::string& /*library*/) { return {}; }
};

LibraryChooser& noLibraryChooser();

}  // namespace kz::doc
