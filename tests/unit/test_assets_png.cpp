// PNG reading, and the choice between a player's PNG and BMP pictures of the
// empty table at start-up.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>

#include "app/app.h"
#include "assets/bmp.h"
#include "assets/png.h"
#include "assets/reference_pictures.h"
#include "assets/table_art.h"
#include "fake/fake_desktop.h"
#include "rules/aim/learning.h"

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes fixture(const std::string& name) {
    std::ifstream in(std::string(VELMORA_TEST_PICTURES_DIR) + "/" + name, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pattern every fixture shows (tests/unit/pictures/make.sh).
uint32_t colourAt(int x, int y) {
    return rgb(static_cast<uint8_t>(40 * x + 10), static_cast<uint8_t>(80 * y + 5), static_cast<uint8_t>(20 * (x + y) + 1));
}
uint32_t greyAt(int x, int y) {
    const auto g = static_cast<uint8_t>(30 * x + 50 * y + 3);
    return rgb(g, g, g);
}

// A PNG of the picture, written by stb's encoder (RGB, 8 bits).
Bytes pngOf(const Image& img) {
    std::vector<uint8_t> samples;
    samples.reserve(img.pixels.size() * 3);
    for (uint32_t p : img.pixels) samples.insert(samples.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16)});
    Bytes out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* bytes = static_cast<Bytes*>(context);
            bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, img.width, img.height, 3, samples.data(), img.width * 3);
    return out;
}

void setBe32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

TEST(Png, ReadsEveryColourTypeAndDepthAsEightBitRgb) {
    const struct {
        const char* file;
        bool grey;
    } cases[] = {
        {"rgb.png", false},      {"rgba.png", false},    {"palette.png", false}, {"interlaced.png", false},
        {"rgb16.png", false},    {"grey.png", true},     {"grey16.png", true},
    };
    for (const auto& c : cases) {
        const Bytes file = fixture(c.file);
        ASSERT_FALSE(file.empty()) << c.file;
        Image img;
        std::string error;
        ASSERT_TRUE(decodePng(file.data(), file.size(), img, error)) << c.file << ": " << error;
        ASSERT_EQ(img.width, 5) << c.file;
        ASSERT_EQ(img.height, 3) << c.file;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(static_cast<uint32_t>(img.pixelAt(x, y)), c.grey ? greyAt(x, y) : colourAt(x, y))
                    << c.file << " at " << x << "," << y;
    }
}

TEST(Png, RefusesWhatItCannotReadAndLeavesThePictureAlone) {
    const Bytes good = fixture("rgb.png");
    ASSERT_GT(good.size(), 33u);
    auto with = [&](auto spoil) {
        Bytes b = good;
        spoil(b);
        return b;
    };
    const struct {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"empty", Bytes{}, "空"},
        {"a BMP", encodeBmp24(Image(2, 2)), "不是 PNG"},
        {"signature only", Bytes(good.begin(), good.begin() + 8), "文件头"},
        {"no IHDR first", with([](Bytes& b) { b[12] = 'X'; }), "文件头"},
        {"zero width", with([](Bytes& b) { setBe32(b, 16, 0); }), "尺寸无效"},
        {"huge picture in a small file", with([](Bytes& b) { setBe32(b, 16, 30000); setBe32(b, 20, 30000); }), "过大"},
        {"one side above the limit", with([](Bytes& b) { setBe32(b, 20, PngMaxSide + 1); }), "过大"},
        {"the largest sides, no pixels for them", with([](Bytes& b) { setBe32(b, 16, PngMaxSide); setBe32(b, 20, PngMaxSide); }), "无法解码"},
        {"a chunk longer than the file", with([](Bytes& b) { setBe32(b, 33, 0x7FFFFFF0u); }), "截断"},
        {"compressed data spoiled", with([](Bytes& b) { for (size_t i = 41; i < b.size() - 12; ++i) b[i] ^= 0xA5; }), "无法解码"},
        {"bit depth 3", with([](Bytes& b) { b[24] = 3; }), "无法解码"},
        {"colour type 5", with([](Bytes& b) { b[25] = 5; }), "无法解码"},
    };
    for (const auto& c : cases) {
        Image out(1, 1, 0x0A0B0C);
        std::string error;
        EXPECT_FALSE(decodePng(c.file.data(), c.file.size(), out, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": \"" << error << "\"";
        EXPECT_EQ(out.width, 1) << c.name;
        EXPECT_EQ(out.pixels[0], 0x0A0B0Cu) << c.name;
    }
}

TEST(Png, EveryTruncationIsRefused) {
    const Bytes file = fixture("interlaced.png");
    // Everything up to the end of the image data; the IEND chunk may go.
    for (size_t n = 0; n + 12 < file.size(); ++n) {
        Image out;
        std::string error;
        EXPECT_FALSE(decodePng(file.data(), n, out, error)) << "accepted " << n << " of " << file.size() << " bytes";
        EXPECT_FALSE(error.empty());
    }
}

// --- the player's files at start-up ---

Image marked(TableKind kind, uint32_t colour) {
    Image own = renderEmptyTable(kind);
    for (int x = 100; x < 200; ++x) own.set(x, 200, colour);
    return own;
}

TEST(SuppliedPictures, PngOrBmpAndWhichOneServes) {
    const Image fromBmp = marked(PoolOriginal, 0x123456);
    const Image fromPng = marked(PoolOriginal, 0x654321);
    const Bytes bmp = encodeBmp24(fromBmp);
    const Bytes png = pngOf(fromPng);
    const Bytes badBmp = encodeBmp24(Image(800, 462));
    const Bytes badPng = Bytes(png.begin(), png.begin() + png.size() / 2);
    const Bytes pngNamedBmp = png;
    const Bytes wrongSizePng = pngOf(Image(800, 462));
    const Bytes gif{'G', 'I', 'F', '8'};
    const std::string sizes = "图片尺寸是 800×462，这种球台需要 800×464";
    const struct {
        const char* name;
        const Bytes* bmp;
        const Bytes* png;
        const Image* taken;  // nullptr: none
        const char* file;
        std::vector<std::string> message;  // pieces, in order; empty: no message
    } cases[] = {
        {"nothing", nullptr, nullptr, nullptr, "", {}},
        {"a PNG alone", nullptr, &png, &fromPng, "table3.png", {}},
        {"a BMP alone", &bmp, nullptr, &fromBmp, "table3.bmp", {}},
        {"a PNG saved under the BMP's name", &pngNamedBmp, nullptr, &fromPng, "table3.bmp", {}},
        {"both usable: the BMP", &bmp, &png, &fromBmp, "table3.bmp",
         {"table3.bmp 和 table3.png 都在程序旁边，使用 table3.bmp。"}},
        {"the BMP refused: the PNG", &badBmp, &png, &fromPng, "table3.png",
         {"table3.bmp：", sizes, "。改用 table3.png。"}},
        {"the PNG refused: the BMP", &bmp, &badPng, &fromBmp, "table3.bmp",
         {"table3.png：文件不完整", "。使用 table3.bmp。"}},
        {"both refused", &badBmp, &badPng, nullptr, "",
         {"table3.bmp：", sizes, "\ntable3.png：文件不完整", "已改用内置的球台图片。"}},
        {"a PNG of the wrong size", nullptr, &wrongSizePng,
         nullptr, "", {"table3.png：", sizes, "1000×580", "已改用内置的球台图片。"}},
        {"a picture in neither format", nullptr, &gif,
         nullptr, "", {"table3.png：不是 PNG 图片", "已改用内置的球台图片。"}},
    };
    for (const auto& c : cases) {
        const SuppliedPicture got = chooseSuppliedPicture(PoolOriginal, c.bmp, c.png);
        if (c.taken != nullptr) EXPECT_TRUE(got.picture.pixels == c.taken->pixels) << c.name;
        else EXPECT_EQ(got.picture.width, 0) << c.name;
        EXPECT_EQ(got.file, c.file) << c.name;
        EXPECT_EQ(got.message.empty(), c.message.empty()) << c.name << ": \"" << got.message << "\"";
        size_t at = 0;
        for (const std::string& piece : c.message) {
            const size_t found = got.message.find(piece, at);
            EXPECT_NE(found, std::string::npos) << c.name << ": \"" << got.message << "\" lacks (in order) " << piece;
            if (found != std::string::npos) at = found + piece.size();
        }
    }
}

TEST(SuppliedPictures, StartUpTakesAPngAndTheStatusLineNamesIt) {
    FakeDesktop desk(1280, 1024);
    FakeMainWindow ui;
    App app(desk, ui);
    const Image own = marked(SnookerOriginal, 0x445566);
    desk.programFiles["table1.png"] = pngOf(own);
    desk.programFiles["table2.bmp"] = encodeBmp24(renderEmptyTable(SnookerEnlarged));
    desk.programFiles["table2.png"] = pngOf(marked(SnookerEnlarged, 0x010203));

    loadReferencePictures(app.context());

    const Pictures& p = app.pictures();
    EXPECT_EQ(p.source[SnookerOriginal], PictureSource::Supplied);
    EXPECT_TRUE(p.reference[SnookerOriginal].pixels == own.pixels);
    EXPECT_TRUE(p.reference[SnookerEnlarged].pixels == renderEmptyTable(SnookerEnlarged).pixels);
    ASSERT_EQ(desk.messages.size(), 1u);
    EXPECT_EQ(desk.messages[0].text, "table2.bmp 和 table2.png 都在程序旁边，使用 table2.bmp。");

    setKindAndScale(app.state(), SnookerOriginal, app.state().scalePercent);
    EXPECT_EQ(learningStatusText(app.context()), "球台图片：玩家提供（table1.png）");
    setKindAndScale(app.state(), SnookerEnlarged, app.state().scalePercent);
    EXPECT_EQ(learningStatusText(app.context()), "球台图片：玩家提供（table2.bmp）");
}

}  // namespace
}  // namespace velmora
