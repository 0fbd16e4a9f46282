#!/usr/bin/python3
"""Driver for the tray menu's accessibility test (run by lab-session.sh on a private session bus
with Qt's accessibility on, on a display with a tray): reads Tarvo's whole menu bar first, its
hidden "Menu" included, as a screen reader does on start; then opens the tray menu as a user
would, with a right click on the icon, and checks that every entry of it is showing and has its
place on screen, inside the menu.

    lab-tray-menu-check.py    (TARVO_PID from lab-session.sh)
"""
import os
import subprocess

import pyatspi
from gi.repository import GLib

from tarvo_atspi import fail, wait_for, application, walk, showing

TARVO_PID = int(os.environ["TARVO_PID"])
# The entries a default InitData.ini shows; the local address's two and the monitor's stay hidden.
SHOWN = ["スタート", "表示", "非表示", "連続接続", "接続", "切断", "IP取得", "IP FTP転送", "DNSを更新", "検索",
         "環境設定", "情報表示", "ヘルプ", "終了"]
HIDDEN = ["ローカルIP取得", "ローカルIP FTP転送", "モニター表示"]


def tarvo():
    return application(TARVO_PID)


def extents(node):
    try:
        e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return (e.x, e.y, e.width, e.height)
    except Exception:
        return None


def menu_bar():
    for node in walk(tarvo()):
        try:
            if node.getRole() == pyatspi.ROLE_MENU_BAR:
                return node
        except Exception:
            continue
    return None


def tray_icon():
    """The icon's window: Tarvo's small one, the main window being wider than 100 pixels."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--classname", "Tarvo"],
                           capture_output=True, text=True).stdout.split()
    for window in found:
        info = subprocess.run(["xwininfo", "-id", window], capture_output=True, text=True).stdout
        width = [int(line.split()[-1]) for line in info.splitlines() if "Width:" in line]
        if width and width[0] <= 100:
            return window
    return None


def names(node):
    out = []
    for i in range(node.childCount):
        try:
            out.append(node.getChildAtIndex(i).name)
        except Exception:
            continue
    return out


def holds_tray_entries(node):
    try:
        return (node.getRole() in (pyatspi.ROLE_POPUP_MENU, pyatspi.ROLE_MENU)
                and "連続接続" in names(node) and "終了" in names(node))
    except Exception:
        return False


def open_tray_menu(icon):
    """Right-clicks the icon; the popup menu, which is no child of the application's in Qt's
    tree, as a screen reader finds it: from the events it sends when it shows and when an entry
    takes the focus."""
    found = []

    def on_event(event):
        for node in (event.source, getattr(event.source, "parent", None)):
            if node is not None and not found and holds_tray_entries(node):
                found.append(node)
                pyatspi.Registry.stop()

    def click():
        subprocess.run(["xdotool", "mousemove", "--window", icon, "8", "8", "click", "3"],
                       check=True)
        GLib.timeout_add(1000, lambda: subprocess.run(["xdotool", "key", "Down"]) and False)
        return False

    def give_up():
        pyatspi.Registry.stop()
        return False

    events = ("object:state-changed:showing", "object:state-changed:focused", "focus:",
              "window:create", "window:activate")
    pyatspi.Registry.registerEventListener(on_event, *events)
    GLib.timeout_add(300, click)
    GLib.timeout_add(10000, give_up)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(on_event, *events)
    return found[0] if found else None


wait_for("Tarvo on the accessibility bus", 20, tarvo)
bar = wait_for("the menu bar", 10, menu_bar)
read = 0
for node in walk(bar):
    _ = (node.name, node.getState(), extents(node))
    read += 1
if not any(node.name in ("Menu(M)", "Menu") for node in walk(bar)):
    fail(f"the menu bar has no tray entry: {[n.name for n in walk(bar)]}")
print(f"lab-tray-menu-check: read the menu bar ({read} nodes)")

icon = wait_for("the tray icon", 20, tray_icon)
menu = open_tray_menu(icon)
if menu is None:
    fail(f"no tray menu seen after a right click on the icon {icon}")
mx, my, mw, mh = wait_for("the tray menu's place", 5,
                          lambda: (e := extents(menu)) and e[2] > 0 and e[3] > 0 and e)
wrong = []
seen = []
hidden = []
for i in range(menu.childCount):
    item = menu.getChildAtIndex(i)
    if item.getRole() == pyatspi.ROLE_SEPARATOR or not item.name:
        continue
    if item.name in HIDDEN:
        hidden.append(item.name)
        continue
    seen.append(item.name)
    state = item.getState()
    x, y, w, h = extents(item) or (0, 0, 0, 0)
    inside = w > 0 and h > 0 and mx <= x and my <= y and x + w <= mx + mw and y + h <= my + mh
    if not (state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_VISIBLE)
            and inside):
        wrong.append(f"{item.name}: showing={state.contains(pyatspi.STATE_SHOWING)} "
                     f"visible={state.contains(pyatspi.STATE_VISIBLE)} at {(x, y, w, h)}")
subprocess.run(["xdotool", "key", "Escape"], check=False)
if seen != SHOWN or hidden != HIDDEN:
    fail(f"the tray menu's entries are {seen} and hidden {hidden}, not {SHOWN} and {HIDDEN}")
if wrong:
    fail(f"tray menu at {(mx, my, mw, mh)}; entries not shown in their place: {wrong}")
print(f"lab-tray-menu-check: all {len(seen)} shown entries of the tray menu are showing inside "
      f"it at {(mx, my, mw, mh)}")
