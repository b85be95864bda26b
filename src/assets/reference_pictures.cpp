// Built-in or player-supplied picture of the empty table.
#include "assets/reference_pictures.h"

#include "assets/bmp.h"
#include "assets/table_art.h"

namespace velmora {

namespace {

const char* const FileNames[5] = {"", "table1.bmp", "table2.bmp", "table3.bmp", "table4.bmp"};

bool knownKind(TableKind kind) { return kind >= SnookerOriginal && kind <= PoolEnlarged; }

}  // namespace

const char* referencePictureFileName(TableKind kind) { return knownKind(kind) ? FileNames[kind] : ""; }

Image chooseReferencePicture(TableKind kind, const std::vector<uint8_t>* fileBytes, std::string& message) {
    message.clear();
    if (!knownKind(kind)) return Image();
    Image builtIn = renderEmptyTable(kind);
    if (fileBytes == nullptr) return builtIn;

    std::string reason;
    Image fromFile;
    if (decodeBmp24(fileBytes->data(), fileBytes->size(), fromFile, reason)) {
        if (fromFile.width == builtIn.width && fromFile.height == builtIn.height) return fromFile;
        reason = "图片尺寸是 " + std::to_string(fromFile.width) + "×" + std::to_string(fromFile.height) +
                 "，这种球台需要 " + std::to_string(builtIn.width) + "×" + std::to_string(builtIn.height);
    }
    message = std::string(FileNames[kind]) + "：" + reason + "。已改用内置的球台图片。";
    return builtIn;
}

}  // namespace velmora
