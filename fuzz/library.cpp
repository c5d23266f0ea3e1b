// Fuzz target: the input opened as a report library: the directory listed,
// every entry read through the report reader, then a copy of the file
// opened for writing, a new entry saved and one entry deleted. Whatever the
// file holds, a change either fails or leaves every other entry that read
// before reading the same bytes after.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "document/kz_doc.h"
#include "fuzz/fuzz_support.h"
#include "services/library_engine.h"

namespace {

using Entries = std::map<std::string, std::vector<std::uint8_t>>;
constexpr std::size_t kMaxEntries = 16;

// An entry's record stream up to its end record, or nothing.
std::optional<std::vector<std::uint8_t>> entryBytes(kz::LibraryEngine& engine, kz::LibraryFile* lib,
                                                    std::uint32_t first) {
    std::vector<std::uint8_t> out;
    engine.RewindLibraryStream(lib, first);
    for (;;) {
        std::uint8_t head[4];
        if (engine.ReadLibraryStream(lib, 4, head) != kz::LibraryError::None) return std::nullopt;
        const std::size_t n = head[2] | (head[3] << 8);
        const std::size_t at = out.size();
        out.insert(out.end(), head, head + 4);
        out.resize(at + 4 + n);
        if (n && engine.ReadLibraryStream(lib, n, out.data() + at + 4) != kz::LibraryError::None) return std::nullopt;
        if ((head[0] | (head[1] << 8)) == 2) return out;
        if (out.size() > (1u << 20)) return std::nullopt;
    }
}

Entries readableEntries(kz::LibraryEngine& engine, const std::filesystem::path& path) {
    Entries out;
    kz::LibraryFile* lib =
        engine.OpenLibraryFile(path, kz::LibraryShare::DenyWrite, kz::LibraryAccess::Read, nullptr, 512);
    if (!lib) return out;
    kz::LibraryDirNode* list = engine.ReadLibraryDirectory(lib);
    std::size_t n = 0;
    for (auto* node = list; node && n < kMaxEntries; node = node->next, ++n)
        if (auto bytes = entryBytes(engine, lib, node->firstCell)) out.emplace(node->name, std::move(*bytes));
    kz::LibraryEngine::FreeLibraryDirectory(list);
    engine.CloseLibraryFile(lib);
    return out;
}

// Every entry that read before reads the same now, except the one changed.
void checkKept(const Entries& before, const Entries& after, const std::string& changed) {
    for (const auto& [name, bytes] : before) {
        if (name == changed) continue;
        auto it = after.find(name);
        if (it == after.end() || it->second != bytes) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kz::fuzz::quietMessages();
    const auto path = kz::fuzz::writeInput("FUZZ.QV5", data, size);
    std::vector<std::string> names;
    {
        kz::CKzDoc doc;
        const Entries entries = readableEntries(doc.Library(), path);
        for (const auto& [name, bytes] : entries) {
            names.push_back(name);
            kz::CKzDoc reader;
            reader.OpenLibraryReport(path, name);
        }
    }
    if (size == 0) return 0;
    // Changes go into a copy of the file.
    const auto copy = kz::fuzz::writeInput("COPY.QV5", data, size);
    kz::CKzDoc doc;
    kz::LibraryEngine& engine = doc.Library();
    const Entries before = readableEntries(engine, copy);
    doc.NewEmptyReport();
    doc.SaveLibraryReport(copy, "Fuzz new entry");
    Entries after = readableEntries(engine, copy);
    checkKept(before, after, "Fuzz new entry");
    if (!names.empty()) {
        kz::LibraryFile* lib =
            engine.OpenLibraryFile(copy, kz::LibraryShare::DenyWrite, kz::LibraryAccess::ReadWrite, nullptr, 512);
        if (lib) {
            kz::LibraryDirNode node;
            node.name = names.front();
            engine.DeleteLibraryEntry(lib, node);
            engine.CloseLibraryFile(lib);
            checkKept(after, readableEntries(engine, copy), names.front());
        }
    }
    return 0;
}
