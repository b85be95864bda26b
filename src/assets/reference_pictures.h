// Which picture of the empty table the ball locator compares captures with.
//
// A player may put a picture of his own beside the program (table1.bmp to
// table4.bmp, or table1.png to table4.png: 24- or 32-bit BMP, or PNG; for
// example a screenshot of a game version that draws the table a
// little differently). It is taken when it has the layout's size at the game's
// own size or at one of the common display scales (a screenshot of the game
// stretched to 125 % is 1000 x 580 for the 8/9-ball table), and it serves at
// the scale its size names. Otherwise the built-in picture is used and the
// player is told why.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "model/state.h"
#include "platform/image.h"

namespace velmora {

// "table1.bmp" .. "table4.bmp" for kinds 1 to 4; an empty string for any other value.
const char* referencePictureFileName(TableKind kind);

// "table1.png" .. "table4.png" for kinds 1 to 4; an empty string for any other value.
std::string referencePngFileName(TableKind kind);

// Decodes a picture file by what its bytes are (PNG or BMP, whatever the
// name says); a file that is neither is refused with the message of the
// format its name ends in. `reason` is set on refusal only.
bool decodePictureFile(const std::string& fileName, const std::vector<uint8_t>& fileBytes, Image& out,
                       std::string& reason);

// A player's picture of a kind, read from the file `fileName`: the decoded
// picture when it is a PNG or a 24- or 32-bit BMP of the kind's size at 100 % or at one of the common scales, `message` empty.
// Anything else: an empty picture, and `message` names the file, says what is
// wrong with it, which sizes would do and that the built-in picture is used
// (Chinese, UTF-8). KindNone gives an empty picture and an empty message.
Image readSuppliedPicture(TableKind kind, const std::string& fileName, const std::vector<uint8_t>& fileBytes,
                          std::string& message);
// The same for the kind's BMP file name (tableK.bmp).
Image readSuppliedPicture(TableKind kind, const std::vector<uint8_t>& fileBytes, std::string& message);

// A player's picture of a kind from the files found beside the program
// (nullptr: that file is absent). tableK.bmp is taken when it can be used,
// else tableK.png. `file` names the file taken (empty when none), `picture`
// is empty when none is taken, and `message` says, in Chinese, what the
// player must know: why a file was refused and what is used instead, and
// which of two files present is used. Empty when there is nothing to say.
struct SuppliedPicture {
    Image picture;
    std::string file;
    std::string message;
};
SuppliedPicture chooseSuppliedPicture(TableKind kind, const std::vector<uint8_t>* bmpBytes,
                                      const std::vector<uint8_t>* pngBytes);

// Whether a player's picture serves the kind at a display scale (percent).
bool suppliedPictureFits(TableKind kind, const Image& supplied, int percent);

// The picture for a kind at the game's own size. No file (nullptr): the
// built-in picture, `message` empty. Otherwise the file as readSuppliedPicture
// takes it; the built-in picture when it does not serve at 100 %.
Image chooseReferencePicture(TableKind kind, const std::vector<uint8_t>* fileBytes, std::string& message);

}  // namespace velmora
