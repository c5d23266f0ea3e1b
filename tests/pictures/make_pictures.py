#!/usr/bin/python3
# Writes the small pictures the tests read, with Pillow (a writer other than
# the Qt readers under test): 40 x 20, orange on the left half and blue on
# the right, as RGB TIFF (LZW) and as 8-bit paletted TIFF, BMP and PNG whose
# two colours sit at palette entries 5 and 9 (every other entry black), so a
# picture drawn without its palette shows neither colour.
# Run it in this folder; the files are committed, the tests never run it.
from PIL import Image

ORANGE, BLUE = (230, 120, 20), (40, 90, 200)


def rgb():
    image = Image.new("RGB", (40, 20), BLUE)
    image.paste(ORANGE, (0, 0, 20, 20))
    return image


def paletted():
    image = Image.new("P", (40, 20), 9)
    image.paste(5, (0, 0, 20, 20))
    palette = [0] * 768
    palette[15:18] = ORANGE
    palette[27:30] = BLUE
    image.putpalette(palette)
    return image


rgb().save("halves-rgb.tif", compression="tiff_lzw")
paletted().save("halves-palette.tif")
paletted().save("halves-palette.bmp")
paletted().save("halves-palette.png")

# The same halves at one bit a pixel: orange is entry 0, blue entry 1.
two = Image.new("P", (40, 20), 1)
two.paste(0, (0, 0, 20, 20))
two.putpalette(list(ORANGE) + list(BLUE))
two.save("halves-1bit.png", bits=1)
