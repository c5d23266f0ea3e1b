// Settings reads (parsed once, then served from memory) and the code-page
// conversions the data engine runs on every text it reads.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/codepage/codepage.h"
#include "platform/files/file_ops.h"
#include "platform/profile/profile.h"

namespace {

// Writes 20 sections of 30 keys once, in a new temporary folder, and returns the same path on
// later calls. The benchmarks ask for the last key of the last section.
std::filesystem::path settingsFile() {
    static const std::filesystem::path path = [] {
        std::string dir = (std::filesystem::temp_directory_path() / "kzbench-XXXXXX").string();
        // mkdtemp replaces the X characters in dir itself, so from here on dir names the real
        // folder.
        if (!::mkdtemp(dir.data())) std::abort();
        std::string text;
        for (int s = 0; s < 20; ++s) {
            text += "[Section" + std::to_string(s) + "]\n";
            for (int k = 0; k < 30; ++k)
                text += "Key" + std::to_string(k) + "=Value of key " + std::to_string(k) + "\n";
        }
        std::filesystem::path p = std::filesystem::path(dir) / "kzd.ini";
        kz::files::writeFileAtomic(p, text);
        // The exit handler can capture nothing, so the folder's name is static. It is built before
        // the handler is registered and is therefore still alive when the handler runs.
        static std::string folder = dir;
        std::atexit([] {
            // With an error code, a failed removal does not throw during exit.
            std::error_code ec;
            std::filesystem::remove_all(folder, ec);
        });
        return p;
    }();
    return path;
}

void BM_ProfileGetString(benchmark::State& state) {
    const std::string file = settingsFile().string();
    for (auto _ : state) benchmark::DoNotOptimize(kz::profile::getString(file, "section19", "key29", "", 261));
}
BENCHMARK(BM_ProfileGetString);

void BM_ProfileGetStringUncached(benchmark::State& state) {
    const std::string file = settingsFile().string();
    for (auto _ : state) {
        // Clearing inside the loop makes each lookup start without the cache; the clearing itself
        // is timed too.
        kz::profile::clearCache();
        benchmark::DoNotOptimize(kz::profile::getString(file, "section19", "key29", "", 261));
    }
}
BENCHMARK(BM_ProfileGetStringUncached);

// Steps through the values 32 to 255. As 37 and 224 share no factor, any 224 bytes in a row hold
// each value once: index 0 gives 32, index 1 gives 69, index 7 gives 67.
std::string sampleText(std::size_t n) {
    std::string s(n, ' ');
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(32 + (i * 37) % 224);
    return s;
}

void BM_OemToAnsi(benchmark::State& state) {
    std::string text = sampleText(static_cast<std::size_t>(state.range(0)));
    // The same buffer goes in each time, so later iterations work on what earlier ones left there.
    for (auto _ : state) {
        kz::codepage::oemToAnsi(437, text.data(), text.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_OemToAnsi)->Arg(64)->Arg(1 << 16);

void BM_UpperInPlace(benchmark::State& state) {
    std::string text = sampleText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        kz::codepage::upperInPlace(text.data(), text.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpperInPlace)->Arg(64)->Arg(1 << 16);

void BM_Utf8RoundTrip(benchmark::State& state) {
    std::string text = sampleText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(kz::codepage::fromUtf8(kz::codepage::toUtf8(text)));
    // Counts the source bytes once per round trip, not the length of the UTF-8 form between.
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Utf8RoundTrip)->Arg(64)->Arg(1 << 16);

}  // namespace
