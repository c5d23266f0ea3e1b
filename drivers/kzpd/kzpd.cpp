// The output driver module. This build holds its interface: the version,
// the image routines it is handed, and the ordinal table. The page output
// and measuring entries answer their failure value and leave the reason in
// kzpdLastError, so that no run takes them for done work.
#include <cstdint>
#include <string>

#include "drivers/kzpd/kzpd_api.h"
#include "platform/strings/string_table.h"

#define KZPD_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr unsigned kMsgNotAvailable = 61020;
KzpdImageFuncs g_imageFuncs{};
bool g_haveImageFuncs = false;
std::string g_lastError;

int notAvailable(int failure) {
    auto text = kz::stringTableText(kMsgNotAvailable);
    g_lastError = text ? std::string(*text) : std::string("The output driver's page output is not available.");
    return failure;
}

void adjustStyle(void*, int, std::uint32_t*) { notAvailable(0); }
int lineHeight(void*, int, int, int, int) { return notAvailable(0); }
int charWidth(void*, int, int, int, int) { return notAvailable(0); }
int widthToUnits(void*, int) { return notAvailable(0); }
int openLine(void*, int, int) { return notAvailable(0); }
int closeLine(void*, int, int) { return notAvailable(0); }
int endPage(void*, int) { return notAvailable(-1); }
std::int32_t measureLine(void*, const unsigned char*, int, int) { return notAvailable(0); }
int startOutput(void*, void*, char*, std::intptr_t, std::intptr_t) { return notAvailable(0); }
int spaceLeft(void*, int) { return notAvailable(0); }
int endOutput(void*, int) { return notAvailable(0); }
int startPage(void*, int, int) { return notAvailable(0); }
int advance(void*, int, int) { return notAvailable(0); }
int copyCell(void*, const unsigned char*, int) { return notAvailable(0); }
int previewPage(void*, int, int) { return notAvailable(0); }
int realizePalette(void*, std::intptr_t) { return notAvailable(0); }
int afterBand(void*, int, int) { return notAvailable(0); }
int objectEntry(void*, void*) { return notAvailable(0); }
int position(void*) { return notAvailable(0); }

template <typename F>
KzpdEntry entry(F f) {
    return reinterpret_cast<KzpdEntry>(f);
}

KzpdOrdinalTable makeTable() {
    KzpdOrdinalTable t{};
    t.count = kKzpdOrdinalCount;
    t.entry[1] = entry(&adjustStyle);
    t.entry[2] = entry(&lineHeight);
    t.entry[3] = entry(&charWidth);
    t.entry[4] = entry(&widthToUnits);
    t.entry[5] = entry(&openLine);
    t.entry[6] = entry(&closeLine);
    t.entry[7] = entry(&endPage);
    t.entry[8] = entry(&measureLine);
    t.entry[9] = entry(&startOutput);
    t.entry[10] = entry(&spaceLeft);
    t.entry[11] = entry(&endOutput);
    t.entry[12] = entry(&startPage);
    t.entry[13] = entry(&advance);
    t.entry[14] = entry(&copyCell);
    t.entry[15] = entry(&previewPage);
    t.entry[17] = entry(&realizePalette);
    t.entry[18] = entry(&afterBand);
    for (int i : {19, 20, 21, 23, 24, 27, 29}) t.entry[i] = entry(&objectEntry);
    t.entry[22] = entry(&position);
    t.entry[25] = entry(&previewPage);
    return t;
}

const KzpdOrdinalTable g_table = makeTable();

}  // namespace

KZPD_EXPORT int getAPIVersion() { return kKzpdApiVersion; }

// The image routines the driver draws and prints pictures with; nonzero when
// a whole table was taken.
KZPD_EXPORT int pwImgFuncs(const KzpdImageFuncs* funcs) {
    if (!funcs) return 0;
    g_imageFuncs = *funcs;
    g_haveImageFuncs = true;
    return 1;
}

KZPD_EXPORT const KzpdOrdinalTable* kzpdOrdinals() { return &g_table; }

KZPD_EXPORT const char* kzpdLastError() { return g_lastError.c_str(); }
