// The learned file: the saved form of a model's counts, versioned and closed
// by a CRC-32.
//
//   0  4  magic "VLTL"
//   4  2  version (2; 1 is still read)
//   6  1  kind
//   7  1  reserved, 0
//   8  2  width
//  10  2  height
//  12  4  counted captures behind the counts (the window)
//  16  4  captures counted since the model began
//  20  4 * width * height: per pixel the leading colour (low 24 bits) and its count
//  ..  1 * width * height: per pixel the counted captures that saw it (version 2)
//  ..  4  CRC-32 of all bytes before it
// All fields little-endian. Only the leading candidate is kept: the others have
// not won and would triple the size for little.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/state.h"
#include "vision/learner/capture_counts.h"

namespace velmora {

// CRC-32 (IEEE 802.3, as in zip and PNG) of a byte range; closes a saved model.
uint32_t crc32Ieee(const uint8_t* data, size_t size);

namespace learner {

// The record of counts learned for a kind.
std::vector<uint8_t> saveCounts(TableKind kind, const CaptureCounts& counts);

// Replaces `out` (counts of a kind, sized for it) with a record made by
// saveCounts() for the same kind and size. On any fault (truncated, corrupt,
// another kind or size, counts that cannot be) returns false, says why in
// `error` and leaves `out` as it was.
bool loadCounts(const uint8_t* data, size_t size, TableKind kind, CaptureCounts& out, std::string& error);

}  // namespace learner
}  // namespace velmora
