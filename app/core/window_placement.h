#pragma once

#include "ports.h"

namespace tarvo {

// Puts `form` at a position given in twips (15 to a pixel), keeping its size.
void PlaceWindow(FormWindow &form, bool topmost, int leftTwips, int topTwips);

} // namespace tarvo
