/* The leading block of the HTML export options that the HTML export driver
 * reads: background, border and the background picture's link. Plain C so
 * that the driver modules take it as it stands. The program fills it from
 * its own members (HtmlExportOptions::FillDriverBlock) and never hands the
 * driver a block that disagrees with them. */
#ifndef KZ_HTML_DRIVER_BLOCK_H
#define KZ_HTML_DRIVER_BLOCK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

struct KzHtmlOptions {
    int32_t backgroundKind;      /* 0 a picture, 1 a colour */
    int32_t borderWidth;         /* table border width; 0 without a border */
    char backgroundPath[261];    /* the background picture (its link at export time) */
    int32_t red, green, blue;    /* the background colour, 0 to 255 each */
    int32_t borderOn;            /* 1: a border of borderSetting */
    int32_t borderSetting;       /* 1 to 100 */
};

#ifdef __cplusplus
}
#endif

#endif /* KZ_HTML_DRIVER_BLOCK_H */
