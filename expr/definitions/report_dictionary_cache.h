#pragma once
// The field dictionary's records of the tables already opened, kept while
// the dictionary's files are unchanged: a table's records are read once, in
// one pass along its key range of the index, and a table opened again (in
// this report or the next) costs no dictionary read at all.
#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/dictionary_table.h"
#include "platform/files/xb_file.h"

namespace kz {

// Hashes texts and the views of texts alike (look-ups without a copy).
struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
};

// One calculation of the dictionary with its FORMULA text.
struct DictionaryCalc {
    DictionaryRecord record;
    std::string formula;
};

// The record of one field with the field part of its key (trailing
// blanks removed) and that name's hash.
struct DictionaryField {
    std::string_view name;
    std::size_t hash = 0;
    DictionaryRecord record;
};

// What the dictionary holds for one table name.
struct DictionaryTableEntries {
    // "dictfld": the records not deleted of the table's fields, in key order.
    std::vector<DictionaryField> fields;
    // The texts of the fields (their names and their records' texts) side
    // by side; the descriptions of the field entries share it.
    std::shared_ptr<const std::string> fieldTexts;
    bool fieldsRead = false;
    // The record of a field name (the first in key order); null when the
    // dictionary has none.
    const DictionaryRecord* field(std::string_view name) const;
    // Makes the look-up of the fields read.
    void indexFields();

    // "dictcalc": the calculations in key order (the report-wide ones under
    // the blank table name), their texts in a block of their own.
    std::vector<DictionaryCalc> calcs;
    std::shared_ptr<const std::string> calcTexts;
    bool calcsRead = false;

private:
    // Open addressing over the fields: each place holds a field's position
    // plus one, 0 when free; twice as many places as fields, a power of two.
    std::vector<std::uint32_t> places_;
    // The place of the name: the one holding it, else the free one where
    // its probe ends (every look-up of a table open comes here).
    std::size_t placeOf(std::string_view name, std::size_t hash) const {
        const std::size_t mask = places_.size() - 1;
        std::size_t at = hash & mask;
        while (places_[at] != 0) {
            const DictionaryField& f = fields[places_[at] - 1];
            if (f.hash == hash && SameText(f.name, name)) break;
            at = (at + 1) & mask;
        }
        return at;
    }
};

// The hash the look-up of a table's fields uses.
std::size_t DictionaryNameHash(std::string_view name);

// What tells a file unchanged: its identity, size and change times (the
// look of a path and the look of an open agree). A missing file has no stamp.
using FileStamp = XbFileStamp;
// File times are coarse (a clock tick; two seconds on some shares): a file
// modified within that time of its reading may change again without its
// stamp changing, so what was read from it is not kept.
bool stampSettled(const FileStamp& stamp);
// The stamp of a stored path: of the path as it stands when it names a
// file, else of the file found without regard to case (the path is then
// replaced by the one found).
std::optional<FileStamp> fileStampResolving(std::string& path);

// What the table-alias table gave each table file name, kept while the
// table, its index and the folder holding them are unchanged (the folder's
// stamp tells a file made, renamed or removed in it, so a missing table is
// not searched for again at every table open).
class AliasCache {
public:
    struct Stamps {
        std::optional<FileStamp> folder, table, index;
        bool operator==(const Stamps&) const = default;
    };
    // The stamps now: the folder, and the two files when there.
    Stamps stampsNow(const std::string& folder);
    const std::string& tablePath() const { return tablePath_; }
    const std::string& indexPath() const { return indexPath_; }
    // A name looked up under the stamps; nothing when not yet asked.
    const std::optional<std::string>* find(const Stamps& stamps, std::string_view fileName) const;
    void keep(const Stamps& stamps, std::string fileName, std::optional<std::string> alias);

private:
    static constexpr std::size_t kMaxNames = 1024;
    std::optional<FileStamp> folder_;
    std::string tablePath_, indexPath_;  // resolved in the folder as it was stamped
    std::optional<Stamps> stamps_;
    bool settled_ = false;
    std::unordered_map<std::string, std::optional<std::string>, TextHash, std::equal_to<>> aliases_;
};

class DictionaryCache {
public:
    // The stamps of the table, its index and its memo file; every entry
    // read under other stamps is forgotten.
    struct Stamps {
        std::optional<FileStamp> table, index, memo;
        bool operator==(const Stamps&) const = default;
    };
    // Whether entries are kept from an earlier call (read from files that
    // had settled): only then are the files looked at before they are opened.
    bool kept() const { return settled_ && stamps_.has_value(); }
    void keepIfUnchanged(const Stamps& now);
    void forget();
    // The entries that follow are read under these stamps, the opens' own
    // looks (a file changed while it was read is read again at the next
    // call), and with these key widths.
    void readUnder(const Stamps& stamps, const DictionaryKeys& keys);
    bool valid() const { return stamps_.has_value(); }
    const DictionaryKeys& keys() const { return keys_; }
    // The memo file of the table read (its stamp is part of the next check).
    void setMemoPath(std::string path) { memoPath_ = std::move(path); }
    const std::string& memoPath() const { return memoPath_; }

    // The entries read of a table name; null when none were.
    const DictionaryTableEntries* find(std::string_view tableName) const;
    // The entries of a table name (empty and unread when new). References
    // stay valid until the next keepIfUnchanged or readUnder.
    DictionaryTableEntries& entries(std::string_view tableName);

private:
    // Enough for every table of the largest reports; past it all is read
    // again (checked when a call begins).
    static constexpr std::size_t kMaxTables = 256;
    std::optional<Stamps> stamps_;
    bool settled_ = false;
    std::string memoPath_;
    std::map<std::string, DictionaryTableEntries, std::less<>> tables_;
    DictionaryKeys keys_;
};

}  // namespace kz
