// Writes the program's icon and cursor files from their painters:
//
//   gen_assets ASSETS_DIR                 velmora.ico and hand.cur into ASSETS_DIR
//   gen_assets ASSETS_DIR --previews DIR  also BMP previews of every built-in picture
//   gen_assets --time                     render times of the built-in pictures
//
// The unit tests check that the committed files equal what the painters make
// now, so run this after changing a painter and commit the result.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "assets/bmp.h"
#include "assets/cursor.h"
#include "assets/icon.h"
#include "assets/skin.h"
#include "assets/table_art.h"

using namespace velmora;

namespace {

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "gen_assets: cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

Image upscale(const Image& src, int factor) {
    Image out(src.width * factor, src.height * factor);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.row(y)[x] = src.row(y / factor)[x / factor];
    return out;
}

// The icon sizes side by side, on a light and on a dark background.
Image iconSheet() {
    Image sheet(4 + 52 * 3, 108, 0xF0F0F0);
    for (int y = 54; y < sheet.height; ++y)
        for (int x = 0; x < sheet.width; ++x) sheet.row(y)[x] = 0x302820;
    int left = 4;
    for (int size : IconSizes) {
        const RgbaImage icon = renderIcon(size);
        for (int band = 0; band < 2; ++band) {
            for (int y = 0; y < size; ++y) {
                for (int x = 0; x < size; ++x) {
                    const uint32_t p = icon.pixels[static_cast<size_t>(y) * size + x];
                    const uint32_t a = p >> 24;
                    uint32_t& d = sheet.row(2 + band * 54 + y)[left + x];
                    uint32_t mixed = 0;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const uint32_t c = ((p >> shift) & 0xFF) * a + ((d >> shift) & 0xFF) * (255 - a);
                        mixed |= ((c + 127) / 255) << shift;
                    }
                    d = mixed;
                }
            }
        }
        left += 52;
    }
    return upscale(sheet, 4);
}

Image cursorSheet() {
    const MonoCursor c = renderHandCursor();
    Image img(c.width, c.height, 0xA0A0A0);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const uint8_t cell = c.cells[static_cast<size_t>(y) * c.width + x];
            if (cell == MonoCursor::Black) img.row(y)[x] = 0;
            if (cell == MonoCursor::White) img.row(y)[x] = 0xFFFFFF;
        }
    img.row(c.hotspotY)[c.hotspotX] = 0x0000FF;  // the hotspot in red
    return upscale(img, 8);
}

template <class F>
double medianMs(F render, int runs) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        render();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void printTimes() {
    const int runs = 21;
    std::printf("render time, median of %d runs\n", runs);
    for (int k = 1; k <= 4; ++k) {
        const double ms = medianMs([k] { return renderEmptyTable(static_cast<TableKind>(k)); }, runs);
        const Image img = renderEmptyTable(static_cast<TableKind>(k));
        std::printf("  table %d  %4d x %3d  %7.2f ms\n", k, img.width, img.height, ms);
    }
    std::printf("  skin     %4d x %3d  %7.2f ms\n", SkinWidth, SkinHeight, medianMs([] { return renderSkin(); }, runs));
    for (int size : IconSizes)
        std::printf("  icon     %4d x %3d  %7.2f ms\n", size, size, medianMs([size] { return renderIcon(size); }, runs));
}

}  // namespace

int main(int argc, char** argv) {
    std::string assetsDir, previewDir;
    bool time = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--previews") == 0 && i + 1 < argc) {
            previewDir = argv[++i];
        } else if (std::strcmp(argv[i], "--time") == 0) {
            time = true;
        } else if (argv[i][0] != '-' && assetsDir.empty()) {
            assetsDir = argv[i];
        } else {
            std::fprintf(stderr, "usage: gen_assets [ASSETS_DIR] [--previews DIR] [--time]\n");
            return 2;
        }
    }
    if (assetsDir.empty() && previewDir.empty() && !time) {
        std::fprintf(stderr, "usage: gen_assets [ASSETS_DIR] [--previews DIR] [--time]\n");
        return 2;
    }

    bool ok = true;
    if (!assetsDir.empty()) {
        std::vector<RgbaImage> icons;
        for (int size : IconSizes) icons.push_back(renderIcon(size));
        ok = writeFile(assetsDir + "/velmora.ico", encodeIco(icons)) && ok;
        ok = writeFile(assetsDir + "/hand.cur", encodeCur(renderHandCursor())) && ok;
    }
    if (!previewDir.empty()) {
        for (int k = 1; k <= 4; ++k)
            ok = writeFile(previewDir + "/table" + std::to_string(k) + ".bmp",
                           encodeBmp24(renderEmptyTable(static_cast<TableKind>(k)))) && ok;
        ok = writeFile(previewDir + "/skin.bmp", encodeBmp24(renderSkin())) && ok;
        ok = writeFile(previewDir + "/skin-x2.bmp", encodeBmp24(upscale(renderSkin(), 2))) && ok;
        ok = writeFile(previewDir + "/icons.bmp", encodeBmp24(iconSheet())) && ok;
        ok = writeFile(previewDir + "/cursor.bmp", encodeBmp24(cursorSheet())) && ok;
    }
    if (time) printTimes();
    return ok ? 0 : 1;
}
