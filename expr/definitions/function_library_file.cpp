/*
 * Stores function-library entries in a library file by turning each call of the FunctionLibrary
 * interface into calls on the library engine. open() obtains the one handle that the entry calls
 * work through, and while there is none they fail or answer with an empty list. An entry is found
 * through the directory, which gives the first cell of its chain, and its records are then read or
 * written along that chain. The engine keeps the last error, which errorText() turns into words,
 * so an error worth reporting must not be overwritten by later clean-up.
 */
#include "expr/definitions/function_library_file.h"

#include <sys/stat.h>

namespace kz::expr {

namespace {

// An entry's stream is read record by record up to its end record; a stream
// that runs on past this is damaged.
constexpr std::size_t kMaxEntryBytes = 1u << 20;

constexpr int kCellSize = 32;

}  // namespace

std::filesystem::path userUdfLibraryPath(const std::filesystem::path& folder, Edition edition) {
    return folder / (edition == Edition::Sql ? "kqd.udf" : "kz.udf");
}

std::filesystem::path systemUdfLibraryPath(const std::filesystem::path& folder, Edition edition) {
    return folder / (edition == Edition::Sql ? "syskqd.udf" : "syskz.udf");
}

FileFunctionLibrary::FileFunctionLibrary(LibraryEngine& engine, std::filesystem::path path)
    : engine_(engine), path_(std::move(path)) {}

FileFunctionLibrary::~FileFunctionLibrary() { close(); }

// Any handle still held is closed first, so the object can be reopened at will. A missing file is
// answered before the engine is asked when only reading. The engine's open reason is consulted
// only for CannotOpen; its other errors all become UdfLibOpenError.
int FileFunctionLibrary::open(bool forWriting) {
    close();
    if (!forWriting) {
        std::error_code ec;
        if (!std::filesystem::exists(path_, ec)) return UdfLibNotFound;
    }
    std::uint16_t format = 0;
    lib_ = engine_.OpenLibraryFile(path_, LibraryShare::DenyWrite,
                                   forWriting ? LibraryAccess::ReadWrite : LibraryAccess::Read, &format, kCellSize);
    if (lib_) {
        if (format != 0) {
            close();
            return UdfLibInvalid;
        }
        return UdfLibOk;
    }
    if (engine_.lastError() != LibraryError::CannotOpen) return UdfLibOpenError;
    switch (engine_.lastOpenReason()) {
    case LibraryOpenReason::AccessDenied: return UdfLibAccessDenied;
    case LibraryOpenReason::NotFound: return forWriting ? UdfLibCreateError : UdfLibNotFound;
    case LibraryOpenReason::TooManyFiles: return UdfLibOpenError;
    default: return UdfLibOtherError;
    }
}

void FileFunctionLibrary::close() {
    if (!lib_) return;
    engine_.CloseLibraryFile(lib_);
    lib_ = nullptr;
}

// Works from the path alone, so the library need not be open. A fold that comes to 0 is answered
// as 1, because 0 is kept for a file whose time cannot be had.
std::uint32_t FileFunctionLibrary::lastWriteTime() {
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) return 0;
    // Seconds and nanoseconds folded, so that two writes within one second
    // still differ.
    std::uint64_t t = std::uint64_t(st.st_mtim.tv_sec) * 1000000000ull + std::uint64_t(st.st_mtim.tv_nsec);
    std::uint32_t folded = std::uint32_t(t ^ (t >> 32));
    return folded ? folded : 1;
}

std::vector<std::string> FileFunctionLibrary::entryNames() {
    std::vector<std::string> names;
    if (!lib_) return names;
    LibraryDirNode* list = engine_.ReadLibraryDirectory(lib_);
    for (LibraryDirNode* n = list; n; n = n->next) names.push_back(n->name);
    // The names were copied into the vector, so the engine's list can be released here.
    engine_.FreeLibraryDirectory(list);
    return names;
}

// On failure bytes may hold the records read so far; use them only when the answer is true.
bool FileFunctionLibrary::readEntry(std::string_view name, std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    if (!lib_) return false;
    LibraryDirNode* node = engine_.FindLibraryEntry(lib_, name);
    if (!node) return false;
    engine_.RewindLibraryStream(lib_, node->firstCell);
    delete node;
    // Records: a type byte, a 16-bit length and the data, up to type 2.
    for (;;) {
        std::uint8_t head[3];
        if (engine_.ReadLibraryStream(lib_, 3, head) != LibraryError::None) return false;
        bytes.insert(bytes.end(), head, head + 3);
        // Low byte first: head 5, 0x2C, 0x01 is a type 5 record with 300 bytes of data.
        std::size_t n = std::size_t(head[1]) | (std::size_t(head[2]) << 8);
        // Checked before the buffer grows, so a chain without an end record stops here instead of
        // filling memory.
        if (bytes.size() + n > kMaxEntryBytes) {
            engine_.setLastError(LibraryError::BadCell);
            return false;
        }
        std::size_t at = bytes.size();
        bytes.resize(at + n);
        if (n && engine_.ReadLibraryStream(lib_, n, bytes.data() + at) != LibraryError::None) return false;
        // Tested after the data is taken, so the end record is part of the bytes handed back.
        if (head[0] == 2) return true;
    }
}

bool FileFunctionLibrary::writeEntry(std::string_view name, const std::vector<std::uint8_t>& bytes, bool replace) {
    if (!lib_) return false;
    LibraryDirNode* old = nullptr;
    if (replace) {
        old = engine_.FindLibraryEntry(lib_, name);
        if (!old) return false;
    } else if (LibraryDirNode* taken = engine_.FindLibraryEntry(lib_, name)) {
        delete taken;
        engine_.setLastError(LibraryError::NameInUse);
        return false;
    }
    // The records go into a new chain; the entry is pointed at it only when
    // it is complete, and the old chain is released last.
    std::uint32_t chain = engine_.NewLibraryChain(lib_);
    if (chain == 0) {
        delete old;
        return false;
    }
    engine_.RewindLibraryStream(lib_, chain);
    std::size_t pos = 0;
    bool ok = true;
    while (ok && pos + 3 <= bytes.size()) {
        std::size_t n = std::size_t(bytes[pos + 1]) | (std::size_t(bytes[pos + 2]) << 8);
        std::size_t size = 3 + n;
        // A length that points past the buffer is cut to what is left, so the write never reads
        // beyond the vector: a record claiming 23 bytes with 10 left writes 10.
        if (pos + size > bytes.size()) size = bytes.size() - pos;
        ok = engine_.WriteLibraryStream(lib_, size, bytes.data() + pos, true, false) == LibraryError::None;
        pos += size;
    }
    if (ok) {
        LibraryDirNode node;
        node.name = std::string(name);
        node.firstCell = chain;
        if (old) {
            std::uint32_t oldChain = old->firstCell;
            ok = engine_.SetLibraryEntryStart(lib_, node) == LibraryError::None;
            // Released only once the directory points at the new chain; a failure before that
            // leaves the old records in place.
            if (ok) engine_.FreeLibraryChain(lib_, oldChain);
        } else {
            ok = engine_.AddLibraryEntry(lib_, node) == LibraryError::None;
        }
    }
    delete old;
    if (!ok) {
        // Releasing the unused chain may change the engine's last error, so the one that caused
        // the failure is put back for errorText().
        const LibraryError error = engine_.lastError();
        engine_.FreeLibraryChain(lib_, chain);
        engine_.setLastError(error);
    }
    return ok;
}

bool FileFunctionLibrary::deleteEntry(std::string_view name) {
    if (!lib_) return false;
    LibraryDirNode* node = engine_.FindLibraryEntry(lib_, name);
    if (!node) return false;
    bool ok = engine_.DeleteLibraryEntry(lib_, *node) == LibraryError::None;
    delete node;
    return ok;
}

bool FileFunctionLibrary::hasEntry(std::string_view name) {
    if (!lib_) return false;
    LibraryDirNode* node = engine_.FindLibraryEntry(lib_, name);
    bool found = node != nullptr;
    delete node;
    return found;
}

std::string FileFunctionLibrary::errorText() { return engine_.GetLibraryErrorText(); }

}  // namespace kz::expr
