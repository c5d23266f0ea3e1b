/*
 * Forwards each launcher call to a C entry looked up by name at the moment of the call.
 * `initRuntimeInstance` loads the library, so it or `load` has to succeed first; until then calls
 * find no entry, and they do nothing or return 0. Texts the library writes go through local
 * buffers passed with their size, then replace the caller's strings whether or not the call
 * succeeded. The edition flag picks the library file and the argument list of `chooseReport`.
 * Reports are known here only by their handle: their settings, errors and list positions are kept
 * in the library.
 */
#include "runapi/binding/runtime_library.h"

#include <cstring>

namespace kz::runapi {

namespace {

using SetText = void (*)(std::int32_t, const char*);
using SetNumber = void (*)(std::int32_t, std::int32_t);
using SetFlag = void (*)(std::int32_t, std::int16_t);
using GetText = std::int16_t (*)(std::int32_t, char*, std::int32_t);
using RelationInfo = std::int16_t (*)(std::int32_t, char*, std::int32_t, char*, std::int32_t, char*, std::int32_t,
                                      char*, std::int32_t);
using JoinInfo = std::int16_t (*)(std::int32_t, char*, std::int32_t, char*, std::int32_t);

// A buffer of n bytes holding the text (cut to fit, NUL-ended).
std::string buffer(const std::string& text, std::size_t n) {
    // One byte is kept for the NUL: a text of 8 bytes with n = 8 keeps 7 of them, with n = 20 it
    // keeps all 8 and is followed by 12 NULs. With n = 0 the result is empty.
    std::string b = text.substr(0, n > 0 ? std::min(text.size(), n - 1) : 0);
    b.resize(n, '\0');
    return b;
}

std::int32_t size32(const std::string& b) { return static_cast<std::int32_t>(b.size()); }

// The entries every library of the header has; the edition's own ones
// (scopes and relations, or data sources and joins) are looked up when called.
constexpr const char* kCommonEntries[] = {
    "initRuntimeInstance", "endRuntimeInstance", "resetErrorInfo",   "getErrorInfo",     "chooseReport",
    "endReport",           "execRuntime",        "setDisplayStatus", "setDisplayErrors", "setFilterUsage",
    "setOutputDest",       "setWinTitle",        "setFilter",        "setPrinter",       "setOutputFile",
    "getFilter",           "getFirstFieldName",  "getNextFieldName",
};

}  // namespace

bool RuntimeLibrary::load() {
    // A library that is already open is kept, so repeated calls don't load it again.
    if (lib_.isOpen()) return error_.empty();
    error_.clear();
    auto lib = dynlib::Library::openByName(fileName(), &error_);
    if (!lib) {
        if (error_.empty()) error_ = "the run-time library cannot be loaded";
        return false;
    }
    // Checked before the library is kept, so that one lacking a common entry is refused here by
    // name instead of failing later at a call that does nothing.
    for (const char* name : kCommonEntries) {
        if (lib->symbol(name) == nullptr) {
            error_ = fileName() + " has no entry " + name;
            return false;
        }
    }
    // Reached only when the checks have passed. After a failure `lib_` stays closed, and the next
    // `load` starts over.
    lib_ = std::move(*lib);
    return true;
}

template <typename F>
F RuntimeLibrary::entry(const char* name) {
    // The lookup knows only the name, so F must match the entry's C declaration exactly; a wrong
    // type compiles and then passes the arguments wrongly.
    if (!lib_.isOpen()) return nullptr;
    return lib_.function<F>(name);
}

std::int16_t RuntimeLibrary::initRuntimeInstance() {
    // A 0 from here can mean that loading failed or that the library refused to start; `error()`
    // holds the reason for the first case only.
    if (!load()) return 0;
    auto f = entry<std::int16_t (*)()>("initRuntimeInstance");
    return f ? f() : 0;
}

// Leaves the library loaded, so a later `initRuntimeInstance` starts it again without another
// load.
std::int16_t RuntimeLibrary::endRuntimeInstance() {
    auto f = entry<std::int16_t (*)()>("endRuntimeInstance");
    return f ? f() : 0;
}

void RuntimeLibrary::resetErrorInfo(std::int32_t handle) {
    if (auto f = entry<void (*)(std::int32_t)>("resetErrorInfo")) f(handle);
}

// Returns 1 when an error is recorded for the handle, and reading it does not clear it:
// `resetErrorInfo` does. The class is zeroed first so that a missing entry reads as no error.
std::int16_t RuntimeLibrary::getErrorInfo(std::int32_t handle, std::string& text, char& errorClass) {
    std::string b(launcher::kErrorSize, '\0');
    errorClass = 0;
    auto f = entry<std::int16_t (*)(std::int32_t, char*, std::int32_t, char*)>("getErrorInfo");
    const std::int16_t r = f ? f(handle, b.data(), size32(b), &errorClass) : 0;
    text = b;
    return r;
}

std::int32_t RuntimeLibrary::chooseReport(const std::string& caller, std::string& library, std::string& report,
                                          const std::string& user, const std::string& password,
                                          std::string& dataSource) {
    // The string's own size is the buffer size, so its last byte is given up to the NUL: a caller
    // has to pass names already padded, as a bare 8-letter name would lose its last letter. An
    // empty name gets a full-size buffer, leaving room for the name of the report that is chosen.
    std::string lb = buffer(library, library.size() > 0 ? library.size() : launcher::kNameSize);
    std::string rb = buffer(report, report.size() > 0 ? report.size() : launcher::kNameSize);
    std::int32_t h = 0;
    // The two editions export this entry under one name with different arguments, so the flag has
    // to agree with the loaded library. The Xbase one takes no user, password or data source, and
    // `dataSource` is then left as it was.
    if (xbase_) {
        if (auto f = entry<kzrpt_chooseReport_fn>("chooseReport"))
            h = f(caller.c_str(), lb.data(), size32(lb), rb.data(), size32(rb));
    } else {
        std::string ds = buffer(dataSource, dataSource.size() > 0 ? dataSource.size() : launcher::kSqlNameSize);
        if (auto f = entry<kqrpt_chooseReport_fn>("chooseReport"))
            h = f(caller.c_str(), lb.data(), size32(lb), rb.data(), size32(rb), user.c_str(), password.c_str(),
                  ds.data(), size32(ds));
        dataSource = ds;
    }
    // Copied back even when the handle is 0, so the caller's strings may then hold just their own
    // text, padded.
    library = lb;
    report = rb;
    return h;
}

std::int32_t RuntimeLibrary::endReport(std::int32_t handle) {
    auto f = entry<std::int32_t (*)(std::int32_t)>("endReport");
    return f ? f(handle) : 0;
}

std::int32_t RuntimeLibrary::execRuntime(std::int32_t handle, char& outcome, std::string& message) {
    using Exec = std::int32_t (*)(std::int32_t, std::int16_t, std::int16_t, char*, std::int32_t*, char*, std::int32_t);
    std::string b(launcher::kErrorSize, '\0');
    // The entry reports a page count, but this interface has no place for it and it is dropped.
    std::int32_t pages = 0;
    outcome = 0;
    auto f = entry<Exec>("execRuntime");
    // The library writes 'N' as the outcome of a successful run and leaves the message empty;
    // otherwise the message is the error text. A missing entry leaves the outcome 0.
    const std::int32_t r = f ? f(handle, 1, 0, &outcome, &pages, b.data(), size32(b)) : 0;
    message = b;
    return r;
}

// The macro argument is both the method's name and, as a string, the entry's name, so a setter
// made this way must be spelled exactly like the C entry.
#define KZ_SET_FLAG(fn)                                                \
    void RuntimeLibrary::fn(std::int32_t handle, std::int16_t value) { \
        if (auto f = entry<SetFlag>(#fn)) f(handle, value);            \
    }
// The value goes over as a C string, so anything after its first NUL is not seen by the library.
#define KZ_SET_TEXT(fn)                                                      \
    void RuntimeLibrary::fn(std::int32_t handle, const std::string& value) { \
        if (auto f = entry<SetText>(#fn)) f(handle, value.c_str());          \
    }
#define KZ_SET_NUMBER(fn)                                              \
    void RuntimeLibrary::fn(std::int32_t handle, std::int32_t value) { \
        if (auto f = entry<SetNumber>(#fn)) f(handle, value);          \
    }
// These setters return nothing. An unknown handle, or a scope call on the SQL edition, is recorded
// as an error that the caller finds through `getErrorInfo`.
KZ_SET_FLAG(setDisplayStatus)
KZ_SET_FLAG(setDisplayErrors)
KZ_SET_FLAG(setFilterUsage)
KZ_SET_FLAG(setScopeUsage)
KZ_SET_TEXT(setOutputDest)
KZ_SET_TEXT(setWinTitle)
KZ_SET_TEXT(setFilter)
KZ_SET_TEXT(setMasterTableName)
KZ_SET_TEXT(setPrinter)
KZ_SET_TEXT(setOutputFile)
KZ_SET_TEXT(setLowScope)
KZ_SET_TEXT(setHighScope)
KZ_SET_NUMBER(setBeginPage)
KZ_SET_NUMBER(setEndPage)
KZ_SET_NUMBER(setCopies)
#undef KZ_SET_FLAG
#undef KZ_SET_TEXT
#undef KZ_SET_NUMBER

void RuntimeLibrary::setUserParam(std::int32_t handle, const std::string& name, const std::string& value) {
    // The library compares names without regard to case, and a later value replaces the earlier
    // one of the same name.
    if (auto f = entry<void (*)(std::int32_t, const char*, const char*)>("setUserParam"))
        f(handle, name.c_str(), value.c_str());
}

void RuntimeLibrary::setMasterIndexInfo(std::int32_t handle, const std::string& indexFile, std::int16_t keyType,
                                        const std::string& tag) {
    // An Xbase call; the library narrows `keyType` to a single character.
    if (auto f = entry<void (*)(std::int32_t, const char*, std::int16_t, const char*)>("setMasterIndexInfo"))
        f(handle, indexFile.c_str(), keyType, tag.c_str());
}

void RuntimeLibrary::setRelationInfo(std::int32_t handle, const std::string& relatedFile,
                                     const std::string& relatedIndex, const std::string& tag, const std::string& alias,
                                     std::int32_t number) {
    using Fn = void (*)(std::int32_t, const char*, const char*, const char*, const char*, std::int32_t);
    // The library stores the relation under `number`, so a second call with the same number
    // replaces the first.
    if (auto f = entry<Fn>("setRelationInfo"))
        f(handle, relatedFile.c_str(), relatedIndex.c_str(), tag.c_str(), alias.c_str(), number);
}

void RuntimeLibrary::setJoinInfo(std::int32_t handle, const std::string& relatedTable, const std::string& alias,
                                 std::int32_t number) {
    // The SQL counterpart of `setRelationInfo`, stored by number in the same way but with no index
    // or tag.
    if (auto f = entry<void (*)(std::int32_t, const char*, const char*, std::int32_t)>("setJoinInfo"))
        f(handle, relatedTable.c_str(), alias.c_str(), number);
}

namespace {

// Shared by the getters that return one text. `out` becomes `size` bytes long whatever was
// written, so cut it at the first NUL before comparing or appending. When nothing is written it is
// all NULs.
std::int16_t getText(GetText f, std::int32_t handle, std::string& out, std::size_t size) {
    std::string b(size, '\0');
    const std::int16_t r = f ? f(handle, b.data(), size32(b)) : 0;
    out = b;
    return r;
}

}  // namespace

// `size` must not be negative, since the cast would make it a huge length. A longer table name is
// cut to `size` - 1 bytes.
std::int16_t RuntimeLibrary::getMasterTableName(std::int32_t handle, std::string& table, int size) {
    return getText(entry<GetText>("getMasterTableName"), handle, table, static_cast<std::size_t>(size));
}

// Unlike the table name, a filter is not cut, as a shortened one would select other records. With
// `size` 10 a query of 9 bytes fits; one of 10 gives 0, an empty text and a recorded error.
std::int16_t RuntimeLibrary::getFilter(std::int32_t handle, std::string& filter, int size) {
    return getText(entry<GetText>("getFilter"), handle, filter, static_cast<std::size_t>(size));
}

std::int16_t RuntimeLibrary::getMasterIndexInfo(std::int32_t handle, std::string& indexFile, char& keyType,
                                                std::string& tag) {
    using Fn = std::int16_t (*)(std::int32_t, char*, std::int32_t, char*, char*, std::int32_t);
    std::string file(launcher::kNameSize, '\0'), t(launcher::kTagSize, '\0');
    // Stays 0 if the entry is missing or the call is refused.
    keyType = 0;
    auto f = entry<Fn>("getMasterIndexInfo");
    const std::int16_t r = f ? f(handle, file.data(), size32(file), &keyType, t.data(), size32(t)) : 0;
    indexFile = file;
    tag = t;
    return r;
}

std::int16_t RuntimeLibrary::getLowScope(std::int32_t handle, std::string& bound) {
    return getText(entry<GetText>("getLowScope"), handle, bound, launcher::kScopeSize);
}

std::int16_t RuntimeLibrary::getHighScope(std::int32_t handle, std::string& bound) {
    return getText(entry<GetText>("getHighScope"), handle, bound, launcher::kScopeSize);
}

// Walks the report's relations: call with `next` false to start at the first, then with true until
// the result is 0. The position is kept in the library for each report, so two walks over one
// report disturb each other. At the end the four texts come back as NULs.
std::int16_t RuntimeLibrary::getRelationInfo(std::int32_t handle, bool next, std::string& relatedFile,
                                             std::string& relatedIndex, std::string& tag, std::string& alias) {
    std::string file(launcher::kNameSize, '\0'), index(launcher::kNameSize, '\0'), t(launcher::kTagSize, '\0'),
        a(launcher::kTagSize, '\0');
    auto f = entry<RelationInfo>(next ? "getNextRelationInfo" : "getFirstRelationInfo");
    const std::int16_t r =
        f ? f(handle, file.data(), size32(file), index.data(), size32(index), t.data(), size32(t), a.data(), size32(a))
          : 0;
    relatedFile = file;
    relatedIndex = index;
    tag = t;
    alias = a;
    return r;
}

std::int16_t RuntimeLibrary::getDataSource(std::int32_t handle, std::string& dataSource) {
    return getText(entry<GetText>("getDataSource"), handle, dataSource, launcher::kSqlNameSize);
}

// The same walk as `getRelationInfo`, for the joins of the SQL edition.
std::int16_t RuntimeLibrary::getJoinInfo(std::int32_t handle, bool next, std::string& relatedTable,
                                         std::string& alias) {
    std::string table(launcher::kSqlNameSize, '\0'), a(launcher::kTagSize, '\0');
    auto f = entry<JoinInfo>(next ? "getNextJoinInfo" : "getFirstJoinInfo");
    const std::int16_t r = f ? f(handle, table.data(), size32(table), a.data(), size32(a)) : 0;
    relatedTable = table;
    alias = a;
    return r;
}

// Field names have a position of their own, so this walk can run inside one over relations or
// joins.
std::int16_t RuntimeLibrary::getFieldName(std::int32_t handle, bool next, std::string& name) {
    return getText(entry<GetText>(next ? "getNextFieldName" : "getFirstFieldName"), handle, name,
                   launcher::kFieldNameSize);
}

std::int16_t RuntimeLibrary::chooseDataSource(std::int32_t handle, std::string& dataSource) {
    // Filled with the current value because the library writes only when a source is chosen;
    // otherwise the caller gets its own text back, padded. The SQL edition also accepts handle 0
    // here, for a report that did not open.
    std::string b = buffer(dataSource, launcher::kSqlNameSize);
    auto f = entry<GetText>("chooseDataSource");
    const std::int16_t r = f ? f(handle, b.data(), size32(b)) : 0;
    dataSource = b;
    return r;
}

std::int16_t RuntimeLibrary::chooseTable(std::int32_t handle, std::string& table, std::string& dataSource,
                                         std::string& database) {
    using Fn = std::int16_t (*)(std::int32_t, char*, std::int32_t, char*, std::int32_t, char*, std::int32_t);
    // The data source goes both ways: the library reads it as the source to start from and writes
    // back the one in use. If no table is chosen, the three buffers keep what was passed in.
    std::string t = buffer(table, launcher::kSqlNameSize), ds = buffer(dataSource, launcher::kSqlNameSize),
                db = buffer(database, launcher::kSqlNameSize);
    auto f = entry<Fn>("chooseTable");
    const std::int16_t r = f ? f(handle, t.data(), size32(t), ds.data(), size32(ds), db.data(), size32(db)) : 0;
    table = t;
    dataSource = ds;
    database = db;
    return r;
}

}  // namespace kz::runapi
