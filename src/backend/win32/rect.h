// The desktop's RECT and the program's Box (platform/box.h) are the same
// rectangle: left and top inside, right and bottom the first outside. These
// two carry one into the other, field for field.
#pragma once
#include <windows.h>

#include "platform/box.h"

namespace velmora {

inline RECT toRect(const Box& b) { return RECT{b.left, b.top, b.right, b.bottom}; }
inline Box boxOf(const RECT& r) { return Box{r.left, r.top, r.right, r.bottom}; }

}  // namespace velmora
