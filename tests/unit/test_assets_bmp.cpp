// BMP reading and writing, and the choice between a player's picture of the
// empty table and the built-in one.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>

#include "assets/bmp.h"
#include "assets/reference_pictures.h"
#include "assets/table_art.h"

namespace velmora {
namespace {

using Bytes = std::vector<uint8_t>;

// Noise that is the same on each run for a given seed. The low bits of such a generator repeat
// after a few steps, so they are shifted out, and the mask leaves the top byte zero as in a 24-bit
// colour.
Image patterned(int w, int h, uint32_t seed = 1) {
    Image img(w, h);
    uint32_t s = seed;
    for (uint32_t& p : img.pixels) {
        s = s * 1664525u + 1013904223u;
        p = (s >> 8) & 0xFFFFFF;
    }
    return img;
}

// Reads a little-endian field. The last byte is widened before its shift, because a value of 128
// or more moved up by 24 does not fit a signed int.
uint32_t get32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
// Writes the low byte first, as BMP headers store numbers. There is no bounds check: the four
// bytes from at must already exist.
void set32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void set16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

bool decode(const Bytes& b, Image& out, std::string& error) { return decodeBmp24(b.data(), b.size(), out, error); }

// --- writing and reading back ---

TEST(Bmp, RoundTripsEveryRowPadding) {
    // Rows are padded to a multiple of four bytes, and these widths meet each case: 1 pixel needs
    // 1 byte, 2 need 2, 3 need 3 and 4 need none.
    for (int w : {1, 2, 3, 4, 5, 7}) {
        for (int h : {1, 2, 5}) {
            // The seed differs for each size, so no two pictures start with the same pixels.
            const Image img = patterned(w, h, static_cast<uint32_t>(w * 31 + h));
            const Bytes file = encodeBmp24(img);
            // Rounds the row up to a multiple of four: 5 pixels take 15 bytes, (15 + 3) / 4 * 4 =
            // 16.
            const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
            // 54 is the 14-byte file header plus the 40-byte info header. The file must also state
            // its own length, in the field at offset 2.
            EXPECT_EQ(file.size(), 54 + stride * h) << w << "x" << h;
            EXPECT_EQ(get32(file, 2), file.size());
            Image back;
            std::string error;
            ASSERT_TRUE(decode(file, back, error)) << w << "x" << h << ": " << error;
            EXPECT_EQ(back.width, w);
            EXPECT_EQ(back.height, h);
            EXPECT_TRUE(back.pixels == img.pixels) << w << "x" << h;
        }
    }
}

TEST(Bmp, WritesBottomRowFirstInBlueGreenRedOrder) {
    Image img(1, 2);
    img.set(0, 0, rgb(1, 2, 3));  // top
    img.set(0, 1, rgb(4, 5, 6));  // bottom
    const Bytes file = encodeBmp24(img);
    EXPECT_EQ(get32(file, 22), 2u);  // positive height: bottom-up
    // The first pixel byte is the blue of the bottom pixel, 6, followed by its green and red.
    EXPECT_EQ(file[54], 6);
    EXPECT_EQ(file[55], 5);
    EXPECT_EQ(file[56], 4);
    EXPECT_EQ(file[58], 3);  // next row after 3 bytes of pixel and 1 of padding
}

// A bottom-up file turned into a top-down one: rows reversed, height negated.
Bytes topDown(const Image& img) {
    Bytes file = encodeBmp24(img);
    const size_t stride = (static_cast<size_t>(img.width) * 3 + 3) / 4 * 4;
    Bytes flipped(file.begin(), file.begin() + 54);
    // Walks the stored rows from last to first. The last one stored is the picture's top row, so
    // it comes out first. Rows move with their padding, which leaves the file's length as it was.
    for (int r = img.height - 1; r >= 0; --r)
        flipped.insert(flipped.end(), file.begin() + 54 + r * stride, file.begin() + 54 + (r + 1) * stride);
    // A negative height marks a file stored from the top. It is written in two's complement, so a
    // height of 3 becomes 0xFFFFFFFD.
    set32(flipped, 22, static_cast<uint32_t>(-img.height));
    return flipped;
}

// The same pixels behind a 124-byte (version 5) info header and a gap.
Bytes largerHeader(const Image& img) {
    const Bytes file = encodeBmp24(img);
    Bytes out(file.begin(), file.begin() + 54);
    // Grows the headers to 14 + 124 + 6 = 144 bytes. The gap keeps the 0xEE filler, so a reader
    // that takes pixels from right behind the header instead of from the stated offset gets wrong
    // colours.
    out.resize(14 + 124 + 6, 0xEE);  // header tail and a gap before the pixels
    std::fill(out.begin() + 54, out.begin() + 14 + 124, 0);
    // The header length at 14 and the pixel offset at 10 must agree with the new layout, and the
    // file length at 2 can be set only after the pixels have been added.
    set32(out, 14, 124);
    set32(out, 10, 14 + 124 + 6);
    out.insert(out.end(), file.begin() + 54, file.end());
    set32(out, 2, static_cast<uint32_t>(out.size()));
    return out;
}

// Without the padding of the last row, as some writers save it.
Bytes lastRowUnpadded(const Image& img) {
    Bytes file = encodeBmp24(img);
    const size_t stride = (static_cast<size_t>(img.width) * 3 + 3) / 4 * 4;
    // The length field in the header is left alone. A 5 x 3 picture then has 101 bytes while the
    // header still says 102, and the reader has to accept that.
    file.resize(file.size() - (stride - static_cast<size_t>(img.width) * 3));
    return file;
}

TEST(Bmp, ReadsTheVariantsWritersProduce) {
    // Five pixels make a 15-byte row with one byte of padding, so the padding matters in all three
    // variants.
    const Image img = patterned(5, 3, 7);
    const struct {
        const char* name;
        Bytes file;
    } cases[] = {
        {"top-down rows", topDown(img)},
        {"version 5 info header and a gap", largerHeader(img)},
        {"last row without padding", lastRowUnpadded(img)},
    };
    for (const auto& c : cases) {
        Image back;
        std::string error;
        ASSERT_TRUE(decode(c.file, back, error)) << c.name << ": " << error;
        EXPECT_EQ(back.width, 5) << c.name;
        EXPECT_EQ(back.height, 3) << c.name;
        EXPECT_TRUE(back.pixels == img.pixels) << c.name;
    }
}

// --- 32-bit files ---

struct Bmp32Layout {
    uint32_t infoSize = 40;     // 40, 108 (version 4) or 124 (version 5)
    bool bitfields = false;     // BI_BITFIELDS with the masks, else BI_RGB
    bool topDown = false;
    size_t gap = 0;             // bytes between the headers and the pixels
    // In the order red, green, blue. These defaults match pixels stored as blue, green, red, so
    // bit fields that use them describe the same bytes as BI_RGB.
    uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
};

// A 32-bit file laid out as the format describes: B, G, R and a fourth byte
// (here a varying alpha) per pixel, no row padding, the masks of a 40-byte
// header right after it and those of a larger one inside it.
Bytes encode32(const Image& img, const Bmp32Layout& l) {
    // Only a 40-byte header has its masks behind it, and they take 12 bytes. The larger headers
    // already have room for them, so the pixels do not move.
    const size_t masksAfter = l.bitfields && l.infoSize == 40 ? 12 : 0;
    const size_t offset = 14 + l.infoSize + masksAfter + l.gap;
    // The headers are zeroed again on the next line, so the 0x5A filler stays in the gap alone,
    // where reading it as pixels would show.
    Bytes b(offset, 0x5A);
    std::fill(b.begin(), b.begin() + 14 + l.infoSize + masksAfter, 0);
    b[0] = 'B';
    b[1] = 'M';
    set32(b, 10, static_cast<uint32_t>(offset));
    set32(b, 14, l.infoSize);
    set32(b, 18, static_cast<uint32_t>(img.width));
    set32(b, 22, static_cast<uint32_t>(l.topDown ? -img.height : img.height));
    set16(b, 26, 1);
    set16(b, 28, 32);
    set32(b, 30, l.bitfields ? 3 : 0);
    // Offset 54 serves both layouts: it is the first byte after a 40-byte header, and also where a
    // larger header keeps its red mask.
    if (l.bitfields)
        for (int i = 0; i < 3; ++i) set32(b, 54 + 4 * i, l.masks[i]);
    // Behind a 40-byte header with masks, offset 66 is already the first pixel byte, so this write
    // is for the larger headers only.
    if (l.infoSize >= 108) set32(b, 66, 0xFF000000u);  // the alpha mask of the larger headers
    for (int r = 0; r < img.height; ++r) {
        const int y = l.topDown ? r : img.height - 1 - r;
        for (int x = 0; x < img.width; ++x) {
            const uint32_t c = img.pixelAt(x, y);
            // The fourth byte changes from pixel to pixel. A reader that let it into the colour
            // would fail the comparison, since the source pixels have a zero top byte.
            b.insert(b.end(), {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
                               static_cast<uint8_t>(x * 37 + y * 91 + 1)});
        }
    }
    set32(b, 2, static_cast<uint32_t>(b.size()));
    return b;
}

TEST(Bmp32, ReadsEveryLayoutAndIgnoresTheFourthByte) {
    const Image img = patterned(5, 3, 11);
    const struct {
        const char* name;
        // The braces fill infoSize, bitfields, topDown and gap in that order; what is left out
        // keeps its default.
        Bmp32Layout layout;
    } cases[] = {
        {"BI_RGB, bottom-up", {}},
        {"BI_RGB, top-down", {40, false, true}},
        {"bit fields after a 40-byte header", {40, true, false}},
        {"bit fields, top-down, a gap", {40, true, true, 10}},
        {"bit fields in a version 4 header", {108, true, false}},
        {"bit fields in a version 5 header, as ImageMagick writes", {124, true, true, 0}},
        {"BI_RGB behind a version 5 header and a gap", {124, false, false, 6}},
    };
    for (const auto& c : cases) {
        Image back;
        std::string error;
        ASSERT_TRUE(decode(encode32(img, c.layout), back, error)) << c.name << ": " << error;
        EXPECT_EQ(back.width, 5) << c.name;
        EXPECT_EQ(back.height, 3) << c.name;
        EXPECT_TRUE(back.pixels == img.pixels) << c.name;
    }
}

TEST(Bmp32, RefusesOtherMasksAndMissingOnes) {
    const Image img = patterned(4, 2, 3);
    // Red and blue change places and green keeps its default, so the masks are well formed but
    // name another byte order. Reading such a file as usual would swap the colours without a word.
    Bmp32Layout bgr;
    bgr.bitfields = true;
    bgr.masks[0] = 0x000000FFu;
    bgr.masks[2] = 0x00FF0000u;
    Bmp32Layout wide = bgr;
    wide.masks[0] = 0x3FF00000u;
    wide.masks[1] = 0x000FFC00u;
    wide.masks[2] = 0x000003FFu;
    Bmp32Layout plain;
    plain.bitfields = true;
    // Cutting to 58 bytes leaves the headers and one mask of three. With the masks behind a
    // 40-byte header the pixels can start at 54 + 12 = 66 at the earliest, so an offset of 54
    // points into the masks and is refused for its position.
    const struct {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"red and blue swapped", encode32(img, bgr), "颜色排列"},
        {"10 bits a channel", encode32(img, wide), "颜色排列"},
        {"masks cut off", [&] { Bytes b = encode32(img, plain); b.resize(58); return b; }(), "截断"},
        {"pixels where the masks are",
         [&] {
             Bytes b = encode32(img, plain);
             set32(b, 10, 54);
             return b;
         }(),
         "位置"},
        {"one byte short", [&] { Bytes b = encode32(img, plain); b.pop_back(); return b; }(), "截断"},
    };
    for (const auto& c : cases) {
        // The picture holds something beforehand, so a refused read that cleared or partly filled
        // it would be noticed.
        Image out = patterned(1, 1, 5);
        const Image before = out;
        std::string error;
        EXPECT_FALSE(decode(c.file, out, error)) << c.name;
        // Looks for a piece of the message, so the case passes only when the file is refused for
        // the expected reason and not by some other check.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": \"" << error << "\"";
        EXPECT_TRUE(out.pixels == before.pixels) << c.name;
    }
}

// --- refusals ---

struct Refusal {
    const char* name;
    // Damages a good file in place. As the rest of the file stays valid, the refusal can be put
    // down to that one change.
    std::function<void(Bytes&)> spoil;
    const char* reason;  // a piece of the player's message
};

TEST(Bmp, RefusesWhatItCannotRead) {
    const Image img = patterned(4, 3);  // 12-byte rows: no padding
    // Offsets used: 10 pixel start, 14 info header length, 18 width, 22 height, 28 bits per pixel,
    // 30 compression. Height 0x80000000 has no positive counterpart in 32 bits, so it cannot
    // simply be negated. Sides of 16384 pass the size limit but would need about 805 million bytes
    // of pixels, so that file is refused as cut short. RLE8 is refused for its depth, before its
    // compression matters.
    const Refusal cases[] = {
        {"empty file", [](Bytes& b) { b.clear(); }, "太短"},
        {"one byte", [](Bytes& b) { b.resize(1); }, "太短"},
        {"wrong magic", [](Bytes& b) { b[1] = 'A'; }, "不是 BMP"},
        {"text file", [](Bytes& b) { b.assign({'h', 'e', 'l', 'l', 'o'}); }, "不是 BMP"},
        {"file header cut", [](Bytes& b) { b.resize(10); }, "截断"},
        {"info header cut", [](Bytes& b) { b.resize(30); }, "截断"},
        {"info header longer than the file", [](Bytes& b) { set32(b, 14, 0xFFFFFFF0u); }, "截断"},
        {"OS/2 core header", [](Bytes& b) { set32(b, 14, 12); }, "OS/2"},
        {"info header too short", [](Bytes& b) { set32(b, 14, 20); }, "损坏"},
        {"pixels cut by one byte", [](Bytes& b) { b.pop_back(); }, "像素数据被截断"},
        {"pixels cut to the header", [](Bytes& b) { b.resize(54); }, "像素数据被截断"},
        {"16 bits per pixel", [](Bytes& b) { set16(b, 28, 16); }, "16 位"},
        {"8 bits per pixel", [](Bytes& b) { set16(b, 28, 8); }, "8 位"},
        {"1 bit per pixel", [](Bytes& b) { set16(b, 28, 1); }, "1 位"},
        {"RLE8", [](Bytes& b) { set16(b, 28, 8); set32(b, 30, 1); }, "8 位"},
        {"RLE compression at 24 bits", [](Bytes& b) { set32(b, 30, 1); }, "压缩"},
        {"bit fields", [](Bytes& b) { set32(b, 30, 3); }, "压缩"},
        {"zero width", [](Bytes& b) { set32(b, 18, 0); }, "尺寸无效"},
        {"negative width", [](Bytes& b) { set32(b, 18, static_cast<uint32_t>(-4)); }, "尺寸无效"},
        {"zero height", [](Bytes& b) { set32(b, 22, 0); }, "尺寸无效"},
        {"most negative height", [](Bytes& b) { set32(b, 22, 0x80000000u); }, "过大"},
        {"huge width", [](Bytes& b) { set32(b, 18, 100000); }, "过大"},
        {"huge height", [](Bytes& b) { set32(b, 22, 0x7FFFFFFFu); }, "过大"},
        {"large sides, tiny file", [](Bytes& b) { set32(b, 18, 16384); set32(b, 22, 16384); }, "截断"},
        {"pixels inside the header", [](Bytes& b) { set32(b, 10, 20); }, "位置"},
        {"pixels beyond the file", [](Bytes& b) { set32(b, 10, 0xFFFFFF00u); }, "位置"},
    };
    for (const Refusal& c : cases) {
        Bytes file = encodeBmp24(img);
        c.spoil(file);
        // 2 x 2 where the file says 4 x 3, so a size taken over before the refusal would show in
        // the width.
        Image out = patterned(2, 2, 99);
        const Image before = out;
        std::string error;
        EXPECT_FALSE(decode(file, out, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": \"" << error << "\"";
        EXPECT_EQ(out.width, before.width) << c.name << ": the picture was touched";
        EXPECT_TRUE(out.pixels == before.pixels) << c.name << ": the picture was touched";
    }
}

TEST(Bmp, RefusesANullBuffer) {
    Image out;
    std::string error;
    // The stated length is more than the 54 header bytes, so a check of the length alone would not
    // stop the read; the pointer itself has to be looked at.
    EXPECT_FALSE(decodeBmp24(nullptr, 100, out, error));
    EXPECT_FALSE(error.empty());
}

TEST(Bmp, EveryTruncationIsRefused) {
    const Image img = patterned(3, 4);  // rows padded by 3 bytes
    const Bytes file = encodeBmp24(img);
    // Rows are 9 bytes padded to 12, so the file has 54 + 48 = 102 bytes and is complete from 99
    // on. The loop therefore stops at 98.
    const size_t unpaddedEnd = file.size() - 3;  // the last row's padding is optional
    for (size_t n = 0; n < unpaddedEnd; ++n) {
        Image out;
        std::string error;
        EXPECT_FALSE(decodeBmp24(file.data(), n, out, error)) << "accepted " << n << " of " << file.size() << " bytes";
        EXPECT_FALSE(error.empty());
    }
}

TEST(Bmp, SurvivesCorruptedHeaders) {
    // Scrambled header bytes: every outcome is either a refusal with a
    // message or a picture whose size the header states. Run under the
    // sanitizers, this also shows no read leaves the buffer.
    const Bytes original = encodeBmp24(patterned(6, 5));
    // A fixed seed makes each run try the same files, so a failing round can be repeated.
    uint32_t s = 12345;
    // Steps the generator and returns 15 of its upper bits, a number from 0 to 32767.
    auto next = [&s] { return s = s * 1103515245u + 12345u, (s >> 16) & 0x7FFF; };
    for (int round = 0; round < 20000; ++round) {
        Bytes file = original;
        const int flips = 1 + static_cast<int>(next() % 4);
        // Changes one to four bytes, all within the 54 header bytes; the pixels stay as they are.
        // A byte may be hit twice or get its old value back, so some files remain valid.
        for (int i = 0; i < flips; ++i) file[next() % 54] = static_cast<uint8_t>(next());
        // About one file in four is also cut. The + 1 lets the new length be anything from 0 to
        // the full size, so the resize never makes the file longer.
        if (next() % 4 == 0) file.resize(next() % (file.size() + 1));
        Image out;
        std::string error;
        if (decode(file, out, error)) {
            ASSERT_GT(out.width, 0);
            ASSERT_GT(out.height, 0);
            // The width is widened before the multiplication, so the product is not worked out in
            // int, where large sides could overflow.
            ASSERT_EQ(out.pixels.size(), static_cast<size_t>(out.width) * out.height);
        } else {
            ASSERT_FALSE(error.empty());
        }
    }
}

// --- the picture the locator compares with ---

TEST(ReferencePictures, FileNamesFollowTheKind) {
    EXPECT_STREQ(referencePictureFileName(SnookerOriginal), "table1.bmp");
    EXPECT_STREQ(referencePictureFileName(SnookerEnlarged), "table2.bmp");
    EXPECT_STREQ(referencePictureFileName(PoolOriginal), "table3.bmp");
    EXPECT_STREQ(referencePictureFileName(PoolEnlarged), "table4.bmp");
    // No kind, and a number outside the kinds, give an empty string and not a null pointer;
    // EXPECT_STREQ treats the two as different.
    EXPECT_STREQ(referencePictureFileName(KindNone), "");
    EXPECT_STREQ(referencePictureFileName(static_cast<TableKind>(9)), "");
}

TEST(ReferencePictures, WithoutAFileTheBuiltInPictureIsUsedSilently) {
    for (int k = 1; k <= 4; ++k) {
        // The text is there to be cleared: a caller that reuses its string must not show an old
        // message after a silent choice.
        std::string message = "left over";
        const Image chosen = chooseReferencePicture(static_cast<TableKind>(k), nullptr, message);
        EXPECT_TRUE(message.empty());
        EXPECT_TRUE(chosen.pixels == renderEmptyTable(static_cast<TableKind>(k)).pixels) << "kind " << k;
    }
}

TEST(ReferencePictures, AFileOfTheRightSizeIsUsed) {
    Image own = renderEmptyTable(PoolOriginal);
    for (int x = 100; x < 200; ++x) own.set(x, 200, 0x123456);  // a difference only the file has
    const Bytes file = encodeBmp24(own);
    std::string message = "left over";
    // The file is handed over as raw bytes, so this goes through decoding and the size check as
    // well as the choice.
    const Image chosen = chooseReferencePicture(PoolOriginal, &file, message);
    EXPECT_TRUE(message.empty()) << message;
    EXPECT_EQ(chosen.width, 800);
    EXPECT_EQ(chosen.height, 464);
    EXPECT_TRUE(chosen.pixels == own.pixels);
}

TEST(ReferencePictures, AnUnusableFileFallsBackAndSaysWhy) {
    // Its size is right for the kind, so the depth alone is the reason for the refusal.
    Bytes sixteenBit = encodeBmp24(renderEmptyTable(SnookerEnlarged));
    set16(sixteenBit, 28, 16);
    const struct {
        const char* name;
        TableKind kind;
        Bytes file;
        // Pieces that must each appear in the message: the file's name, the reason, and the note
        // that the built-in picture is used. The first case is just two rows short, 462 against
        // 464, so the size has to match exactly.
        std::vector<const char*> mentions;
    } cases[] = {
        {"picture of another layout's size", PoolOriginal, encodeBmp24(renderEmptyTable(SnookerOriginal)),
         {"table3.bmp", "800×462", "800×464", "内置"}},
        {"one pixel too narrow", PoolEnlarged, encodeBmp24(patterned(1023, 588)), {"table4.bmp", "1023×588", "内置"}},
        {"16-bit picture", SnookerEnlarged, sixteenBit, {"table2.bmp", "16 位", "内置"}},
        {"not a picture", SnookerOriginal, Bytes{'P', 'K', 3, 4, 0, 0}, {"table1.bmp", "不是 BMP", "内置"}},
        {"empty file", SnookerOriginal, Bytes{}, {"table1.bmp", "内置"}},
    };
    for (const auto& c : cases) {
        std::string message;
        // The address is never null here, so the case with no bytes is a file that exists and is
        // empty. That gives a message, unlike the null pointer of a missing file.
        const Image chosen = chooseReferencePicture(c.kind, &c.file, message);
        EXPECT_TRUE(chosen.pixels == renderEmptyTable(c.kind).pixels) << c.name;
        for (const char* piece : c.mentions)
            EXPECT_NE(message.find(piece), std::string::npos) << c.name << ": \"" << message << "\" lacks " << piece;
    }
}

TEST(ReferencePictures, NoKindGivesNoPicture) {
    // A readable file is passed on purpose: without a kind there is no size to compare it with, so
    // it is left aside and an empty picture comes back with no message.
    const Bytes file = encodeBmp24(patterned(4, 4));
    std::string message = "left over";
    EXPECT_EQ(chooseReferencePicture(KindNone, &file, message).width, 0);
    EXPECT_TRUE(message.empty());
}

}  // namespace
}  // namespace velmora
