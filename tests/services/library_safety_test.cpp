// A report library under failing writes, kills, damaged chains and other
// programs: every change leaves the old library or the new one, never a
// mixture, and a damaged library is never written into.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "platform/files/file_ops.h"
#include "services/library_engine.h"
#include "tests/support/test_support.h"

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using kz::LibraryAccess;
using kz::LibraryDirNode;
using kz::LibraryEngine;
using kz::LibraryError;
using kz::LibraryFile;
using kz::LibraryOpenReason;
using kz::LibraryShare;
using Plan = kz::files::WriteFaultPlan;
using Mode = Plan::Mode;

namespace {

// Entry name -> its records, as a reader sees them.
using Contents = std::map<std::string, Bytes>;

// Records as the report writer makes them: header (type 1), one data
// record of n bytes, end (type 2).
Bytes entryBytes(std::size_t n, std::uint8_t seed) {
    Bytes b = {1, 0, 4, 0, 1, 2, 3, 4, 103, 0, static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8)};
    for (std::size_t i = 0; i < n; ++i) b.push_back(static_cast<std::uint8_t>(seed + i));
    b.insert(b.end(), {2, 0, 0, 0});
    return b;
}

// One entry's records up to the end record; nothing when the chain breaks.
std::optional<Bytes> readRecords(LibraryEngine& engine, LibraryFile* lib, std::uint32_t first) {
    engine.RewindLibraryStream(lib, first);
    Bytes out;
    for (;;) {
        std::uint8_t head[4];
        if (engine.ReadLibraryStream(lib, 4, head) != LibraryError::None) return std::nullopt;
        const std::size_t n = head[2] | (head[3] << 8);
        const std::size_t at = out.size();
        out.insert(out.end(), head, head + 4);
        out.resize(at + 4 + n);
        if (n && engine.ReadLibraryStream(lib, n, out.data() + at + 4) != LibraryError::None) return std::nullopt;
        if ((head[0] | (head[1] << 8)) == 2) return out;
    }
}

// Every entry of the library, read by a program of its own; nothing when
// the library or one of its entries cannot be read.
std::optional<Contents> contentsOf(const fs::path& path) {
    LibraryEngine engine;
    LibraryFile* lib = engine.OpenLibraryFile(path, LibraryShare::DenyWrite, LibraryAccess::Read, nullptr, 512);
    if (!lib) return std::nullopt;
    std::optional<Contents> result = Contents{};
    LibraryDirNode* list = engine.ReadLibraryDirectory(lib);
    if (!list && engine.lastError() != LibraryError::None) result.reset();
    for (auto* n = list; n && result; n = n->next) {
        auto records = readRecords(engine, lib, n->firstCell);
        if (records)
            (*result)[n->name] = std::move(*records);
        else
            result.reset();
    }
    engine.FreeLibraryDirectory(list);
    engine.CloseLibraryFile(lib);
    return result;
}

// The report writer's save: a new chain, then the entry switched to it, then
// the old chain released. The result is the switch's: once the directory
// leads to the new content, the save happened.
LibraryError saveEntry(LibraryEngine& engine, LibraryFile* lib, const std::string& name, const Bytes& content) {
    LibraryDirNode* old = engine.FindLibraryEntry(lib, name);
    if (!old && engine.lastError() != LibraryError::NoSuchName) return engine.lastError();
    LibraryError result = LibraryError::None;
    const std::uint32_t chain = engine.NewLibraryChain(lib);
    if (chain == 0) {
        result = engine.lastError();
    } else if (engine.WriteLibraryStream(lib, content.size(), content.data(), true, false) != LibraryError::None) {
        result = engine.lastError();
        engine.FreeLibraryChain(lib, chain);
    } else {
        LibraryDirNode node;
        node.name = name;
        node.firstCell = chain;
        result = old ? engine.SetLibraryEntryStart(lib, node) : engine.AddLibraryEntry(lib, node);
        if (result != LibraryError::None)
            engine.FreeLibraryChain(lib, chain);
        else if (old)
            engine.FreeLibraryChain(lib, old->firstCell);
    }
    engine.FreeLibraryDirectory(old);
    engine.setLastError(result);
    return result;
}

LibraryError deleteEntry(LibraryEngine& engine, LibraryFile* lib, const std::string& name) {
    LibraryDirNode node;
    node.name = name;
    return engine.DeleteLibraryEntry(lib, node);
}

LibraryFile* openForWriting(LibraryEngine& engine, const fs::path& path, int cellSize = 512) {
    return engine.OpenLibraryFile(path, LibraryShare::DenyWrite, LibraryAccess::ReadWrite, nullptr, cellSize);
}

// A change made through its own engine, opened and closed around it.
struct Change {
    const char* what;
    std::function<LibraryError(LibraryEngine&, LibraryFile*)> run;
    std::function<void(Contents&)> expect;  // what the library holds afterwards
};

class FaultPlanReset : public ::testing::Test {
protected:
    void TearDown() override { kz::files::setWriteFaultPlan({}); }
};

using LibrarySafety = FaultPlanReset;

}  // namespace

// Each change, failed at every write and flush it makes, once or from then
// on, or with the process ended there: the library afterwards holds the old
// entries or the new ones, every entry reads, the next open for writing finds
// it sound, and a further save works. A change that reported success is
// there; one that reported failure is not (except at the one flush after the
// switching header was written, where the disk may hold either).
TEST_F(LibrarySafety, EveryWriteOfEveryChangeCanFail) {
    kz::test::TempDir dir;
    const auto base = dir / "base.qv5";
    const auto path = dir / "lib.qv5";
    for (const int cellSize : {64, 512}) {
        fs::remove(base);
        {
            LibraryEngine engine;
            LibraryFile* lib = engine.OpenOrCreateLibraryFile(base, LibraryShare::DenyWrite, nullptr, 5, cellSize);
            ASSERT_NE(lib, nullptr);
            ASSERT_EQ(saveEntry(engine, lib, "A", entryBytes(300, 1)), LibraryError::None);
            ASSERT_EQ(saveEntry(engine, lib, "B", entryBytes(700, 2)), LibraryError::None);
            ASSERT_EQ(saveEntry(engine, lib, "C", entryBytes(200, 3)), LibraryError::None);
            // A free chain to take from: a deleted entry's cells.
            ASSERT_EQ(saveEntry(engine, lib, "Gone", entryBytes(900, 4)), LibraryError::None);
            ASSERT_EQ(deleteEntry(engine, lib, "Gone"), LibraryError::None);
            engine.CloseLibraryFile(lib);
        }
        const auto old = contentsOf(base);
        ASSERT_TRUE(old);
        const std::vector<Change> changes = {
            {"replace from free cells", [](auto& e, auto* l) { return saveEntry(e, l, "B", entryBytes(500, 7)); },
             [](Contents& c) { c["B"] = entryBytes(500, 7); }},
            {"replace growing the file", [](auto& e, auto* l) { return saveEntry(e, l, "B", entryBytes(4000, 8)); },
             [](Contents& c) { c["B"] = entryBytes(4000, 8); }},
            {"add", [](auto& e, auto* l) { return saveEntry(e, l, "D", entryBytes(100, 9)); },
             [](Contents& c) { c["D"] = entryBytes(100, 9); }},
            {"delete", [](auto& e, auto* l) { return deleteEntry(e, l, "A"); }, [](Contents& c) { c.erase("A"); }},
        };
        for (const Change& change : changes) {
            Contents after = *old;
            change.expect(after);
            // The writes the change makes when nothing fails.
            fs::copy_file(base, path, fs::copy_options::overwrite_existing);
            long total = 0;
            {
                LibraryEngine engine;
                LibraryFile* lib = openForWriting(engine, path, cellSize);
                ASSERT_NE(lib, nullptr);
                kz::files::setWriteFaultPlan({});
                ASSERT_EQ(change.run(engine, lib), LibraryError::None) << change.what;
                total = kz::files::writeCount();
                engine.CloseLibraryFile(lib);
            }
            ASSERT_EQ(contentsOf(path), after) << change.what;
            ASSERT_GT(total, 2) << change.what;
            for (const Mode mode : {Mode::FailOnce, Mode::FailFromThen, Mode::EndProcess}) {
                int failedButMade = 0;
                for (long at = 1; at <= total; ++at) {
                    const std::string where = std::string(change.what) + ", cells of " + std::to_string(cellSize) +
                                              ", mode " + std::to_string(static_cast<int>(mode)) + ", write " +
                                              std::to_string(at) + " of " + std::to_string(total);
                    fs::copy_file(base, path, fs::copy_options::overwrite_existing);
                    std::optional<LibraryError> reported;
                    if (mode == Mode::EndProcess) {
                        const pid_t pid = fork();
                        ASSERT_GE(pid, 0);
                        if (pid == 0) {
                            LibraryEngine engine;
                            LibraryFile* lib = openForWriting(engine, path, cellSize);
                            kz::files::setWriteFaultPlan({mode, at, EIO});
                            change.run(engine, lib);
                            engine.CloseLibraryFile(lib);
                            ::_exit(0);
                        }
                        int status = 0;
                        ASSERT_EQ(waitpid(pid, &status, 0), pid);
                        ASSERT_TRUE(WIFEXITED(status)) << where;
                        EXPECT_EQ(WEXITSTATUS(status), kz::files::kFaultExitStatus) << where;
                    } else {
                        LibraryEngine engine;
                        LibraryFile* lib = openForWriting(engine, path, cellSize);
                        ASSERT_NE(lib, nullptr) << where;
                        kz::files::setWriteFaultPlan({mode, at, EIO});
                        reported = change.run(engine, lib);
                        engine.CloseLibraryFile(lib);
                        kz::files::setWriteFaultPlan({});
                    }
                    const auto now = contentsOf(path);
                    ASSERT_TRUE(now) << where << ": an entry cannot be read";
                    ASSERT_TRUE(*now == *old || *now == after) << where;
                    if (reported && *reported == LibraryError::None) {
                        EXPECT_EQ(*now, after) << where;
                    }
                    if (reported && *reported != LibraryError::None && *now == after) ++failedButMade;
                    // The next program finds the library sound and can save.
                    LibraryEngine engine;
                    LibraryFile* lib = openForWriting(engine, path, cellSize);
                    ASSERT_NE(lib, nullptr) << where;
                    ASSERT_EQ(saveEntry(engine, lib, "Next", entryBytes(250, 5)), LibraryError::None)
                        << where << ": " << engine.GetLibraryErrorText();
                    engine.CloseLibraryFile(lib);
                    Contents next = *now;
                    next["Next"] = entryBytes(250, 5);
                    EXPECT_EQ(contentsOf(path), next) << where;
                }
                EXPECT_LE(failedButMade, 1) << change.what << " mode " << static_cast<int>(mode);
            }
        }
    }
}

// What a failed write says depends on why it failed.
TEST_F(LibrarySafety, WriteErrorsSayWhatHappened) {
    kz::test::TempDir dir;
    const auto path = dir / "lib.qv5";
    struct Case {
        int error;
        const char* text;
    };
    for (const Case c : {Case{ENOSPC, "Library error (disk full)"}, Case{EIO, "Library error (I/O error)"},
                         Case{EACCES, "Library error (permission denied)"}}) {
        fs::remove(path);
        LibraryEngine engine;
        LibraryFile* lib = engine.OpenOrCreateLibraryFile(path, LibraryShare::DenyWrite, nullptr, 5, 512);
        ASSERT_NE(lib, nullptr);
        ASSERT_EQ(saveEntry(engine, lib, "A", entryBytes(10, 1)), LibraryError::None);
        kz::files::setWriteFaultPlan({Mode::FailOnce, 1, c.error});
        EXPECT_NE(saveEntry(engine, lib, "A", entryBytes(2000, 2)), LibraryError::None);
        EXPECT_EQ(engine.GetLibraryErrorText(), c.text);
        // Nothing more is written through that handle.
        EXPECT_EQ(saveEntry(engine, lib, "B", entryBytes(10, 3)), LibraryError::WriteFailed);
        engine.CloseLibraryFile(lib);
        kz::files::setWriteFaultPlan({});
        EXPECT_EQ(contentsOf(path), (Contents{{"A", entryBytes(10, 1)}}));
    }
}

// The damaged libraries: each gives its clear error or is repaired, nothing
// hangs, and no save writes into a library whose chains cross.
TEST_F(LibrarySafety, DamagedLibraries) {
    KZ_SKIP_WITHOUT_SHARED_FIXTURES();
    kz::test::TempDir dir;
    const auto path = dir / "lib.qv5";
    auto copyOf = [&](const char* name) {
        fs::copy_file(kz::test::sharedFixture(std::string("damaged/") + name), path,
                      fs::copy_options::overwrite_existing);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    };
    auto readEntry = [&](const std::string& name) {
        LibraryEngine engine;
        LibraryFile* lib = engine.OpenLibraryFile(path, LibraryShare::DenyWrite, LibraryAccess::Read, nullptr, 512);
        if (!lib) return engine.lastError();
        LibraryDirNode* node = engine.FindLibraryEntry(lib, name);
        LibraryError error = engine.lastError();
        if (node && !readRecords(engine, lib, node->firstCell)) error = engine.lastError();
        engine.FreeLibraryDirectory(node);
        engine.CloseLibraryFile(lib);
        return error;
    };
    // Chains that loop end with the damaged-chain error, however the reader
    // reads them (record by record here).
    copyOf("library-loop-hang.qv5");
    EXPECT_EQ(readEntry("Report 0"), LibraryError::BadCell);
    EXPECT_EQ(readEntry("Report 2"), LibraryError::BadCell);

    // Chains that loop or cross are refused for every change, with a text
    // that says so; the file stays as it was and its sound entries read.
    struct Refused {
        const char* file;
        std::vector<std::string> readable;
    };
    for (const Refused& r :
         {Refused{"library-loop-hang.qv5", {}}, Refused{"library-crosslinked.qv5", {"Report 0", "Report 2"}},
          Refused{"library-after-failed-replace.qv5", {"Entry 1", "Entry 3"}}}) {
        copyOf(r.file);
        const std::string before = kz::test::readFile(path);
        LibraryEngine engine;
        LibraryFile* lib = openForWriting(engine, path);
        ASSERT_NE(lib, nullptr) << r.file;
        EXPECT_EQ(saveEntry(engine, lib, "New", entryBytes(900, 1)), LibraryError::Damaged) << r.file;
        EXPECT_NE(engine.GetLibraryErrorText().find("damaged library"), std::string::npos);
        EXPECT_EQ(deleteEntry(engine, lib, "Report 0"), LibraryError::Damaged) << r.file;
        engine.CloseLibraryFile(lib);
        EXPECT_EQ(kz::test::readFile(path), before) << r.file;
        for (const auto& name : r.readable) EXPECT_EQ(readEntry(name), LibraryError::None) << r.file << " " << name;
    }

    // Sound libraries, and one whose free chain a killed save left running
    // past the cell count (repaired by the open for writing): saves work,
    // again and again, and every entry stays.
    for (const char* file : {"library-before-fault.qv5", "library-after-interrupted-save.qv5"}) {
        copyOf(file);
        const auto before = contentsOf(path);
        ASSERT_TRUE(before) << file;
        Contents expected = *before;
        for (int i = 0; i < 12; ++i) {
            LibraryEngine engine;
            LibraryFile* lib = openForWriting(engine, path);
            ASSERT_NE(lib, nullptr) << file;
            const std::string name = i % 3 == 0 ? "Entry 2" : "Saved " + std::to_string(i);
            ASSERT_EQ(saveEntry(engine, lib, name, entryBytes(1500 + i * 100, static_cast<std::uint8_t>(i))),
                      LibraryError::None)
                << file << " save " << i << ": " << engine.GetLibraryErrorText();
            expected[name] = entryBytes(1500 + i * 100, static_cast<std::uint8_t>(i));
            engine.CloseLibraryFile(lib);
        }
        EXPECT_EQ(contentsOf(path), expected) << file;
    }
}

// A save in progress holds the library for a moment: another program waits
// for it a bounded time, and then refuses with "cannot open file".
TEST_F(LibrarySafety, OpensWaitForAnotherProgramsSave) {
    kz::test::TempDir dir;
    const auto path = dir / "shared.qv5";
    LibraryEngine engine;
    engine.CloseLibraryFile(engine.OpenOrCreateLibraryFile(path, LibraryShare::DenyWrite, nullptr, 5, 512));
    LibraryEngine otherEngine;  // used in the child only
    LibraryFile* otherLib = nullptr;
    kz::test::ChildHolder other([&] { return (otherLib = openForWriting(otherEngine, path)) != nullptr; },
                                [&] { otherEngine.CloseLibraryFile(otherLib); });
    ASSERT_TRUE(other.held());
    engine.setLockWait(std::chrono::milliseconds(50));
    EXPECT_EQ(openForWriting(engine, path), nullptr);
    EXPECT_EQ(engine.lastError(), LibraryError::CannotOpen);
    EXPECT_EQ(engine.lastOpenReason(), LibraryOpenReason::AccessDenied);
    EXPECT_EQ(engine.GetLibraryErrorText(), "Library error (cannot open file)");
    engine.setLockWait(std::chrono::seconds(20));
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        other.release();
    });
    LibraryFile* lib = engine.OpenLibraryFile(path, LibraryShare::DenyWrite, LibraryAccess::Read, nullptr, 512);
    releaser.join();
    EXPECT_NE(lib, nullptr);
    engine.CloseLibraryFile(lib);
}

// Three programs saving into one library at once lose nothing.
TEST_F(LibrarySafety, ThreeProgramsSaveAtOnce) {
    kz::test::TempDir dir;
    const auto path = dir / "shared.qv5";
    {
        LibraryEngine engine;
        engine.CloseLibraryFile(engine.OpenOrCreateLibraryFile(path, LibraryShare::DenyWrite, nullptr, 5, 128));
    }
    constexpr int kSaves = 15;
    std::vector<pid_t> children;
    for (int p = 0; p < 3; ++p) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            LibraryEngine engine;
            engine.setLockWait(std::chrono::seconds(30));
            int failures = 0;
            for (int i = 0; i < kSaves; ++i) {
                LibraryFile* lib = openForWriting(engine, path, 128);
                if (!lib) {
                    ++failures;
                    continue;
                }
                const auto seed = static_cast<std::uint8_t>(p * 50 + i);
                if (saveEntry(engine, lib, "P" + std::to_string(p) + "-" + std::to_string(i), entryBytes(400, seed)) !=
                        LibraryError::None ||
                    saveEntry(engine, lib, "Shared", entryBytes(300 + p, seed)) != LibraryError::None)
                    ++failures;
                engine.CloseLibraryFile(lib);
            }
            ::_exit(failures);
        }
        children.push_back(pid);
    }
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    const auto contents = contentsOf(path);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->size(), 3u * kSaves + 1);
    for (int p = 0; p < 3; ++p)
        for (int i = 0; i < kSaves; ++i)
            EXPECT_EQ(contents->at("P" + std::to_string(p) + "-" + std::to_string(i)),
                      entryBytes(400, static_cast<std::uint8_t>(p * 50 + i)));
    // The shared entry is the last save of one of them.
    bool lastOfOne = false;
    for (int p = 0; p < 3; ++p)
        lastOfOne |= contents->at("Shared") == entryBytes(300 + p, static_cast<std::uint8_t>(p * 50 + kSaves - 1));
    EXPECT_TRUE(lastOfOne);
}
