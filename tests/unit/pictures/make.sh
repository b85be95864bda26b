#!/usr/bin/env bash
# Writes the small PNG files the unit tests read (ImageMagick and Python PIL).
# Every file shows the same 5 x 3 pattern, at the pixel (x, y):
#   colour  red 40x+10, green 80y+5, blue 20(x+y)+1
#   grey    30x+50y+3
# with alpha 50x+20y where the file has an alpha channel.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
/usr/bin/python3 - <<'PY'
from PIL import Image
W, H = 5, 3
rgb = Image.new("RGB", (W, H))
rgba = Image.new("RGBA", (W, H))
grey = Image.new("L", (W, H))
for y in range(H):
    for x in range(W):
        c = (40 * x + 10, 80 * y + 5, 20 * (x + y) + 1)
        rgb.putpixel((x, y), c)
        rgba.putpixel((x, y), c + (50 * x + 20 * y,))
        grey.putpixel((x, y), 30 * x + 50 * y + 3)
rgb.save("rgb.png")
rgba.save("rgba.png")
grey.save("grey.png")
rgb.quantize(colors=15, method=Image.Quantize.MAXCOVERAGE).save("palette.png")  # 15 colours: all kept
rgb.save("source.ppm")
grey.save("grey.pgm")
PY
convert source.ppm -interlace PNG -define png:color-type=2 interlaced.png
convert source.ppm -depth 16 -define png:bit-depth=16 -define png:color-type=2 rgb16.png
convert grey.pgm -depth 16 -define png:bit-depth=16 -define png:color-type=0 grey16.png
rm source.ppm grey.pgm
