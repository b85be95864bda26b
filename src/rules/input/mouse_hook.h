// What a mouse event of the desktop does: a left-button release ends the aim, a
// right-button release starts one in the right-button mode, at the point where
// the button was released.
#pragma once
#include <cstdint>

#include "rules/context.h"

namespace velmora {

void onMouseEvent(Context& ctx, uint32_t message, Point at);

}  // namespace velmora
