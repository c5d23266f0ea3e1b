// The C entry points of the run-time API, built once for each edition
// (KZRPT_EDITION_SQL 0: libkzrpt32.so, 1: libkqrpt32.so). Every entry
// catches what the C++ below it may throw: nothing crosses into the caller.
#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#if KZRPT_EDITION_SQL
#define KZRPT_SQL_EDITION 1
#endif
#include "platform/codepage/codepage.h"
#include "platform/codepage/outside_text.h"
#include "runapi/kzrpt.h"
#include "runapi/qt_report_chooser.h"
#include "runapi/runtime_session.h"

namespace {

using kz::runapi::RuntimeReport;
using kz::runapi::RuntimeSession;

constexpr bool kSql = KZRPT_EDITION_SQL != 0;

// The program folder: bin/ beside the lib/kzreport folder this library
// lies in.
std::filesystem::path programFolder() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&programFolder), &info) == 0 || !info.dli_fname) return {};
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::canonical(info.dli_fname, ec);
    if (ec) return {};
    return self.parent_path().parent_path().parent_path() / "bin";
}

kz::runapi::QtReportChooser& chooser() {
    static kz::runapi::QtReportChooser c;
    return c;
}

RuntimeSession& session() {
    static std::unique_ptr<RuntimeSession> s;
    if (!s) {
        s = std::make_unique<RuntimeSession>(kSql, programFolder());
        s->setChooser(&chooser());
    }
    return *s;
}

// Every text a caller passes is taken in at one edge: a Linux program
// passes UTF-8, an older one Windows-1252; inside, as in the report files
// and on the viewer's page, names are Windows-1252.
std::string text(const char* s) { return s ? kz::codepage::ansiFromOutside(s) : std::string(); }

void put(char* buffer, std::int32_t size, std::string_view value) {
    if (!buffer || size <= 0) return;
    const std::size_t n = std::min(value.size(), static_cast<std::size_t>(size - 1));
    std::memcpy(buffer, value.data(), n);
    buffer[n] = '\0';
}

// A name a caller passes in a buffer: up to its NUL, within its size.
std::string bufferText(const char* buffer, std::int32_t size) {
    if (!buffer || size <= 0) return {};
    const char* end = static_cast<const char*>(std::memchr(buffer, '\0', static_cast<std::size_t>(size)));
    std::string s(buffer, end ? end : buffer + size);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return kz::codepage::ansiFromOutside(s);
}

// Runs fn on the report of the handle; an unknown handle, or a call of the
// other edition, sets the error.
template <typename Fn>
auto withReport(std::int32_t handle, Fn fn, int editionOnly = -1) -> decltype(fn(std::declval<RuntimeReport&>())) {
    using Result = decltype(fn(std::declval<RuntimeReport&>()));
    auto nothing = [] {
        if constexpr (!std::is_void_v<Result>) return Result{};
    };
    try {
        RuntimeReport* r = session().find(handle);
        if (!r) {
            session().fail(0, 'R', "No report is open with the handle " + std::to_string(handle));
            return nothing();
        }
        if (editionOnly >= 0 && (editionOnly == 1) != kSql) {
            session().fail(handle, 'J',
                           kSql ? "The call is one of the Xbase edition" : "The call is one of the SQL edition");
            return nothing();
        }
        return fn(*r);
    } catch (...) {
        session().fail(handle, 'R', "The run-time library failed");
        return nothing();
    }
}
constexpr int kXbaseOnly = 0;
constexpr int kSqlOnly = 1;

std::int16_t deliver(RuntimeReport& r, bool ok, char endClass = 'I', std::string_view why = "No more entries") {
    if (!ok) {
        r.error.errorClass = endClass;
        r.error.text = std::string(why);
    }
    return ok ? 1 : 0;
}

std::int16_t relationAt(std::int32_t handle, bool first, char* file, std::int32_t fileSize, char* index,
                        std::int32_t indexSize, char* tag, std::int32_t tagSize, char* alias, std::int32_t aliasSize,
                        int edition) {
    return withReport(
        handle,
        [&](RuntimeReport& r) -> std::int16_t {
            if (first) r.relationCursor = 0;
            if (r.relationCursor >= r.saved.relations.size()) return deliver(r, false);
            const auto& rel = r.saved.relations[r.relationCursor++];
            put(file, fileSize, rel.file);
            put(index, indexSize, rel.index);
            put(tag, tagSize, rel.tag);
            put(alias, aliasSize, rel.alias);
            return 1;
        },
        edition);
}

// A text of the saved settings into the caller's buffer.
std::int16_t savedText(std::int32_t handle, char* buffer, std::int32_t size,
                       std::string kz::runapi::SavedSettings::*text, int edition = -1) {
    return withReport(
        handle,
        [&](RuntimeReport& r) -> std::int16_t {
            put(buffer, size, r.saved.*text);
            return 1;
        },
        edition);
}

std::int16_t fieldAt(std::int32_t handle, bool first, char* name, std::int32_t size) {
    return withReport(handle, [&](RuntimeReport& r) -> std::int16_t {
        if (first) r.fieldCursor = 0;
        if (r.fieldCursor >= r.saved.fieldNames.size()) return deliver(r, false);
        put(name, size, r.saved.fieldNames[r.fieldCursor++]);
        return 1;
    });
}

}  // namespace

extern "C" {

KZRPT_API std::int16_t initRuntimeInstance(void) {
    try {
        return session().init() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

KZRPT_API std::int16_t endRuntimeInstance(void) {
    try {
        return session().end() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

KZRPT_API void resetErrorInfo(std::int32_t handle) {
    try {
        session().errorOf(handle) = {};
    } catch (...) {}
}

KZRPT_API std::int16_t getErrorInfo(std::int32_t handle, char* textBuffer, std::int32_t textSize, char* errorClass) {
    try {
        const kz::runapi::ErrorInfo& e = session().errorOf(handle);
        put(textBuffer, textSize, e.text);
        if (errorClass) *errorClass = e.errorClass;
        return e.errorClass != 0 ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

#if KZRPT_EDITION_SQL
KZRPT_API std::int32_t chooseReport(const char* caller, char* library, std::int32_t librarySize, char* report,
                                    std::int32_t reportSize, const char* user, const char* password, char* dataSource,
                                    std::int32_t dataSourceSize) {
#else
KZRPT_API std::int32_t chooseReport(const char* caller, char* library, std::int32_t librarySize, char* report,
                                    std::int32_t reportSize) {
    const char* user = nullptr;
    const char* password = nullptr;
    const char* dataSource = nullptr;
    const std::int32_t dataSourceSize = 0;
#endif
    try {
        // A data source the caller names is the one the runs read.
        const std::int32_t handle =
            session().open(text(caller), bufferText(library, librarySize), bufferText(report, reportSize), text(user),
                           text(password), bufferText(dataSource, dataSourceSize));
        if (handle == 0) return 0;
        const RuntimeReport* r = session().find(handle);
        put(library, librarySize, r->request.library);
        put(report, reportSize, r->request.report);
#if KZRPT_EDITION_SQL
        put(dataSource, dataSourceSize, r->request.dataSource.empty() ? r->saved.dataSource : r->request.dataSource);
#endif
        return handle;
    } catch (...) {
        session().fail(0, 'R', "The run-time library failed");
        return 0;
    }
}

KZRPT_API std::int32_t endReport(std::int32_t handle) {
    try {
        return session().close(handle) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

KZRPT_API std::int32_t execRuntime(std::int32_t handle, std::int16_t /*wait*/, std::int16_t /*reserved*/, char* outcome,
                                   std::int32_t* pages, char* message, std::int32_t messageSize) {
    try {
        const bool ok = session().run(handle);
        const RuntimeReport* r = session().find(handle);
        const kz::runapi::ErrorInfo& e = session().errorOf(handle);
        if (outcome) *outcome = ok ? 'N' : (r && r->lastRun ? r->lastRun->letter : e.errorClass);
        if (outcome && !ok && *outcome == 'N') *outcome = e.errorClass;
        if (pages) *pages = r && r->lastRun ? r->lastRun->pages : 0;
        put(message, messageSize, ok ? std::string() : e.text);
        return ok ? 1 : 0;
    } catch (...) {
        session().fail(handle, 'R', "The run-time library failed");
        return 0;
    }
}

KZRPT_API std::int16_t getRunStatus(std::int32_t handle, std::int32_t* reports, std::int32_t* pages,
                                    std::int32_t* recordNumber, char* letter) {
    return withReport(handle, [&](RuntimeReport& r) -> std::int16_t {
        if (!r.lastRun) return deliver(r, false, 'R', "The report has not run");
        if (reports) *reports = r.lastRun->reports;
        if (pages) *pages = r.lastRun->pages;
        if (recordNumber) *recordNumber = r.lastRun->recordNumber;
        if (letter) *letter = r.lastRun->letter;
        return 1;
    });
}

KZRPT_API void setDisplayStatus(std::int32_t handle, std::int16_t flag) {
    withReport(handle, [&](RuntimeReport& r) { r.request.displayStatus = flag != 0; });
}
KZRPT_API void setDisplayErrors(std::int32_t handle, std::int16_t flag) {
    withReport(handle, [&](RuntimeReport& r) { r.request.displayErrors = flag != 0; });
}
KZRPT_API void setFilterUsage(std::int32_t handle, std::int16_t letter) {
    withReport(handle, [&](RuntimeReport& r) { r.request.filterUsage = static_cast<char>(letter); });
}
KZRPT_API void setScopeUsage(std::int32_t handle, std::int16_t letter) {
    withReport(
        handle, [&](RuntimeReport& r) { r.request.scopeUsage = static_cast<char>(letter); }, kXbaseOnly);
}
KZRPT_API void setOutputDest(std::int32_t handle, const char* destination) {
    withReport(handle, [&](RuntimeReport& r) { r.request.destination = text(destination); });
}
KZRPT_API void setWinTitle(std::int32_t handle, const char* title) {
    withReport(handle, [&](RuntimeReport& r) { r.request.title = text(title); });
}
KZRPT_API void setFilter(std::int32_t handle, const char* filter) {
    withReport(handle, [&](RuntimeReport& r) { r.request.filter = text(filter); });
}
KZRPT_API void setMasterTableName(std::int32_t handle, const char* table) {
    withReport(handle, [&](RuntimeReport& r) { r.request.masterTable = text(table); });
}
KZRPT_API void setPrinter(std::int32_t handle, const char* printer) {
    withReport(handle, [&](RuntimeReport& r) { r.request.printer = text(printer); });
}
KZRPT_API void setOutputFile(std::int32_t handle, const char* path) {
    withReport(handle, [&](RuntimeReport& r) { r.request.outputFile = text(path); });
}
KZRPT_API void setLowScope(std::int32_t handle, const char* bound) {
    withReport(
        handle, [&](RuntimeReport& r) { r.request.lowScope = text(bound); }, kXbaseOnly);
}
KZRPT_API void setHighScope(std::int32_t handle, const char* bound) {
    withReport(
        handle, [&](RuntimeReport& r) { r.request.highScope = text(bound); }, kXbaseOnly);
}
KZRPT_API void setBeginPage(std::int32_t handle, std::int32_t page) {
    withReport(handle, [&](RuntimeReport& r) { r.request.beginPage = page; });
}
KZRPT_API void setEndPage(std::int32_t handle, std::int32_t page) {
    withReport(handle, [&](RuntimeReport& r) { r.request.endPage = page; });
}
KZRPT_API void setCopies(std::int32_t handle, std::int32_t copies) {
    withReport(handle, [&](RuntimeReport& r) { r.request.copies = copies; });
}
KZRPT_API void setUserParam(std::int32_t handle, const char* name, const char* value) {
    withReport(handle, [&](RuntimeReport& r) {
        const std::string n = text(name);
        auto& list = r.request.parameters;
        // A later value for the same name replaces the earlier one.
        std::erase_if(list, [&](const auto& p) { return kz::codepage::equalNoCase(p.first, n); });
        list.emplace_back(n, text(value));
    });
}
KZRPT_API void setMasterIndexInfo(std::int32_t handle, const char* indexFile, std::int16_t keyType, const char* tag) {
    withReport(
        handle,
        [&](RuntimeReport& r) {
            r.request.indexFile = text(indexFile);
            r.request.indexKeyType = static_cast<char>(keyType);
            r.request.indexTag = text(tag);
        },
        kXbaseOnly);
}
KZRPT_API void setRelationInfo(std::int32_t handle, const char* relatedFile, const char* relatedIndex, const char* tag,
                               const char* alias, std::int32_t number) {
    withReport(
        handle,
        [&](RuntimeReport& r) {
            r.request.relations[number] = {text(relatedFile), text(relatedIndex), text(tag), text(alias)};
        },
        kXbaseOnly);
}
KZRPT_API void setJoinInfo(std::int32_t handle, const char* relatedTable, const char* alias, std::int32_t number) {
    withReport(
        handle,
        [&](RuntimeReport& r) {
            r.request.relations[number] = {text(relatedTable), {}, {}, text(alias)};
        },
        kSqlOnly);
}

KZRPT_API std::int16_t getMasterTableName(std::int32_t handle, char* table, std::int32_t tableSize) {
    return savedText(handle, table, tableSize, &kz::runapi::SavedSettings::masterTable);
}
KZRPT_API std::int16_t getFilter(std::int32_t handle, char* filter, std::int32_t filterSize) {
    return withReport(handle, [&](RuntimeReport& r) -> std::int16_t {
        put(filter, filterSize, "");
        if (!r.saved.queryFilterError.empty()) return deliver(r, false, 'R', r.saved.queryFilterError);
        // A filter cut to the buffer would select other records.
        if (filterSize <= 0 || r.saved.queryFilter.size() >= static_cast<std::size_t>(filterSize))
            return deliver(r, false, 'R', "The report's query is longer than the filter buffer");
        put(filter, filterSize, r.saved.queryFilter);
        return std::int16_t{1};
    });
}
KZRPT_API std::int16_t getMasterIndexInfo(std::int32_t handle, char* indexFile, std::int32_t indexFileSize,
                                          char* keyType, char* tag, std::int32_t tagSize) {
    return withReport(
        handle,
        [&](RuntimeReport& r) -> std::int16_t {
            put(indexFile, indexFileSize, r.saved.indexFile);
            if (keyType) *keyType = r.saved.keyType;
            put(tag, tagSize, r.saved.tag);
            return 1;
        },
        kXbaseOnly);
}
KZRPT_API std::int16_t getLowScope(std::int32_t handle, char* bound, std::int32_t boundSize) {
    return savedText(handle, bound, boundSize, &kz::runapi::SavedSettings::lowScope, kXbaseOnly);
}
KZRPT_API std::int16_t getHighScope(std::int32_t handle, char* bound, std::int32_t boundSize) {
    return savedText(handle, bound, boundSize, &kz::runapi::SavedSettings::highScope, kXbaseOnly);
}
KZRPT_API std::int16_t getFirstRelationInfo(std::int32_t handle, char* relatedFile, std::int32_t relatedFileSize,
                                            char* relatedIndex, std::int32_t relatedIndexSize, char* tag,
                                            std::int32_t tagSize, char* alias, std::int32_t aliasSize) {
    return relationAt(handle, true, relatedFile, relatedFileSize, relatedIndex, relatedIndexSize, tag, tagSize, alias,
                      aliasSize, kXbaseOnly);
}
KZRPT_API std::int16_t getNextRelationInfo(std::int32_t handle, char* relatedFile, std::int32_t relatedFileSize,
                                           char* relatedIndex, std::int32_t relatedIndexSize, char* tag,
                                           std::int32_t tagSize, char* alias, std::int32_t aliasSize) {
    return relationAt(handle, false, relatedFile, relatedFileSize, relatedIndex, relatedIndexSize, tag, tagSize, alias,
                      aliasSize, kXbaseOnly);
}
KZRPT_API std::int16_t getDataSource(std::int32_t handle, char* dataSource, std::int32_t dataSourceSize) {
    return savedText(handle, dataSource, dataSourceSize, &kz::runapi::SavedSettings::dataSource, kSqlOnly);
}
KZRPT_API std::int16_t getFirstJoinInfo(std::int32_t handle, char* relatedTable, std::int32_t relatedTableSize,
                                        char* alias, std::int32_t aliasSize) {
    return relationAt(handle, true, relatedTable, relatedTableSize, nullptr, 0, nullptr, 0, alias, aliasSize, kSqlOnly);
}
KZRPT_API std::int16_t getNextJoinInfo(std::int32_t handle, char* relatedTable, std::int32_t relatedTableSize,
                                       char* alias, std::int32_t aliasSize) {
    return relationAt(handle, false, relatedTable, relatedTableSize, nullptr, 0, nullptr, 0, alias, aliasSize,
                      kSqlOnly);
}
KZRPT_API std::int16_t chooseDataSource(std::int32_t handle, char* dataSource, std::int32_t dataSourceSize) {
    const auto choose = [&]() -> std::int16_t {
        std::string chosen;
        if (!session().chooseDataSource(handle, &chosen)) return 0;
        put(dataSource, dataSourceSize, chosen);
        return 1;
    };
    // The machine's data sources are no report's: a caller whose report
    // did not open (handle 0) is offered them all the same.
    if (handle == 0 && kSql) {
        try {
            return choose();
        } catch (...) {
            session().fail(0, 'R', "The run-time library failed");
            return 0;
        }
    }
    return withReport(
        handle, [&](RuntimeReport&) { return choose(); }, kSqlOnly);
}
KZRPT_API std::int16_t chooseTable(std::int32_t handle, char* table, std::int32_t tableSize, char* dataSource,
                                   std::int32_t dataSourceSize, char* database, std::int32_t databaseSize) {
    return withReport(
        handle,
        [&](RuntimeReport&) -> std::int16_t {
            std::string source = bufferText(dataSource, dataSourceSize), chosen, db;
            if (!session().chooseTable(handle, source, &chosen, &db)) return 0;
            put(table, tableSize, chosen);
            put(dataSource, dataSourceSize, source);
            put(database, databaseSize, db);
            return 1;
        },
        kSqlOnly);
}
KZRPT_API std::int16_t getFirstFieldName(std::int32_t handle, char* name, std::int32_t nameSize) {
    return fieldAt(handle, true, name, nameSize);
}
KZRPT_API std::int16_t getNextFieldName(std::int32_t handle, char* name, std::int32_t nameSize) {
    return fieldAt(handle, false, name, nameSize);
}

}  // extern "C"
