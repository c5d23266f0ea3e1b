#pragma once
// The two lists of a database container's tables: "DBCTABLE" (DBC Table
// List), where the master table is chosen, and "DBCRELTABLE" (Related
// Table), where a related table is chosen or the user turns to a table
// file outside the container ("DBFs...").
#include <string>

class QWidget;

namespace kz {
class DatabaseContainer;
}

namespace kz::data {

// DBCTABLE: the chosen table's file (OK or a double click); empty after
// Cancel. The first table is selected at the start.
std::string runContainerTableList(QWidget* owner, const DatabaseContainer& container);

struct RelatedContainerChoice {
    enum class Kind { Cancelled, Table, OtherFile };
    Kind kind = Kind::Cancelled;
    std::string tablePath;
    // The table's structural index: its path with the extension "cdx" (in
    // whatever letter case the file has).
    std::string indexPath;
};

// DBCRELTABLE: a table of the container with its structural index, a
// table file to be chosen outside it, or nothing.
RelatedContainerChoice runRelatedContainerTableList(QWidget* owner, const DatabaseContainer& container);

}  // namespace kz::data
