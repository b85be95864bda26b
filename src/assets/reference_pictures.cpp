// Built-in or player-supplied picture of the empty table.
#include "assets/reference_pictures.h"

#include <string>

#include "assets/bmp.h"
#include "assets/png.h"
#include "assets/table_art.h"
#include "model/kinds.h"

namespace velmora {

namespace {

std::string sizeText(int width, int height) { return std::to_string(width) + "×" + std::to_string(height); }

constexpr const char* BuiltInUsed = "已改用内置的球台图片。";

bool endsWith(const std::string& s, const char* tail) {
    const size_t n = std::char_traits<char>::length(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Why a file cannot be used at any scale (empty when it can), and the picture when it can.
Image readOrSayWhy(TableKind kind, const std::string& fileName, const std::vector<uint8_t>& fileBytes,
                   std::string& reason) {
    reason.clear();
    Image fromFile;
    if (!decodePictureFile(fileName, fileBytes, fromFile, reason)) return Image();
    if (suppliedPictureFits(kind, fromFile, NativeScale)) return fromFile;
    std::string scales, sizes;
    for (int percent : CommonScales) {
        if (suppliedPictureFits(kind, fromFile, percent)) return fromFile;
        const KindFacts at = kindFactsAt(kind, percent).facts;
        scales += (scales.empty() ? "" : "、") + std::to_string(percent) + "%";
        sizes += (sizes.empty() ? "" : "、") + sizeText(at.width, at.height);
    }
    const KindFacts& own = kindFacts(kind);
    reason = "图片尺寸是 " + sizeText(fromFile.width, fromFile.height) + "，这种球台需要 " +
             sizeText(own.width, own.height) + "（显示缩放为 " + scales + " 时分别是 " + sizes + "）";
    return Image();
}

}  // namespace

const char* referencePictureFileName(TableKind kind) { return kindFacts(kind).pictureFile; }

bool suppliedPictureFits(TableKind kind, const Image& supplied, int percent) {
    if (!isTableKind(kind) || supplied.width == 0) return false;
    const KindFacts facts = kindFactsAt(kind, percent).facts;
    return supplied.width == facts.width && supplied.height == facts.height;
}

std::string referencePngFileName(TableKind kind) {
    std::string name = kindFacts(kind).pictureFile;
    if (endsWith(name, ".bmp")) name.replace(name.size() - 4, 4, ".png");
    return name;
}

bool decodePictureFile(const std::string& fileName, const std::vector<uint8_t>& fileBytes, Image& out,
                       std::string& reason) {
    const uint8_t* data = fileBytes.empty() ? nullptr : fileBytes.data();
    const bool bmp = fileBytes.size() >= 2 && fileBytes[0] == 'B' && fileBytes[1] == 'M';
    const bool png = looksLikePng(data, fileBytes.size()) || (endsWith(fileName, ".png") && !bmp);
    return png ? decodePng(data, fileBytes.size(), out, reason) : decodeBmp(data, fileBytes.size(), out, reason);
}

Image readSuppliedPicture(TableKind kind, const std::string& fileName, const std::vector<uint8_t>& fileBytes,
                          std::string& message) {
    message.clear();
    if (!isTableKind(kind)) return Image();
    std::string reason;
    Image taken = readOrSayWhy(kind, fileName, fileBytes, reason);
    if (reason.empty()) return taken;
    message = fileName + "：" + reason + "。" + BuiltInUsed;
    return Image();
}

Image readSuppliedPicture(TableKind kind, const std::vector<uint8_t>& fileBytes, std::string& message) {
    return readSuppliedPicture(kind, kindFacts(kind).pictureFile, fileBytes, message);
}

SuppliedPicture chooseSuppliedPicture(TableKind kind, const std::vector<uint8_t>* bmpBytes,
                                      const std::vector<uint8_t>* pngBytes) {
    SuppliedPicture chosen;
    if (!isTableKind(kind) || (bmpBytes == nullptr && pngBytes == nullptr)) return chosen;
    const std::string bmpName = kindFacts(kind).pictureFile;
    const std::string pngName = referencePngFileName(kind);
    if (bmpBytes == nullptr || pngBytes == nullptr) {
        chosen.file = bmpBytes != nullptr ? bmpName : pngName;
        chosen.picture = readSuppliedPicture(kind, chosen.file, bmpBytes != nullptr ? *bmpBytes : *pngBytes,
                                             chosen.message);
        if (chosen.picture.width == 0) chosen.file.clear();
        return chosen;
    }

    // Both files: the BMP, which older versions took alone, keeps its place
    // when it can be used; the player is told which one serves.
    std::string bmpWhy, pngWhy;
    Image fromBmp = readOrSayWhy(kind, bmpName, *bmpBytes, bmpWhy);
    Image fromPng = readOrSayWhy(kind, pngName, *pngBytes, pngWhy);
    if (bmpWhy.empty()) {
        chosen.picture = std::move(fromBmp);
        chosen.file = bmpName;
        chosen.message = pngWhy.empty() ? bmpName + " 和 " + pngName + " 都在程序旁边，使用 " + bmpName + "。"
                                        : pngName + "：" + pngWhy + "。使用 " + bmpName + "。";
    } else if (pngWhy.empty()) {
        chosen.picture = std::move(fromPng);
        chosen.file = pngName;
        chosen.message = bmpName + "：" + bmpWhy + "。改用 " + pngName + "。";
    } else {
        chosen.message = bmpName + "：" + bmpWhy + "。\n" + pngName + "：" + pngWhy + "。" + BuiltInUsed;
    }
    return chosen;
}

Image chooseReferencePicture(TableKind kind, const std::vector<uint8_t>* fileBytes, std::string& message) {
    message.clear();
    if (!isTableKind(kind)) return Image();
    if (fileBytes != nullptr) {
        Image supplied = readSuppliedPicture(kind, *fileBytes, message);
        if (suppliedPictureFits(kind, supplied, NativeScale)) return supplied;
    }
    return renderEmptyTable(kind);
}

}  // namespace velmora
