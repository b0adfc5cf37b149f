"""Drives the application's window through the accessibility bus, as a screen
reader sees it: menu items, buttons, the status line and the results table.
Import only after DISPLAY and DBUS_SESSION_BUS_ADDRESS name the session."""
import time

import pyatspi

from desktop_session import SessionError, wait_until

MAX_NODES = 5000


def _fresh(node):
    # Without a running main loop cached names would never see change events.
    try:
        node.clearCache()
    except Exception:
        pass
    return node


def name_of(node):
    try:
        return _fresh(node).name or ""
    except Exception:
        return ""


def text_of(node):
    """The text a label shows: its text interface when it has one, else its name."""
    try:
        text = _fresh(node).queryText()
        return text.getText(0, text.characterCount)
    except (NotImplementedError, Exception):
        return name_of(node)


def walk(root, limit=MAX_NODES):
    """Breadth-first over the tree below root, bounded in size. Tables are
    yielded but not entered: their cells are read through the table."""
    queue, seen = [root], 0
    while queue and seen < limit:
        node = queue.pop(0)
        seen += 1
        yield node
        try:
            if node.getRole() == pyatspi.ROLE_TABLE:
                continue
            count = node.childCount
        except Exception:
            continue
        for i in range(min(count, 500)):
            try:
                child = node.getChildAtIndex(i)
            except Exception:
                child = None
            if child is not None:
                queue.append(child)


class Window:
    def __init__(self, pid, timeout=30):
        self.pid = pid
        self.app = wait_until("the application on the accessibility bus", self._find_app, timeout, 0.2)

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == self.pid and app.childCount > 0:
                    return app
            except Exception:
                continue
        return None

    def find(self, what, predicate, timeout=10, root=None):
        def look():
            for node in walk(root or self.app):
                try:
                    if predicate(node):
                        return node
                except Exception:
                    continue
            return None

        return wait_until(what, look, timeout, 0.1)

    def find_all(self, predicate, root=None):
        out = []
        for node in walk(root or self.app):
            try:
                if predicate(node):
                    out.append(node)
            except Exception:
                continue
        return out

    def press(self, node):
        action = node.queryAction()
        for i in range(action.nActions):
            if action.getName(i) in ("press", "click", "Press", "activate", "toggle"):
                action.doAction(i)
                return
        if action.nActions == 0:
            raise SessionError(f"{name_of(node)!r} has no action")
        action.doAction(0)

    def menu_item(self, item, timeout=10):
        # Items of the menu bar's menus sit in unnamed popup menus, not under their title.
        def match(node):
            return node.getRole() == pyatspi.ROLE_MENU_ITEM and name_of(node) == item \
                and node.parent is not None and node.parent.getRole() == pyatspi.ROLE_POPUP_MENU

        return self.find(f"menu item {item!r}", match, timeout)

    def choose(self, item):
        self.press(self.menu_item(item))

    def button(self, text, timeout=10, root=None):
        return self.find(f"button {text!r}", lambda n: n.getRole() == pyatspi.ROLE_PUSH_BUTTON and name_of(n) == text,
                         timeout, root)

    def dialog(self, title, timeout=10):
        def match(node):
            return node.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW) \
                and name_of(node) == title
        return self.find(f"window {title!r}", match, timeout)

    def text(self, node):
        return text_of(node)

    def status_label(self, timeout=10):
        return self.find("the status line (description 'Scan status')",
                         lambda n: _fresh(n).description == "Scan status", timeout)

    def table(self, name="Devices", timeout=10):
        return self.find(f"table {name!r}", lambda n: n.getRole() == pyatspi.ROLE_TABLE and name_of(n) == name, timeout)

    def read_table(self, table):
        """Column titles and every row's cell texts."""
        t = _fresh(table).queryTable()
        titles = []
        for c in range(t.nColumns):
            header = t.getColumnHeader(c)
            titles.append(name_of(header) if header is not None else t.getColumnDescription(c))
        rows = []
        for r in range(t.nRows):
            rows.append([text_of(t.getAccessibleAt(r, c)) for c in range(t.nColumns)])
        return titles, rows

    def watch_status(self, label, done, timeout, before=None, since=None):
        """Every distinct status text until done(text) holds, with seconds since `since` (default: now).
        before: the text shown before the scan was started; it does not count
        as the end until another text has been seen."""
        start = time.monotonic() if since is None else since
        seen = []
        begun = before is None
        while True:
            text = text_of(label)
            if not seen or seen[-1][1] != text:
                seen.append((time.monotonic() - start, text))
            begun = begun or text != before
            if begun and done(text):
                return seen
            if time.monotonic() - start > timeout:
                raise SessionError(f"status never finished within {timeout} s; saw {[t for _, t in seen]}")
            time.sleep(0.02)
