/*
 * Keeps the catalogue of the data source in memory and derives from it what the table list and the
 * owner list show. The catalogue is read once; after that the entries are rebuilt from the kept
 * rows whenever the owner filter or the switch to system tables changes. fill must succeed before
 * fillOwners, which works on the rows already read. Indexes passed in refer to the latest lists,
 * so a caller has to fetch entries and owners again after a call that rebuilds them.
 */
#include "dialogs/sql/table_list.h"

#include <algorithm>

#include "dialogs/sql/sql_dialog_strings.h"
#include "platform/codepage/codepage.h"
#include "platform/dialogs/message_sink.h"
#include "platform/dialogs/wait_cursor.h"
#include "platform/strings/message_text.h"
#include "sql/sql_session.h"

namespace kz::sqldlg {

namespace {

// Trailing blanks would make equal owners look different and leave gaps inside a composed
// owner.table name.
std::string trimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

TableList::TableList(sql::SqlSession& session, const std::string& preselect) : session_(session) {
    // A qualified name: its owner becomes the filter where the data source
    // knows owners; the preselection is the part after the database.
    preselect_ = preselect;
    // "db.own.tab" is kept as "own.tab" with the filter "own"; "tab" alone sets no filter.
    // allOwners_ is still true, so the filter takes effect only once fillOwners finds that owner
    // in the catalogue.
    if (session_.caps().supportsOwnerNames) {
        const auto first = preselect.find('.');
        if (first != std::string::npos && preselect.find('.', first + 1) != std::string::npos)
            preselect_ = preselect.substr(first + 1);
        const auto dot = preselect_.find('.');
        if (dot != std::string::npos) ownerFilter_ = preselect_.substr(0, dot);
    }
}

bool TableList::readCatalogue() {
    rows_.clear();
    if (session_.DBItables("") != 0) return false;
    qe::Statement* s = session_.statement();
    if (!s || !s->bindAllAsText(129, nullptr)) {
        session_.EndStatement();
        return false;
    }
    int r = 0;
    // A result of 0 is a record, a negative one an error; anything else ends the list normally.
    while ((r = session_.DBIfetchNextRecord()) == 0) {
        Row row;
        // A null owner stays an empty string, which the code below treats as a table without
        // owner.
        if (s->length(2) != qe::Statement::kNull) row.owner = trimmedRight(s->data(2));
        row.table = trimmedRight(s->data(3));
        row.system = codepage::equalNoCase(trimmedRight(s->data(4)), "SYSTEM TABLE");
        rows_.push_back(std::move(row));
    }
    session_.EndStatement();
    if (r < 0) {
        showMessage(kMsgError, messageText(kStrCannotFetchTables));
        return false;
    }
    return true;
}

TableFill TableList::fill() {
    entries_.clear();
    systemEntry_ = false;
    if (!read_) {
        setWaitCursor(true);
        const bool ok = readCatalogue();
        setWaitCursor(false);
        if (!ok) return TableFill::Error;
        // Set only after a complete read, so a failed one is tried again at the next call and its
        // partial rows are cleared first.
        read_ = true;
    }
    if (rows_.empty()) return TableFill::NoTables;
    systemExist_ = false;
    for (const Row& row : rows_) {
        if (row.system) systemExist_ = true;
        // System tables and the others are never listed together; showSystem_ picks which kind is
        // shown.
        if (row.system != showSystem_) continue;
        // Table ORDERS of owner KZ is listed as "KZ.ORDERS" for all owners and as "ORDERS" under
        // the filter KZ; a table without owner is listed under any filter.
        if (allOwners_ || row.owner.empty())
            entries_.push_back(row.owner.empty() ? row.table : row.owner + "." + row.table);
        else if (row.owner == ownerFilter_)
            entries_.push_back(row.table);
    }
    if (!showSystem_ && systemExist_) {
        // This entry takes index 0 and moves the tables up by one, which systemEntry_ records for
        // preselected and choose.
        entries_.insert(entries_.begin(), messageText(kStrSystemTables));
        systemEntry_ = true;
    }
    return TableFill::Listed;
}

int TableList::preselected() const {
    const std::string bare =
        preselect_.substr(preselect_.find('.') == std::string::npos ? 0 : preselect_.find('.') + 1);
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i] == preselect_ || (!allOwners_ && entries_[i] == bare)) return static_cast<int>(i);
    // Without a match the first real table is selected, so the system tables entry is passed over
    // when a table follows it.
    return entries_.empty() ? -1 : (systemEntry_ && entries_.size() > 1 ? 1 : 0);
}

int TableList::fillOwners() {
    owners_.clear();
    if (!session_.caps().supportsOwnerNames) return 0;
    for (const Row& row : rows_) {
        // Only owners of the kind of table now shown are offered.
        if (row.system != showSystem_ || row.owner.empty()) continue;
        if (std::find(owners_.begin(), owners_.end(), row.owner) == owners_.end()) owners_.push_back(row.owner);
    }
    if (owners_.empty()) return 0;
    if (owners_.size() == 1) {
        // One owner: the tables by their bare names.
        ownerFilter_ = owners_.front();
        allOwners_ = false;
        fill();
        return 1;
    }
    owners_.insert(owners_.begin(), messageText(kStrAllOwners));
    // The search starts after the "all owners" text, so that text cannot be taken for an owner's
    // name.
    if (std::find(owners_.begin() + 1, owners_.end(), ownerFilter_) == owners_.end()) {
        ownerFilter_.clear();
        allOwners_ = true;
    } else {
        allOwners_ = false;
        fill();
    }
    return 2;
}

int TableList::selectedOwner() const {
    if (owners_.size() <= 1) return owners_.empty() ? -1 : 0;
    if (allOwners_) return 0;
    const auto at = std::find(owners_.begin() + 1, owners_.end(), ownerFilter_);
    return at == owners_.end() ? 0 : static_cast<int>(at - owners_.begin());
}

void TableList::chooseOwner(int index) {
    if (index < 0 || index >= static_cast<int>(owners_.size())) return;
    // Index 0 means all owners only when there are several; a single owner is itself at index 0.
    allOwners_ = owners_.size() > 1 && index == 0;
    ownerFilter_ = allOwners_ ? std::string() : owners_[static_cast<std::size_t>(index)];
    fill();
}

bool TableList::choose(int index, std::string& result) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return false;
    if (systemEntry_ && index == 0) {
        // Nothing sets this back, so the object lists system tables from here on. The old filter
        // is dropped before refilling, because its owner may have no system tables.
        showSystem_ = true;
        ownerFilter_.clear();
        allOwners_ = true;
        fill();
        fillOwners();
        return false;
    }
    const std::string& entry = entries_[static_cast<std::size_t>(index)];
    // Without a filter the entry already carries its owner; under one the owner has to be put back
    // in front, so "ORDERS" becomes "KZ.ORDERS".
    if (allOwners_ || ownerFilter_.empty()) {
        result = entry;
    } else if (session_.kind() == sql::DbmsKind::Oracle &&
               codepage::equalNoCase(ownerFilter_, messageText(kStrPublicOwner))) {
        result = entry;  // Oracle's public synonyms go by their bare names
    } else {
        result = ownerFilter_ + "." + entry;
    }
    // An Oracle entry listed with its PUBLIC owner goes by its bare name too.
    if (session_.kind() == sql::DbmsKind::Oracle) {
        const auto dot = result.find('.');
        if (dot != std::string::npos && codepage::equalNoCase(result.substr(0, dot), messageText(kStrPublicOwner)))
            result = result.substr(dot + 1);
    }
    return true;
}

}  // namespace kz::sqldlg
