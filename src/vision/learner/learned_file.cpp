// Writing and reading the learned file, and its CRC-32.
#include "vision/learner/learned_file.h"

#include <array>
#include <cstring>
#include <limits>

namespace velmora {

namespace {

// The byte table and three more that take the CRC four bytes at a time
// (table[k][b]: byte b followed by k zero bytes), so a record of megabytes is
// checked in about a millisecond.
std::array<std::array<uint32_t, 256>, 4> makeCrcTables() {
    std::array<std::array<uint32_t, 256>, 4> tables{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        // 0xEDB88320 is the CRC-32 polynomial with its bits reversed, so each of the eight steps
        // takes the lowest bit first and shifts right; crc32Ieee() must shift the same way.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        tables[0][i] = c;
    }
    // A separate loop, because this step looks up tables[0] at scattered indices and so needs it
    // complete. Each further table feeds one more zero byte through the one before it.
    for (uint32_t i = 0; i < 256; ++i)
        for (size_t k = 1; k < 4; ++k) tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xFF];
    return tables;
}

}  // namespace

uint32_t crc32Ieee(const uint8_t* data, size_t size) {
    static const std::array<std::array<uint32_t, 256>, 4> t = makeCrcTables();
    uint32_t c = 0xFFFFFFFFu;
    size_t i = 0;
    for (; i + 4 <= size; i += 4) {
        c ^= static_cast<uint32_t>(data[i]) | (static_cast<uint32_t>(data[i + 1]) << 8) |
             (static_cast<uint32_t>(data[i + 2]) << 16) | (static_cast<uint32_t>(data[i + 3]) << 24);
        // The lowest byte came first in the data and still has three bytes behind it, hence table
        // 3; the highest came last and takes table 0.
        c = t[3][c & 0xFF] ^ t[2][(c >> 8) & 0xFF] ^ t[1][(c >> 16) & 0xFF] ^ t[0][c >> 24];
    }
    // The zero to three bytes left over go one at a time: 10 bytes make two words and two single
    // steps. With size 0 neither loop runs and the result is 0.
    for (; i < size; ++i) c = t[0][(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

namespace learner {

namespace {

constexpr uint8_t Magic[4] = {'V', 'L', 'T', 'L'};
constexpr uint16_t FormatVersion = 2;
constexpr uint16_t FirstFormatVersion = 1;
constexpr size_t HeaderBytes = 20;
constexpr size_t TrailerBytes = 4;

void put16(std::vector<uint8_t>& out, uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

// Each byte is widened before its shift: as a plain int, a byte of 128 or more shifted by 24 would
// reach the sign bit.
uint32_t get32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The header and the trailer: the record's kind and size, its length and
// checksum, and counts that can be. Gives the version read.
bool checkFrame(const uint8_t* data, size_t size, TableKind kind, const CaptureCounts& out, uint16_t& version,
                std::string& error) {
    // Guards the reads below: with at least 24 bytes, the header fields and the trailer lie inside
    // the record.
    if (data == nullptr || size < HeaderBytes + TrailerBytes) {
        error = "learned table: record too short";
        return false;
    }
    if (std::memcmp(data, Magic, 4) != 0) {
        error = "learned table: not a learned-table record";
        return false;
    }
    version = get16(data + 4);
    if (version != FormatVersion && version != FirstFormatVersion) {
        error = "learned table: unknown version";
        return false;
    }
    if (data[6] != kind || kind == KindNone) {
        error = "learned table: saved for another table kind";
        return false;
    }
    // Compared before the length is worked out, so that `pixels` can be taken from the caller's
    // own counts and still describe the record.
    if (get16(data + 8) != out.width() || get16(data + 10) != out.height()) {
        error = "learned table: saved for another picture size";
        return false;
    }
    const size_t pixels = static_cast<size_t>(out.width()) * out.height();
    const size_t perPixel = version == FirstFormatVersion ? 4 : 5;
    // An exact match, which lets loadCounts() index the body without further bounds checks. For
    // 100 by 50 pixels that is 20 + 25000 + 4 = 25024 bytes in version 2 and 20024 in version 1.
    if (size != HeaderBytes + perPixel * pixels + TrailerBytes) {
        error = "learned table: wrong length (truncated?)";
        return false;
    }
    if (crc32Ieee(data, size - TrailerBytes) != get32(data + size - TrailerBytes)) {
        error = "learned table: checksum mismatch";
        return false;
    }
    const uint32_t window = get32(data + 12);
    const uint32_t accepted = get32(data + 16);
    // The window's captures are among those accepted, so `accepted` cannot be the smaller. Its
    // upper bound keeps the cast to int in loadCounts() in range.
    if (data[7] != 0 || window >= static_cast<uint32_t>(WindowCap) || accepted < window ||
        accepted > static_cast<uint32_t>(std::numeric_limits<int>::max())) {
        error = "learned table: inconsistent counts";
        return false;
    }
    return true;
}

}  // namespace

std::vector<uint8_t> saveCounts(TableKind kind, const CaptureCounts& counts) {
    std::vector<uint8_t> out;
    const size_t pixels = static_cast<size_t>(counts.width()) * counts.height();
    out.reserve(HeaderBytes + 5 * pixels + TrailerBytes);
    for (uint8_t b : Magic) out.push_back(b);
    put16(out, FormatVersion);
    out.push_back(static_cast<uint8_t>(kind));
    out.push_back(0);
    put16(out, static_cast<uint16_t>(counts.width()));
    put16(out, static_cast<uint16_t>(counts.height()));
    put32(out, static_cast<uint32_t>(counts.window()));
    put32(out, static_cast<uint32_t>(counts.accepted()));
    // Written in place: a push per byte costs more than the rest of the save.
    size_t at = out.size();
    out.resize(at + 4 * pixels);
    for (size_t p = 0; p < pixels; ++p, at += 4) {
        const uint32_t v = counts.leadWord(p);
        out[at] = static_cast<uint8_t>(v);
        out[at + 1] = static_cast<uint8_t>(v >> 8);
        out[at + 2] = static_cast<uint8_t>(v >> 16);
        out[at + 3] = static_cast<uint8_t>(v >> 24);
    }
    out.insert(out.end(), counts.seenData(), counts.seenData() + pixels);
    // The checksum is computed before put32() appends anything, so it covers exactly the bytes
    // that checkFrame() sums again on loading.
    put32(out, crc32Ieee(out.data(), out.size()));
    return out;
}

bool loadCounts(const uint8_t* data, size_t size, TableKind kind, CaptureCounts& out, std::string& error) {
    uint16_t version = 0;
    if (!checkFrame(data, size, kind, out, version, error)) return false;
    const size_t pixels = static_cast<size_t>(out.width()) * out.height();
    const uint32_t window = get32(data + 12);
    const uint32_t accepted = get32(data + 16);
    const uint8_t* body = data + HeaderBytes;
    // The first version kept no per-pixel sight: every capture saw every pixel.
    const uint8_t* seen = version == FirstFormatVersion ? nullptr : body + 4 * pixels;
    auto seenOf = [&](size_t p) { return seen != nullptr ? static_cast<uint32_t>(seen[p]) : window; };
    // Every pixel is checked before the first write, so a bad one late in the record cannot leave
    // `out` half replaced. In version 1 seenOf() gives the window itself, and only the count test
    // can fail.
    for (size_t p = 0; p < pixels; ++p) {
        if (seenOf(p) > window) {
            error = "learned table: a pixel seen more often than the captures";
            return false;
        }
        // A leading colour cannot be counted in more captures than saw the pixel: with a window of
        // 40 and 30 sightings, a count of 31 is refused though it is below the window.
        if (static_cast<uint32_t>(countOf(get32(body + 4 * p))) > seenOf(p)) {
            error = "learned table: a pixel count exceeds the captures";
            return false;
        }
    }

    for (size_t p = 0; p < pixels; ++p) out.restorePixel(p, get32(body + 4 * p), static_cast<uint8_t>(seenOf(p)));
    out.restoreWindow(static_cast<int>(window), static_cast<int>(accepted));
    error.clear();
    return true;
}

}  // namespace learner
}  // namespace velmora
