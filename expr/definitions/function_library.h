#pragma once
// The function libraries: the user library (kz.udf, read and written by
// the designer) and the system library (syskz.udf, only read) hold one
// entry per user-defined function. An entry's stream is a run of records:
// a 1-byte type, a 16-bit little-endian length and that many bytes.
//
//   1  header (9 bytes): 1, year (16-bit), month, day, hour, minute,
//      second, 1 = texts in the Windows character set
//   3  the function id (16-bit; ignored when read)
//   4  the type word (16-bit), or 8 with 4 bytes when its upper half is set
//   5  declaration text     6  body text     7  a 16-bit value     2  end
//
// The library file itself (blocks, cells, directory) is the report
// library's; this side reaches it through FunctionLibrary.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kz {
class CKzComposite;
}

namespace kz::expr {

struct UdfEntry;

// Library codes of the function-library operations.
enum UdfLibraryCode : int {
    UdfLibOk = 0,
    UdfLibInvalid = 1,     // "Invalid user function library"
    UdfLibNotCurrent = 2,  // changed by another program since loaded
    UdfLibReadError = 3,
    UdfLibCreateError = 4,
    UdfLibOpenError = 5,
    UdfLibWriteError = 6,
    UdfLibDeleteError = 7,
    UdfLibAccessDenied = 8,
    UdfLibNotFound = 9,
    UdfLibOtherError = -1,
};

// The local time written into an entry's header.
struct LibraryTime {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0, second = 0;
};

// One entry's records from a function, and back.
std::vector<std::uint8_t> encodeUdfRecords(const UdfEntry& udf, const LibraryTime& written);

// What an entry's records hold.
struct UdfRecords {
    std::uint32_t typeWord = 0;
    std::string declaration;
    std::string body;
    std::int32_t value16 = -1;
    bool windowsText = false;  // false: OEM texts (short header)
};
// False when the stream is damaged (no header, header byte not 1, an
// unknown record type, a record running past the data, no end record).
bool decodeUdfRecords(const std::uint8_t* data, std::size_t size, UdfRecords& out);

// One library file as the function-library code needs it.
class FunctionLibrary {
public:
    virtual ~FunctionLibrary() = default;
    // Opens for reading, or for reading and writing (creating the library
    // when it is missing); answers a library code.
    virtual int open(bool forWriting) = 0;
    virtual void close() = 0;
    // The low 32 bits of the file's last-write time; 0 when unknown.
    virtual std::uint32_t lastWriteTime() = 0;
    virtual std::vector<std::string> entryNames() = 0;
    virtual bool readEntry(std::string_view name, std::vector<std::uint8_t>& bytes) = 0;
    // Writes an entry; replace: an entry of that name exists and is
    // replaced, else a new entry is added (a name in use fails).
    virtual bool writeEntry(std::string_view name, const std::vector<std::uint8_t>& bytes, bool replace) = 0;
    virtual bool deleteEntry(std::string_view name) = 0;
    virtual bool hasEntry(std::string_view name) = 0;
    // The library error text of the last failure (for "%s ..." messages).
    virtual std::string errorText() { return {}; }
};

// A library held in memory (tests, and the viewers' copies).
class MemoryFunctionLibrary : public FunctionLibrary {
public:
    bool exists = true;
    bool deny = false;
    std::uint32_t stamp = 1;
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> entries;

    int open(bool forWriting) override;
    void close() override { open_ = false; }
    std::uint32_t lastWriteTime() override { return stamp; }
    std::vector<std::string> entryNames() override;
    bool readEntry(std::string_view name, std::vector<std::uint8_t>& bytes) override;
    bool writeEntry(std::string_view name, const std::vector<std::uint8_t>& bytes, bool replace) override;
    bool deleteEntry(std::string_view name) override;
    bool hasEntry(std::string_view name) override;

private:
    bool open_ = false;
};

// Loading, saving and deleting functions of a record model (modelUdfs).
class UdfLibraryManager {
public:
    // Reloads every function when the user library changed since the last
    // load: user functions in passes (so that a function loads after the
    // functions it calls), then the rest kept without code; then the
    // system library's the same way. Answers a library code.
    UdfLibraryCode refresh(CKzComposite& model, FunctionLibrary& user, FunctionLibrary* system);
    // Opens the user library for a change: UdfLibNotCurrent when another
    // program wrote it since the functions were loaded.
    UdfLibraryCode beginUpdate(FunctionLibrary& user);
    // Closes it again and remembers its time.
    void endUpdate(FunctionLibrary& user);
    // Writes one function (previousName: its name before a rename or a
    // replacement, empty for a new function). UdfLibOk or UdfLibWriteError.
    UdfLibraryCode save(FunctionLibrary& user, const UdfEntry& udf, std::string_view previousName,
                        const LibraryTime& now);
    // Deletes one function's entry: UdfLibOk or UdfLibDeleteError.
    UdfLibraryCode remove(FunctionLibrary& user, const UdfEntry& udf);

    std::uint32_t rememberedTime() const { return remembered_; }

private:
    // What loading one entry came to.
    enum class EntryLoad {
        Loaded,      // compiled, or kept without code when asked to keep it
        NotLoaded,   // damaged, or does not compile (yet): left out
        Unreadable,  // the library could not be read
    };
    // Loads one entry of a library into the model's list of functions;
    // keep: an entry that does not compile stays, without code.
    EntryLoad loadEntry(CKzComposite& model, FunctionLibrary& lib, const std::string& name, std::uint8_t libraryFlag,
                        bool keep);
    // Loads every entry of a library, in passes; UdfLibReadError when the
    // library could not be read.
    UdfLibraryCode loadAll(CKzComposite& model, FunctionLibrary& lib, std::uint8_t libraryFlag);
    std::uint32_t remembered_ = 0;
    bool loadedOnce_ = false;
};

// The message of a library code ("%s" filled with the library error text
// and the function name).
std::string udfLibraryErrorText(int code, std::string_view libraryError, std::string_view name);

}  // namespace kz::expr
