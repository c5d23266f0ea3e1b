/*
 * Each call opens a session of its own and returns plain lists. For tables the path is connect,
 * catalogue query, bind, fetch, then close; a failing step gives no listing, and a reason if the
 * caller passed an error pointer.
 */
#include "runapi/sql_choices.h"

#include "platform/qelib/odbc_layer.h"
#include "sql/sql_session.h"

namespace kz::runapi {

namespace {

std::string trimmedRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

}  // namespace

std::vector<std::string> dataSourceList() {
    sql::SqlSession session;
    return session.dataSourceNames();
}

std::optional<TableListing> tableList(const std::string& dataSource, const std::string& user,
                                      const std::string& password, std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<TableListing> {
        if (error) *error = why;
        return std::nullopt;
    };
    sql::SqlSession session;
    session.SetLogonUserName(user);
    session.SetLogonPassword(password);
    if (session.ConnectDataSource(dataSource, false) != 1)
        return fail("Cannot connect to the data source " + dataSource + ": " + session.lastError());
    session.SetCurrentDataSource(dataSource);
    TableListing listing;
    session.GetDatabaseName(listing.database);
    if (session.DBItables("") != 0) return fail("Cannot list the tables of " + dataSource + ": " + session.lastError());
    qe::Statement* s = session.statement();
    if (!s || !s->bindAllAsText(129, nullptr)) {
        session.EndStatement();
        return fail("Cannot list the tables of " + dataSource);
    }
    int r = 0;
    while ((r = session.DBIfetchNextRecord()) == 0) {
        std::string name = trimmedRight(s->data(3));
        // Column 2 is the owner and column 3 the table name. A null or all-blank owner is left
        // out: "dbo" with "Orders  " gives "dbo.Orders", no owner gives "Orders".
        if (s->length(2) != qe::Statement::kNull && !trimmedRight(s->data(2)).empty())
            name = trimmedRight(s->data(2)) + "." + name;
        listing.tables.push_back(std::move(name));
    }
    session.EndStatement();
    session.DisconnectAll();
    // A negative fetch result is an error, a positive one just the end of the rows. Both cases get
    // here with the statement ended and the session disconnected.
    if (r < 0) return fail("Cannot list the tables of " + dataSource + ": " + session.lastError());
    return listing;
}

}  // namespace kz::runapi
