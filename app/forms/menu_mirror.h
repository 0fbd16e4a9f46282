#pragma once

class QMenu;

namespace tarvo {

// Fills `copy` with actions of its own that follow those of `source` (text, enabled, shown,
// separators, submenus) and run them when chosen. An action in two menus is one accessible
// object with one owner: once an assistive technology had read it in the menu bar, the tray
// menu's entries reported themselves hidden there and had no place on screen.
void MirrorMenu(QMenu &source, QMenu &copy);

} // namespace tarvo
