#pragma once
// How File > Open lets the user pick a report of a report library, and
// how a report is named when it is saved into one: the user interface
// installs the library dialogs; without them a library opens its only
// report and nothing is saved into a library.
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
    // The library save dialog: the entry name to store the report under in
    // `library`, which the user may change to another library. False when
    // cancelled (or no dialog is installed): nothing is saved.
    virtual bool askSaveName(CKzDoc& /*doc*/, std::string& /*library*/, std::string& /*name*/) { return false; }
};

LibraryChooser& noLibraryChooser();

}  // namespace kz::doc
