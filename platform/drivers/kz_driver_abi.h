/* The interface between the program and its driver modules: the page
 * driver kzpd, the page-style export drivers (text, rich text, HTML, viewer
 * file) and the record-style export drivers (dBASE, worksheet, delimited).
 * One header for both sides, plain C (C99), C linkage.
 *
 * A module exports three symbols:
 *   int getAPIVersion(void);                    the module's version (the
 *                                               versioned loader checks it)
 *   const KzDriverTable* kzDriverTable(void);   its entry table
 *   int pwImgFuncs(const KzImageFuncs* funcs);  page drivers only: the image
 *                                               routines (nonzero = taken)
 *
 * The table carries a magic word, the ABI version, its own size and the
 * driver's kind; the host refuses a table whose magic, ABI version or kind
 * it does not expect, or whose size is smaller than the host's. Entries are
 * indexed by the system's ordinal numbers: ord[n] is ordinal n, a null
 * entry is a function the driver does not have (the caller skips the step).
 * Page ordinals are never called on a record driver and record ordinals
 * never on a page driver; the union below gives each ordinal its typed
 * member, and host and driver use the same member for the same ordinal.
 *
 * Units: vertical positions and heights are 1/720 inch; horizontal positions
 * and widths are layout pixels at 96 per inch. The driver scales both to its
 * device. Every integer is fixed-width; pointers are the platform's own size
 * and point to typed records, never to byte layouts.
 */
#ifndef KZ_DRIVER_ABI_H
#define KZ_DRIVER_ABI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- identification ------------------------------------------------- */

enum {
    kKzDriverMagic = 0x54445A4B,  /* "KZDT" little-endian */
    kKzDriverAbiVersion = 1,
    kKzOrdinalSlots = 32          /* ord[0] .. ord[31]; ord[0] unused */
};

typedef enum KzDriverKind {
    kKzPageDriver = 1,    /* kzpd and the page-style export drivers */
    kKzRecordDriver = 2   /* record-style export drivers */
} KzDriverKind;

/* Ordinal numbers. Page drivers: */
enum KzPageOrdinal {
    kKzOrdAdjustStyle = 1,    /* style bits for a font, adjusted in place */
    kKzOrdLineHeight = 2,     /* line height of a font, style and size */
    kKzOrdCharWidth = 3,      /* width of one character, driver measure */
    kKzOrdWidthToUnits = 4,   /* hundredths of an inch in driver measure */
    kKzOrdOpenLine = 5,
    kKzOrdCloseLine = 6,
    kKzOrdEndPage = 7,
    kKzOrdMeasureLine = 8,    /* height and descent of line data */
    kKzOrdStartJob = 9,       /* print or preview job start; 0 = failure */
    kKzOrdSpaceLeft = 10,
    kKzOrdEndOutput = 11,     /* may come twice; the second does nothing */
    kKzOrdStartPage = 12,
    kKzOrdAdvance = 13,
    kKzOrdCopyCell = 14,      /* line data into the open line */
    kKzOrdShowPage = 15,      /* preview: show the current page */
    kKzOrdRealizePalette = 17,
    kKzOrdBandDone = 18,
    kKzOrdBox = 19,
    kKzOrdPicture = 20,
    kKzOrdPreviewScrolled = 21,
    kKzOrdPosition = 22,      /* current vertical position on the page */
    kKzOrdLine = 23,
    kKzOrdPaintPage = 24,     /* preview paint, or print the current page */
    kKzOrdNextPage = 25,      /* preview: wait for / compose the next page */
    kKzOrdEmbedded = 27,
    kKzOrdChart = 29,
    kKzOrdStartExport = 30    /* export start: 0 = accepted (results read
                                 the other way round from ordinal 9) */
};

/* Record drivers: */
enum KzRecordOrdinal {
    kKzOrdOpenRecords = 1,
    kKzOrdWriteField = 2,
    kKzOrdCloseRecords = 3
};

/* ---- records passed to page drivers --------------------------------- */

/* Height and descent of a line (ordinal 8), 1/720 inch. */
typedef struct KzLineMetrics {
    int32_t height;
    int32_t descent;
} KzLineMetrics;

/* A box (ordinal 19) or line (ordinal 23). x in layout pixels, y in 1/720
 * inch from the top of the page. */
typedef struct KzLineBoxRecord {
    int32_t x1, x2;          /* left, right */
    int32_t y1, y2;          /* top, bottom; a horizontal line has y1 == y2 */
    int32_t penWidth;        /* layout pixels */
    int32_t fillPattern;
    int32_t edges;           /* 1 left, 2 right, 4 top, 8 bottom, 0x40 vertical
                                line, 0x80 line */
    int32_t penStyle;
    uint32_t lineColour;     /* 0x00BBGGRR */
    uint32_t fillColour;
    uint32_t backColour;     /* kKzNoColour: none */
    uint32_t lineColourShown;  /* the same three for display (preview with the
                                  window colour as page background) */
    uint32_t fillColourShown;
    uint32_t backColourShown;
    int32_t alignment;
} KzLineBoxRecord;

static const uint32_t kKzNoColour = 0xFF000000u; /* no background colour */

/* A picture (ordinal 20). */
typedef struct KzPictureRecord {
    int32_t image;           /* image handle of the image store */
    int32_t x, y;            /* left (layout pixels), bottom (1/720 inch) */
    int32_t width;           /* layout pixels */
    int32_t height;          /* 1/720 inch */
    int32_t cropWidth;       /* crop mode: the crop rectangle, else 0 */
    int32_t cropHeight;
    const char* fileName;    /* file-name part of the picture's path */
    int32_t displayMode;     /* 0 zoom, 1 crop, 2 stretch */
    const char* path;        /* the picture file's whole path; null for a picture field */
} KzPictureRecord;

/* Host objects the records point to; each side that needs the inside
 * defines it (the charts the chart picture, the page driver the embedded
 * item's presentation). */
struct KzChartPicture;
struct KzEmbeddedItem;

/* A chart (ordinal 29): one picture for every copy of one record. */
typedef struct KzChartRecord {
    const struct KzChartPicture* picture;
    int32_t x, y, width, height;   /* as for pictures */
} KzChartRecord;

/* An embedded document (ordinal 27). */
typedef struct KzEmbeddedRecord {
    const struct KzEmbeddedItem* item;
    int32_t x, y, width, height;   /* as for pictures */
    int32_t displayMode;           /* 0 zoom, 1 crop, 2 stretch */
    int32_t extentX, extentY;      /* the item's extent in pixels */
    int32_t shownWidth, shownHeight;
    int32_t drawAspect;
} KzEmbeddedRecord;

/* ---- the driver context --------------------------------------------- */

/* Objects the host or the driver own, passed through the context. */
struct KzPaintDevice;     /* a printer or preview paint surface */
struct KzWindow;          /* the preview window */
struct KzDriverState;     /* the driver's own state, kept in the context */
struct KzHtmlPageObject;  /* HTML page objects of the HTML export */
struct KzHtmlOptions;
struct KzLayoutList;      /* the report's objects for rich text and HTML */

/* A face of the report font table as drivers see it. */
typedef struct KzFontFace {
    char face[32];           /* Windows-1252, NUL-terminated */
    int32_t flags;           /* 1 TrueType/scalable, 2 printer font */
    int32_t family;          /* draw family code of the font table */
    int32_t lineDraw;        /* 1 for the line-draw face "Darevez-AD" */
} KzFontFace;

/* One preview zoom level: page size in screen pixels and scroll position. */
typedef struct KzZoom {
    int32_t pageHeight, pageWidth;
    int32_t scrollX, scrollY;
} KzZoom;

typedef struct KzPageContext {
    uint32_t size;               /* sizeof(KzPageContext) as the host built it */

    /* -- set for every run --------------------------------------------- */
    int32_t keptBlank;           /* the record model's kept-blank character (183) */
    int32_t abortRequested;      /* set by the Cancel buttons; never a blank */
    const KzFontFace* fonts;     /* the report font table */
    int32_t fontCount;
    int32_t courierFont;         /* index of "Courier", -1 none */
    int32_t courierNewFont;      /* index of "Courier New", -1 none */
    char lineDrawFace[32];       /* "Darevez-AD" */
    int32_t charsPerInch;
    int32_t screenDpiX, screenDpiY;   /* pinned 96 */
    int32_t minimumBottom;       /* 1/720 inch the device cannot print at the foot */
    int32_t pageLength;          /* 1/720 inch */

    /* -- set per band for the preview and every page-style export ------- */
    int32_t bandCode;
    int32_t previousBand;
    int32_t bandColour;          /* 1..4, the run's band-colour code */

    /* -- print and preview jobs ----------------------------------- */
    int32_t fastPrint;           /* [Preferences] FastPrint */
    int32_t overPrint;           /* [Special] OverPrint */
    int32_t printQuality, yResolution;
    int32_t leftMarginDevice;    /* left margin in device pixels less the offset */
    int32_t printableHeight;     /* physical height less the top offset, 1/720 inch */
    int32_t physicalOffsetX, physicalOffsetY;   /* device pixels */
    int32_t physicalWidth, physicalHeight;      /* device pixels */
    int32_t deviceDpiX, deviceDpiY;
    int32_t topOffset720;
    struct KzPaintDevice* printer;
    int32_t outputToPreview;
    int32_t minMemoryKb;         /* [Memory] MinMem: held-page budget */

    /* -- preview paging ------------------------------------------- */
    int32_t pauseRequested;
    int32_t paintSuspended;
    int32_t currentPage;         /* shown page, from 0 */
    int32_t runToLastPage;
    int32_t firstHeldPage;
    int32_t heldPages;
    int32_t previewActive;       /* cleared when the main frame stops the preview */
    struct KzPaintDevice* paintDevice;
    struct KzWindow* previewWindow;
    int32_t marginX;             /* x of the left margin in the window */
    int32_t pageLeft, pageTop, pageRight, pageBottom;
    int32_t offsetXPreview;
    int32_t hasPageBackground;   /* window colour as page background */
    uint32_t pageBackground;
    int32_t zoomLevel;           /* 0 whole page, 1 page width, 2 twice */
    KzZoom zoom[3];              /* by zoom level */

    /* -- page-style exports ----------------------------------------- */
    int32_t exportType;          /* -1 none; 0 text, 5 rich text, 8 HTML, 9 viewer file */
    int32_t blankChar;           /* text export: 183 or 250 */
    int32_t exportOptions;       /* text export: bit 0 Windows set, bit 1 a break per band */
    int32_t outputFd;            /* host-created output file, -1 none */
    const char* outputName;
    char defaultFace[32];
    int32_t defaultPointSize;    /* tenths of a point */
    int32_t topMargin, bottomMargin, leftMargin, rightMargin;  /* hundredths of an inch */
    int32_t landscape;
    int32_t recordColumns;
    int32_t columnWidth;         /* layout pixels */
    const char* title;
    const struct KzLayoutList* layout;
    const struct KzHtmlPageObject* pageObjects;
    int32_t pageObjectCount;
    const struct KzHtmlOptions* htmlOptions;
    const char* imageListFile;   /* viewer file: the list of its pictures, null none */

    /* -- the driver's own ----------------------------------------------- */
    struct KzDriverState* driverState;
    /* Frees driverState; called by the host after the last ordinal 11. */
    void (*freeDriverState)(struct KzDriverState* state);
} KzPageContext;

/* Ordinal 9's job record (print and preview). */
typedef struct KzJobStart {
    char outputName[261];        /* the report's name for a viewer-file export */
    int32_t viewerHandle;        /* viewer-file export's handle word */
} KzJobStart;

/* Slot 30's export page record. */
typedef struct KzExportPage {
    int32_t pageLength;          /* HTML: 1/720 inch; else hundredths of an inch */
    int32_t leftMargin;          /* hundredths of an inch; 0 for text */
    int32_t paperSource;
    int32_t paperCode;
    int32_t landscape;
} KzExportPage;

/* The image-library routines handed to a page driver (pwImgFuncs). */
struct KzImage;
typedef struct KzImageFuncs {
    const struct KzImage* (*imageOf)(int32_t handle);  /* null for an unknown handle */
} KzImageFuncs;

/* ---- typed entries --------------------------------------------------- */

typedef void (*KzAdjustStyleFn)(KzPageContext* ctx, int32_t font, uint32_t* style);                       /* 1 */
typedef int32_t (*KzLineHeightFn)(KzPageContext* ctx, int32_t font, int32_t style, int32_t pointSize,
                                  int32_t notMapped);                                                       /* 2 */
typedef int32_t (*KzCharWidthFn)(KzPageContext* ctx, int32_t ch, int32_t font, int32_t style,
                                 int32_t pointSize);                                                        /* 3 */
typedef int32_t (*KzWidthToUnitsFn)(KzPageContext* ctx, int32_t hundredthsOfInch);                        /* 4 */
typedef int32_t (*KzOpenLineFn)(KzPageContext* ctx, int32_t height, int32_t visible);                     /* 5 */
typedef int32_t (*KzCloseLineFn)(KzPageContext* ctx, int32_t descent, int32_t visible);                   /* 6 */
typedef int32_t (*KzEndPageFn)(KzPageContext* ctx, int32_t visible);                                      /* 7 */
typedef int32_t (*KzMeasureLineFn)(KzPageContext* ctx, const uint8_t* data, int32_t length, int32_t notMapped,
                                   KzLineMetrics* out);                                                     /* 8 */
typedef int32_t (*KzStartJobFn)(KzPageContext* ctx, KzJobStart* job);                                     /* 9 */
typedef int32_t (*KzSpaceLeftFn)(KzPageContext* ctx, int32_t bottomMargin);                               /* 10 */
typedef int32_t (*KzEndOutputFn)(KzPageContext* ctx, int32_t status);                                     /* 11 */
typedef int32_t (*KzStartPageFn)(KzPageContext* ctx, int32_t topMargin, int32_t visible);                 /* 12 */
typedef int32_t (*KzAdvanceFn)(KzPageContext* ctx, int32_t amount, int32_t visible);                      /* 13 */
typedef int32_t (*KzCopyCellFn)(KzPageContext* ctx, const uint8_t* data, int32_t length);                 /* 14 */
typedef int32_t (*KzShowPageFn)(KzPageContext* ctx);                                                      /* 15 */
typedef int32_t (*KzRealizePaletteFn)(KzPageContext* ctx, int32_t image);                                 /* 17 */
typedef int32_t (*KzBandDoneFn)(KzPageContext* ctx, int32_t band, int32_t visible);                       /* 18 */
typedef int32_t (*KzLineBoxFn)(KzPageContext* ctx, const KzLineBoxRecord* record);                        /* 19, 23 */
typedef int32_t (*KzPictureFn)(KzPageContext* ctx, const KzPictureRecord* record);                        /* 20 */
typedef int32_t (*KzPreviewScrolledFn)(KzPageContext* ctx);                                               /* 21 */
typedef int32_t (*KzPositionFn)(KzPageContext* ctx);                                                      /* 22 */
typedef struct KzRect { int32_t left, top, right, bottom; } KzRect;
typedef int32_t (*KzPaintPageFn)(KzPageContext* ctx, const KzRect* clip);                                 /* 24 */
typedef int32_t (*KzNextPageFn)(KzPageContext* ctx, struct KzWindow* window, int32_t runState);           /* 25 */
typedef int32_t (*KzEmbeddedFn)(KzPageContext* ctx, const KzEmbeddedRecord* record);                      /* 27 */
typedef int32_t (*KzChartFn)(KzPageContext* ctx, const KzChartRecord* record);                            /* 29 */
typedef int32_t (*KzStartExportFn)(KzPageContext* ctx, const KzExportPage* page, const char* device,
                                   const char* driverName);                                                 /* 30 */

/* The leading block of the HTML export options (htmlOptions of the
 * context): background, border and the background picture's link, filled by
 * the program from its own settings before the export starts. */
struct KzHtmlOptions {
    int32_t backgroundKind;      /* 0 a picture, 1 a colour */
    int32_t borderWidth;         /* table border width; 0 without a border */
    char backgroundPath[261];    /* the background picture (its link at export time) */
    int32_t red, green, blue;    /* the background colour, 0 to 255 each */
    int32_t borderOn;            /* 1: a border of borderSetting */
    int32_t borderSetting;       /* 1 to 100 */
    char imageFolder[261];       /* where the page's pictures are written */
    char imageFormat[4];         /* "GIF", "JPG" or "BMP" */
    int32_t copyImages;          /* 1: every picture copied, also one in the format */
};

/* ---- record drivers ---------------------------------------------------- */

/* The host's objects in layout order; drivers only hand them back. */
struct KzRecordObject;

/* A column as the host describes it (the describe callback). */
typedef struct KzColumnInfo {
    const char* name;        /* the field's name, owned by the host */
    int32_t width;           /* characters */
    int32_t decimals;
    int32_t formatCode;      /* worksheet only: 0 none, 1-6 numeric styles, 7-11 dates, 12-15 times */
    int32_t type;            /* 'C', 'N', 'D', 'L', 'M', 'T', or 1 for a date-time */
} KzColumnInfo;

/* The block's status word. The host sets kKzRecLineStart before each line;
 * the driver answers the others. */
enum KzRecordStatus {
    kKzRecNoFields = 1,      /* no fields to export on the chosen line */
    kKzRecCannotCreate = 2,  /* the file cannot be created */
    kKzRecNoMemory = 3,
    kKzRecWriteError = 4,    /* the file cannot be written */
    kKzRecLineStart = 7,
    kKzRecStopLine = 10,     /* stop writing the current line */
    kKzRecOutput = 11        /* success, records were written */
};

/* What a value is (KzFieldValue.kind). */
enum KzValueKind {
    kKzValueText = 0,        /* text and length; also every value of the delimited types */
    kKzValueNumber = 1,      /* number */
    kKzValueDate = 2,        /* year, month, day */
    kKzValueDateTime = 3,    /* year, month, day and seconds */
    kKzValueTime = 4,        /* seconds */
    kKzValueLogical = 5,     /* logical */
    kKzValueMemo = 6         /* text and length (cut by the host) */
};

/* One field's value (ordinal 2). */
typedef struct KzFieldValue {
    int32_t kind;            /* KzValueKind */
    int32_t nullFlag;        /* 0 a value; 1 null; the worksheet also gets 2 */
    double number;
    int32_t year, month, day;
    double seconds;          /* time of day */
    int32_t logical;
    const char* text;        /* 8-bit ANSI, not terminated */
    int32_t length;
    const char* name;        /* the field's name */
    int32_t exact;           /* 1: integer is the number whole (an integer column beyond 2^53,
                                which a double cannot hold) */
    int64_t integer;
} KzFieldValue;

/* The host's own state behind the callbacks; drivers only hand it back. */
struct KzRecordHost;

/* What the host offers the driver at ordinal 1. The driver keeps them for
 * the run. describe is null for a type without a column description. */
typedef struct KzRecordCallbacks {
    struct KzRecordHost* host;
    int32_t (*accept)(struct KzRecordHost* host, const struct KzRecordObject* object);
    int32_t (*describe)(struct KzRecordHost* host, const struct KzRecordObject* object, KzColumnInfo* info);
    int32_t (*isBlank)(struct KzRecordHost* host, const struct KzRecordObject* object, const KzFieldValue* value);
} KzRecordCallbacks;

/* The record driver's own state, kept in the block between ordinals. */
struct KzRecordDriverState;

/* The block the host and a record driver share for one run. The output is
 * a file the host made exclusively beside the target; the driver opens it
 * by name and writes it whole; the host renames it over the target only
 * after a successful end. */
typedef struct KzRecordDriverBlock {
    uint32_t size;                /* sizeof(KzRecordDriverBlock) as the host built it */
    int32_t status;               /* KzRecordStatus */
    char outputName[261];         /* the temporary output file */
    char workFolder[261];         /* a private folder for the driver's temporary files */
    int32_t exportType;
    int32_t fieldNames;           /* delimited types: names on the first line */
    int32_t dosCharset;           /* delimited types: 16 for the DOS (OEM) character set */
    int32_t fileType;             /* delimited types: 1 comma, 2 tab, 3 fixed width, 4 character separated */
    char separator[16];           /* "," for 1, a tab for 2, the user's text for 4, empty for 3 */
    int32_t worksheetXlsx;        /* worksheet: 1 writes ".xlsx", else the binary workbook */
    struct KzRecordDriverState* driverState;
    void (*freeDriverState)(struct KzRecordDriverState* state);
} KzRecordDriverBlock;

typedef int32_t (*KzOpenRecordsFn)(struct KzRecordDriverBlock* block, const struct KzRecordObject* const* objects,
                                   const struct KzRecordCallbacks* callbacks);                              /* 1 */
typedef int32_t (*KzWriteFieldFn)(struct KzRecordDriverBlock* block, const struct KzRecordObject* field,
                                  const struct KzFieldValue* value);                                        /* 2 */
typedef int32_t (*KzCloseRecordsFn)(struct KzRecordDriverBlock* block);                                   /* 3 */

typedef union KzDriverEntry {
    void (*any)(void);           /* for a table filled by hand; never called */
    KzAdjustStyleFn adjustStyle;
    KzLineHeightFn lineHeight;
    KzCharWidthFn charWidth;
    KzWidthToUnitsFn widthToUnits;
    KzOpenLineFn openLine;
    KzCloseLineFn closeLine;
    KzEndPageFn endPage;
    KzMeasureLineFn measureLine;
    KzStartJobFn startJob;
    KzSpaceLeftFn spaceLeft;
    KzEndOutputFn endOutput;
    KzStartPageFn startPage;
    KzAdvanceFn advance;
    KzCopyCellFn copyCell;
    KzShowPageFn showPage;
    KzRealizePaletteFn realizePalette;
    KzBandDoneFn bandDone;
    KzLineBoxFn lineBox;
    KzPictureFn picture;
    KzPreviewScrolledFn previewScrolled;
    KzPositionFn position;
    KzPaintPageFn paintPage;
    KzNextPageFn nextPage;
    KzEmbeddedFn embedded;
    KzChartFn chart;
    KzStartExportFn startExport;
    KzOpenRecordsFn openRecords;
    KzWriteFieldFn writeField;
    KzCloseRecordsFn closeRecords;
} KzDriverEntry;

typedef struct KzDriverTable {
    uint32_t magic;              /* kKzDriverMagic */
    uint32_t abiVersion;         /* kKzDriverAbiVersion */
    uint32_t size;               /* sizeof(KzDriverTable) as the driver was built */
    uint32_t kind;               /* KzDriverKind */
    KzDriverEntry ord[kKzOrdinalSlots];
} KzDriverTable;

/* The module's exports. */
typedef int (*KzGetApiVersionFn)(void);
typedef const KzDriverTable* (*KzDriverTableFn)(void);
typedef int (*KzImageFuncsFn)(const KzImageFuncs* funcs);

#ifdef __cplusplus
}
#endif

#endif /* KZ_DRIVER_ABI_H */
