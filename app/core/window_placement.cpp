/*
 * Converts twips to pixels by dividing by 15 and rounding to nearest, so 22 twips give 1 pixel and
 * 23 give 2.
 */
#include "window_placement.h"

#include <cmath>

namespace tarvo {

void PlaceWindow(FormWindow &form, bool topmost, int leftTwips, int topTwips) {
    const QRect g = form.geometryPixels();
    const QRect target(static_cast<int>(std::lround(leftTwips / 15.0)),
                       static_cast<int>(std::lround(topTwips / 15.0)), g.width(), g.height());
    form.setWindowPos(topmost, target);
}

} // namespace tarvo
