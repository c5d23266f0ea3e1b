#pragma once
// Look-up tables: the look-up functions of expressions fetch one field of
// another table by key through an index of it. Each table stays open
// between calls with its own index handle and page cache, and the last key
// with its value is remembered, so that a look-up repeated record after
// record costs nothing while the key does not change.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/composite.h"
#include "xbase/index/index_engine.h"
#include "xbase/index/index_file.h"

namespace kz {

// Key types of a request.
enum LookupKeyType : int {
    kLookupCharacter = 0,  // the key is text
    kLookupNumeric = 4,    // the key is the 8 bytes of a double
    kLookupDate = 512,     // a double holding the julian day (NTX: a 32-bit day number, 0 = 1 March 1600)
};

// The table, index and tag of one look-up.
struct LookupRequest {
    std::string dataPath;
    std::string indexPath;
    std::string tagName;
};

// What a look-up found: valueKind 0 the field's text (dates as their 8
// digits, logicals as their letter), 16 a date-time's two binary words as
// stored; other kinds a number.
struct LookupResult {
    int valueKind = 0;  // 0 text, 1 numeric text, 2 integer, 4 currency, 8 double, 16 date-time
    std::string text;
    double number = 0;
};

class LookupTables {
public:
    // The look-up tables of a record model: they read the model's settings
    // (deleted-records switches, character field widths, space-dot
    // character, OEM code page) and its master table, whose folder serves
    // the names given without one.
    LookupTables(IndexEngine& engine, CKzComposite& model) : engine_(engine), model_(model) {}
    ~LookupTables() { Free(); }
    LookupTables(const LookupTables&) = delete;
    LookupTables& operator=(const LookupTables&) = delete;

    // Creates `count` free entries (one per calculation that uses a look-up
    // function); the record-access preparation calls it before a pass.
    void Create(int count);
    // Closes and frees every entry (the end of a pass).
    void Free();
    int entryCount() const { return static_cast<int>(entries_.size()); }
    // How many entries hold a table open.
    int openCount() const;

    // Gives data and index paths without a folder the master table's folder.
    void ResolveLookupFilePaths(LookupRequest& request) const;
    // 0 and the value, or 1 when it cannot be found. With no entry at all
    // (none was prepared for the pass) the model's lastError becomes
    // InternalSetup after the fatal error box.
    int LookupValue(LookupRequest& request, std::string& fieldName, int keyType, std::string_view key,
                    LookupResult& out);

    // An NTX key of a number (text of the width, zero-filled after the
    // sign) or a date ("YYYYMMDD", blanks for the blank date); 1 when a
    // number does not fit the width.
    static int FormatLookupKey(int width, int decimals, int keyType, std::string_view key, std::string& out);

private:
    struct Entry {
        std::string dataPath, indexPath, fieldName, tagName;  // upper case, as compared
        IndexHandle* index = nullptr;
        IndexFile dataFile;
        bool open = false;
        int valueKind = 0;
        int maxWidth = 254;
        int width = 0;
        std::int64_t fieldOffset = 0;
        std::int64_t headerLength = 0;
        std::uint32_t recordLength = 0;
        int keyLength = 0;
        std::string lastKey;  // empty: none
        LookupResult lastValue;
        std::uint64_t stamp = 0;
    };

    void release(Entry& e);
    bool openEntry(Entry& e, const LookupRequest& request, const std::string& openData, const std::string& openIndex,
                   int keyType);
    bool soughtKey(Entry& e, int keyType, std::string_view key, std::string& sought);
    int seekAndRead(Entry& e, const std::string& sought, LookupResult& out);

    IndexEngine& engine_;
    CKzComposite& model_;
    std::vector<Entry> entries_;
    std::uint64_t clock_ = 1;
    std::string fieldName_;  // the field of the look-up being opened
};

}  // namespace kz
