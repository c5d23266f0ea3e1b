/*
 * Reads a stored report, from a file of its own or from an entry of a library, and draws from the
 * decoded content the settings the run-time API hands out. Both kinds of storage are wrapped as a
 * record source and passed to the same decoder, which is told the encoding it faces. The settings
 * are then taken from that content alone, after the library has been closed. Libraries are held by
 * a scoped object that closes them on every way out, and directory nodes got from the engine are
 * freed here.
 */
#include "runapi/saved_settings.h"

#include <cstring>
#include <variant>

#include "document/report_codec.h"
#include "platform/files/path_names.h"
#include "platform/storage/compound_file.h"
#include "runapi/query_filter.h"
#include "services/library_engine.h"

namespace kz::runapi {

namespace {

// A key's bytes as text: up to the first zero byte.
std::string keyText(const doc::Bytes& key) {
    std::string s(key.begin(), key.end());
    // The bytes 'A' 'B' 0 0 give "AB"; without the cut the zero bytes would stay in the text.
    if (const auto nul = s.find('\0'); nul != std::string::npos) s.resize(nul);
    return s;
}

// The records of a library entry, read straight from its stream.
class LibraryRecords : public doc::RecordSource {
public:
    // Owns neither the engine nor the library, so the OpenLibrary they come from must outlive this
    // object. Reading starts wherever the stream stands; it must be rewound to the entry first.
    LibraryRecords(LibraryEngine& engine, LibraryFile* lib) : engine_(engine), lib_(lib) {}
    bool header(std::uint16_t* type, std::uint16_t* length) override {
        std::uint8_t h[4];
        // Both numbers are stored low byte first: 34 12 08 00 is type 0x1234 with length 8. On a
        // failed read neither output is written.
        if (engine_.ReadLibraryStream(lib_, 4, h) != LibraryError::None) return false;
        *type = static_cast<std::uint16_t>(h[0] | (h[1] << 8));
        *length = static_cast<std::uint16_t>(h[2] | (h[3] << 8));
        return true;
    }
    bool data(std::uint8_t* dest, std::size_t n) override {
        // A record without data succeeds without asking the engine.
        return n == 0 || engine_.ReadLibraryStream(lib_, n, dest) == LibraryError::None;
    }

private:
    LibraryEngine& engine_;
    LibraryFile* lib_;
};

// A library opened for reading, closed again at the end of the scope.
struct OpenLibrary {
    LibraryEngine engine;
    LibraryFile* lib = nullptr;
    ~OpenLibrary() {
        // lib is null when the open failed or was never tried. The engine is a member, so it still
        // exists while this body runs.
        if (lib) engine.CloseLibraryFile(lib);
    }
    bool open(const std::string& path, std::string* error) {
        std::uint16_t format = 5;
        lib = engine.OpenLibraryFile(files::resolvePath(path), LibraryShare::DenyWrite, LibraryAccess::Read, &format,
                                     512);
        if (!lib) {
            if (error) *error = "cannot open the report library " + path;
            return false;
        }
        return true;
    }
};

}  // namespace

SavedSettings savedSettingsOf(const doc::ReportContent& c) {
    SavedSettings s;
    s.sqlEdition = c.sqlEdition;
    s.masterTable = c.masterPath;
    if (c.masterSource) s.dataSource = c.masterSource->dataSource;
    // Without an index path the key type and tag stored beside it are ignored, and the key type
    // keeps its default for the switch below.
    if (!c.index.path.empty()) {
        s.indexFile = c.index.path;
        s.keyType = static_cast<char>(c.index.keyType);
        s.tag = c.index.tag.value_or(std::string());
    }
    // The scope's bounds as a run would give them again.
    const doc::Scope& sc = c.scope;
    switch (s.keyType) {
    case 'C':
    case 'D':
        s.lowScope = keyText(sc.lowKey);
        s.highScope = keyText(sc.highKey);
        break;
    case 'N':
        s.lowScope = sc.lowText;
        s.highScope = sc.highText;
        break;
    case 0:
        // Bounds that limit nothing stay unset: a low record of 0 or 1, and a high one from
        // 2147483647 up. Records 5 to 20 give "5" and "20".
        if (sc.lowRecord > 1) s.lowScope = std::to_string(sc.lowRecord);
        if (sc.highRecord < 2147483647u) s.highScope = std::to_string(sc.highRecord);
        break;
    default: break;  // date-time keys are kept as numbers: no text to give
    }
    // One pass over the items keeps fields and relations each in their stored order; other kinds
    // of item are skipped.
    for (const doc::StreamItem& item : c.items) {
        if (const auto* f = std::get_if<doc::DataFieldItem>(&item.item)) {
            s.fieldNames.push_back(f->name);
        } else if (const auto* t = std::get_if<doc::RelatedTableItem>(&item.item)) {
            SavedRelation r;
            r.file = t->path;
            // The single byte FF is a marker and no file name, so the relation's index is left
            // empty.
            if (t->indexPath != "\xFF") r.index = t->indexPath;
            r.tag = t->tag.value_or(std::string());
            r.alias = t->alias;
            s.relations.push_back(std::move(r));
        }
    }
    // controlKeyLines needs all three values for the combined usage: no query lets the run's own
    // filter stand alone, while an error text refuses the run. The filter's ok flag is not kept,
    // so a non-empty error is the sign that the query could not be written.
    s.hasQuery = !c.queryCode.empty();
    QueryFilter filter = queryFilterOf(c);
    s.queryFilter = std::move(filter.text);
    s.queryFilterError = std::move(filter.error);
    return s;
}

std::optional<doc::ReportContent> readReportContent(const std::string& library, const std::string& report,
                                                    std::string* error) {
    auto fail = [&](std::string why) -> std::optional<doc::ReportContent> {
        if (error) *error = std::move(why);
        return std::nullopt;
    };
    doc::ReportContent content;
    doc::DecodeResult decoded;
    if (library.empty()) {
        std::string why;
        auto root = storage::readCompoundFile(files::resolvePath(report), &why);
        if (!root) return fail("cannot read the report " + report + (why.empty() ? "" : ": " + why));
        const storage::Element* contents = root->find("Contents");
        // The records lie in a stream; a storage of the same name does not count.
        if (!contents || contents->isStorage) return fail(report + " holds no report");
        doc::MemoryRecordSource src(contents->data.data(), contents->data.size());
        decoded = doc::decodeReport(src, doc::Encoding::Storage, &content);
    } else {
        OpenLibrary lib;
        // The open has already written its own message to error, so fail is not used here.
        if (!lib.open(library, error)) return std::nullopt;
        LibraryDirNode* node = lib.engine.FindLibraryEntry(lib.lib, report);
        if (!node) return fail("the library " + library + " holds no report " + report);
        // firstCell must be read before the node is freed on the next line. The rewind puts the
        // stream at the start of the entry, where LibraryRecords begins to read.
        lib.engine.RewindLibraryStream(lib.lib, node->firstCell);
        LibraryEngine::FreeLibraryDirectory(node);
        LibraryRecords src(lib.engine, lib.lib);
        decoded = doc::decodeReport(src, doc::Encoding::Library, &content);
    }
    // Whatever a failed decode left in content is dropped, so the caller never gets part of a
    // report.
    if (decoded.status != doc::DecodeStatus::Ok)
        return fail("cannot read the report " + report + (decoded.error.empty() ? "" : ": " + decoded.error));
    return content;
}

std::optional<std::vector<std::string>> libraryEntries(const std::string& library, std::string* error) {
    OpenLibrary lib;
    if (!lib.open(library, error)) return std::nullopt;
    std::vector<std::string> names;
    LibraryDirNode* list = lib.engine.ReadLibraryDirectory(lib.lib);
    // The names are copied out before the list is freed. A null list gives an empty result, which
    // differs from the nullopt of a library that cannot be opened.
    for (LibraryDirNode* n = list; n; n = n->next) names.push_back(n->name);
    LibraryEngine::FreeLibraryDirectory(list);
    return names;
}

}  // namespace kz::runapi
