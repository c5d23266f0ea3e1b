// The SQL edition's sections: the data source (name, driver, DBMS and
// version, master table), the report's SELECT statement wrapped before
// column 75, and the field data types with each column's type as the data
// source names it.
#include <string>
#include <string_view>

#include "document/kz_doc.h"
#include "document/sql_calculations.h"
#include "listing/spec_common.h"
#include "model/composite.h"
#include "model/field_entry.h"
#include "run/pass/report_read_fields.h"
#include "sql/sql_tables.h"

namespace kz::listing {

namespace {

constexpr int kWrapColumn = 75;

void labelled(SpecWriter& w, const char* label, const std::string& value) {
    w.newLine();
    w.padBlanks(8);
    w.print("%s %s", label, value.c_str());
}

// A text word by word: a word ends after a blank or a comma (which stay
// with it) or before a line end; a word that would reach column 75 starts
// a new line at the continuation indent, a line end a new one at the first.
void wrapped(SpecWriter& w, std::string_view text, int firstIndent, int nextIndent) {
    w.newLine();
    w.padBlanks(firstIndent);
    std::size_t i = 0;
    while (i < text.size() && text[i] != '\0' && static_cast<unsigned char>(text[i]) != 255) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            ++i;
            w.newLine();
            w.padBlanks(firstIndent);
            continue;
        }
        std::size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != ',' && text[end] != '\r' && text[end] != '\n' &&
               text[end] != '\0')
            ++end;
        if (end < text.size() && (text[end] == ' ' || text[end] == ',')) ++end;
        const std::string_view word = text.substr(i, end - i);
        if (w.column() > static_cast<std::size_t>(nextIndent) &&
            w.column() + word.size() >= static_cast<std::size_t>(kWrapColumn)) {
            w.newLine();
            w.padBlanks(nextIndent);
        }
        w.putString(word);
        i = end;
    }
}

const char* typeWord(const FieldEntry& e) {
    const std::uint32_t f = e.fieldFlags;
    if (f & kFfNumeric) return "Num";
    if (f & kFfDate) return "Date";
    if (f & kFfDateTime) return "DateTime";
    if (f & kFfTime) return "Time";
    if (f & kFfLogical) return "Log";
    if (f & kFfMemo) return "Memo";
    return "Char";
}

// The calculations translated as a run translates them, so that the
// statement and the formulas show what the data source would work out.
void prepareSqlTranslations(SpecWriter& /*w*/, const ListingInput& in) { doc::TranslateCalcsToSql(in.model); }

}  // namespace

void writeSqlSourceInformation(SpecWriter& w, const ListingInput& in) {
    const sql::SqlTables* tables = sql::SqlTables::of(in.model);
    if (!tables) return;
    sql::SqlSession& session = const_cast<sql::SqlTables*>(tables)->session();
    const sql::DataSourceConnection* c = session.current();
    w.newLine();
    if (!c) return;
    labelled(w, "Data Source:", c->name);
    labelled(w, "DS Driver:", c->driverName);
    labelled(w, "DS Driver DBMS:", c->dbmsName + "  Version: " + c->dbmsVersion);
    if (const TableSlot* master = in.model.Slot(0)) labelled(w, "Master Table:", master->path);
}

void writeSqlSelectStatement(SpecWriter& w, const ListingInput& in) {
    if (!sql::SqlTables::of(in.model)) return;
    w.newLine();
    w.newLine();
    w.padBlanks(8);
    w.putString("SELECT STATEMENT");
    // The statement as a run sends it: only the columns the report reads.
    wrapped(w, run::statementTheRunSends(in.doc, in.model, sql::BuildMode::Listing), 8, 10);
}

void writeSqlFieldDataTypes(SpecWriter& w, const ListingInput& in) {
    const sql::SqlTables* tables = sql::SqlTables::of(in.model);
    if (!tables) return;
    w.newLine();
    for (const char* line : {"FIELD DATA TYPES", "Field                          Rep type Database type",
                             "------------------------------ -------- -------------"}) {
        w.newLine();
        w.padBlanks(8);
        w.putString(line);
    }
    for (const auto& f : in.model.fields) {
        if (f->fieldFlags & 0x2082u || f->isTotal() || f->isDuplicate()) continue;
        w.newLine();
        w.padBlanks(8);
        w.print("%-30s %-8s %s", f->name.c_str(), typeWord(*f), tables->GetNativeTypeName(*f).c_str());
    }
}

std::vector<NamedSection> sqlSections() {
    return {
        {"translations", prepareSqlTranslations},
        {"header", writeSpecHeader},
        {"format", writeFormatInformation},
        {"data source", writeSqlSourceInformation},
        {"select statement", writeSqlSelectStatement},
        {"query", writeQueryInformation},
        {"gap", writeSectionGap},
        {"fields", writeFieldInformation},
        {"field data types", writeSqlFieldDataTypes},
        {"sort/group", writeSortGroupInformation},
        {"regional", writeRegionalSettings},
    };
}

}  // namespace kz::listing
