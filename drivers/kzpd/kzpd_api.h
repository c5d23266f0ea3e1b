#pragma once
// The output driver's interface as its callers see it. The driver is a
// shared module loaded by name; besides getAPIVersion and pwImgFuncs it
// exports kzpdOrdinals, which answers its table of entry points by ordinal
// (index = ordinal; a null entry is a function the driver does not have).
// Every entry takes the driver context (the page output state) first;
// heights and positions are 1/720 inch.
#include <cstdint>

extern "C" {

// Interface version of this driver.
inline constexpr int kKzpdApiVersion = 1;
inline constexpr int kKzpdOrdinalCount = 30;  // ordinals 0 .. 29

using KzpdEntry = void (*)();

struct KzpdOrdinalTable {
    int count;  // kKzpdOrdinalCount
    KzpdEntry entry[kKzpdOrdinalCount];
};

// The five image-library routines handed to the driver, in this order.
struct KzpdImageFuncs {
    KzpdEntry dibToDdb;
    KzpdEntry displayDdb;
    KzpdEntry bitmapPalette;
    KzpdEntry printBitmap;
    KzpdEntry printBitmapFast;
};

// Typed forms of the ordinals (cast an entry to its type before calling).
using KzpdAdjustStyle = void (*)(void* ctx, int font, std::uint32_t* style);                                // 1
using KzpdLineHeight = int (*)(void* ctx, int font, int style, int size, int notMapped);                    // 2
using KzpdCharWidth = int (*)(void* ctx, int ch, int font, int style, int size);                            // 3
using KzpdWidthToUnits = int (*)(void* ctx, int hundredthsOfInch);                                          // 4
using KzpdOpenLine = int (*)(void* ctx, int height, int visible);                                           // 5
using KzpdCloseLine = int (*)(void* ctx, int descent, int visible);                                         // 6
using KzpdEndPage = int (*)(void* ctx, int visible);                                                        // 7
using KzpdMeasureLine = std::int32_t (*)(void* ctx, const unsigned char* data, int length, int notMapped);  // 8
using KzpdStartOutput = int (*)(void* ctx, void* scratch, char* name, std::intptr_t a, std::intptr_t b);    // 9
using KzpdSpaceLeft = int (*)(void* ctx, int bottomMargin);                                                 // 10
using KzpdEndOutput = int (*)(void* ctx, int status);                                                       // 11
using KzpdStartPage = int (*)(void* ctx, int topMargin, int visible);                                       // 12
using KzpdAdvance = int (*)(void* ctx, int amount, int visible);                                            // 13
using KzpdCopyCell = int (*)(void* ctx, const unsigned char* data, int length);                             // 14
using KzpdPreviewPage = int (*)(void* ctx, int page, int runState);                                         // 15, 25
using KzpdRealizePalette = int (*)(void* ctx, std::intptr_t image);                                         // 17
using KzpdAfterBand = int (*)(void* ctx, int band, int visible);                                            // 18
using KzpdObject = int (*)(void* ctx, void* object);                                                        // 19..29
using KzpdPosition = int (*)(void* ctx);                                                                    // 22

// Exports of the module.
using KzpdGetApiVersionFn = int (*)();
using KzpdImgFuncsFn = int (*)(const KzpdImageFuncs* funcs);
using KzpdOrdinalsFn = const KzpdOrdinalTable* (*)();
// The text of the driver's last failure (Windows-1252), empty after none.
using KzpdLastErrorFn = const char* (*)();
}
