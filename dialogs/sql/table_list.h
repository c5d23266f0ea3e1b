#pragma once
// What the table list dialog ("ListTables") decides, without a window: the
// tables and views of the current data source read from its catalogue,
// listed as owner.table or, under an owner filter, by the bare name; the
// owners offered; the "<<System tables>>" entry; the preselected entry; and
// the qualified name OK composes.
#include <string>
#include <vector>

namespace kz::sql {
class SqlSession;
}

namespace kz::sqldlg {

// Why the list is wanted: the master table of a new report, the master
// table, the related table of a new or of an existing join.
enum class TableListMode : int { NewReportMaster = 1, Master = 2, NewJoin = 3, EditJoin = 4 };

enum class TableFill : int { Error = 0, Listed = 1, NoTables = 2 };

class TableList {
public:
    // preselect: the qualified name of the table to select.
    TableList(sql::SqlSession& session, const std::string& preselect);

    // FillTableList: reads the catalogue (once) and lists its tables for the
    // owner filter; the error is shown when the catalogue cannot be read.
    TableFill fill();
    const std::vector<std::string>& entries() const { return entries_; }
    // The entry to select: the preselected table, else the first.
    int preselected() const;
    // The list starts with "<<System tables>>".
    bool systemEntryFirst() const { return systemEntry_; }

    // FillOwnerList: the owners of the listed tables, "<<All Owners>>"
    // first when there are several; 0 none, 1 one owner (then the filter),
    // 2 several.
    int fillOwners();
    const std::vector<std::string>& owners() const { return owners_; }
    // The owner entry to select.
    int selectedOwner() const;
    // An owner chosen in the Owners list (0 with several: all owners).
    void chooseOwner(int index);

    // OK on an entry: false when it was "<<System tables>>" (the list now
    // shows the system tables); else result receives the qualified name.
    bool choose(int index, std::string& result);

private:
    struct Row {
        std::string owner, table;
        bool system = false;
    };
    bool readCatalogue();

    sql::SqlSession& session_;
    std::vector<Row> rows_;
    bool read_ = false;
    std::vector<std::string> entries_;
    std::vector<std::string> owners_;
    std::string preselect_;
    std::string ownerFilter_;
    bool allOwners_ = true;
    bool showSystem_ = false;
    bool systemExist_ = false;
    bool systemEntry_ = false;
};

}  // namespace kz::sqldlg
