"""Reading and driving a program's accessibility tree, as a screen reader does, and real input
through the X server. The nodes are pyatspi's; a11y_harness attaches pyatspi once its private bus
is up (pyatspi reads the bus address when it is first used)."""

import subprocess
import time

__all__ = [
    "DEFAULT_TIMEOUT", "WaitTimeout", "pump_events", "wait_until",
    "role_of", "has_state", "is_showing", "is_enabled", "name_of", "children", "walk", "matches",
    "find_all", "find", "describe", "dump", "wait_for_node", "window_of", "menu_entries",
    "menu_entry", "action_names", "do_action", "press", "value_of", "set_value", "text_of",
    "set_text", "center_of", "xdotool", "click_at", "click", "key", "type_text",
]

DEFAULT_TIMEOUT = 15.0
POLL_INTERVAL = 0.05

# Set by attach().
pyatspi = None
_GLib = None


def attach(atspi_module, glib_module):
    global pyatspi, _GLib
    pyatspi, _GLib = atspi_module, glib_module


class WaitTimeout(AssertionError):
    """A bounded wait ended without its condition; the message says what was awaited."""


def pump_events():
    """Runs the accessibility events and replies that have arrived, without blocking."""
    if _GLib is None:
        return
    context = _GLib.MainContext.default()
    for _ in range(10000):
        if not context.pending():
            break
        context.iteration(False)


def wait_until(condition, what, timeout=DEFAULT_TIMEOUT):
    """Polls condition() until it returns a true value, which is returned.

    A node can vanish between two calls (a window closing, a menu being rebuilt): an exception from
    condition() counts as "not yet" and is named in the timeout's message should the wait fail. An
    AssertionError is final and ends the wait at once.
    """
    deadline = time.monotonic() + timeout
    last_error = None
    while True:
        pump_events()
        try:
            value = condition()
        except AssertionError:
            raise
        except Exception as error:  # noqa: BLE001 - see the docstring
            value = None
            last_error = error
        if value:
            return value
        if time.monotonic() >= deadline:
            detail = f" (last error: {last_error!r})" if last_error is not None else ""
            raise WaitTimeout(f"gave up after {timeout:g} s waiting for {what}{detail}")
        time.sleep(POLL_INTERVAL)


# ---------------------------------------------------------------------------------------------
# Reading the tree


def role_of(node):
    return node.getRoleName()


def has_state(node, state_name):
    """state_name as pyatspi spells it without its prefix: "showing", "checked", "focused"..."""
    node.clearCache()
    return node.getState().contains(getattr(pyatspi, "STATE_" + state_name.upper()))


def is_showing(node):
    return has_state(node, "showing")


def is_enabled(node):
    return has_state(node, "enabled")


def name_of(node):
    node.clearCache()
    return node.name


def children(node):
    node.clearCache()
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def walk(root, depth=0):
    """Yields (node, depth) for root and every descendant, depth first, in the tree's order."""
    yield root, depth
    for child in children(root):
        if child is not None:
            yield from walk(child, depth + 1)


def matches(node, role=None, name=None, showing=None):
    if role is not None and role_of(node) != role:
        return False
    if name is not None and node.name != name:
        return False
    if showing is not None and is_showing(node) != showing:
        return False
    return True


def find_all(root, role=None, name=None, showing=None):
    return [node for node, _ in walk(root) if matches(node, role, name, showing)]


def find(root, role=None, name=None, showing=None):
    """The first node under root (root included) with the given role, name and showing state."""
    for node, _ in walk(root):
        if matches(node, role, name, showing):
            return node
    return None


def describe(root):
    """Every node under root as a dict: role, name, showing, enabled, depth."""
    return [
        {
            "role": role_of(node),
            "name": node.name,
            "showing": is_showing(node),
            "enabled": is_enabled(node),
            "depth": depth,
        }
        for node, depth in walk(root)
    ]


def dump(root):
    """The tree under root as indented text, for failure messages."""
    lines = []
    for entry in describe(root):
        flags = ("" if entry["showing"] else " hidden") + ("" if entry["enabled"] else " disabled")
        lines.append(f"{'  ' * entry['depth']}[{entry['role']}] {entry['name']!r}{flags}")
    return "\n".join(lines)


def wait_for_node(root, role=None, name=None, showing=True, timeout=DEFAULT_TIMEOUT):
    """Waits for a node to appear under root; the timeout's message holds the tree as it was."""
    try:
        return wait_until(lambda: find(root, role, name, showing), f"[{role}] {name!r}", timeout)
    except WaitTimeout as timeout_error:
        raise WaitTimeout(f"{timeout_error}\n{_safe_dump(root)}") from None


def _safe_dump(root):
    try:
        return dump(root)
    except Exception as error:  # noqa: BLE001 - the tree is only a hint here
        return f"(tree unreadable: {error!r})"


def window_of(node):
    """The top-level window (frame, dialog, window) that holds node."""
    while node is not None:
        parent = node.parent
        if parent is None or role_of(parent) == "application":
            return node
        node = parent
    return None


def menu_entries(menu):
    """The entries of a menu in order: dicts with role, name, enabled (separators included)."""
    return [
        {"role": role_of(entry), "name": entry.name, "enabled": is_enabled(entry)}
        for entry in children(menu)
    ]


def menu_entry(menu, name):
    """The entry of menu named name; its press action triggers it and leaves the menu open, while
    click() chooses it as a user does, which also closes the menu."""
    for entry in children(menu):
        if entry.name == name:
            return entry
    raise AssertionError(f"no entry {name!r} in {[e['name'] for e in menu_entries(menu)]}")


# ---------------------------------------------------------------------------------------------
# Acting on nodes


def action_names(node):
    action = node.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


def do_action(node, *names):
    """Runs the node's first action whose name is one of names (any case), by default its first.

    Qt names its actions "Press", "Toggle", "ShowMenu", "SetFocus", "Increase", "Decrease".
    """
    action = node.queryAction()
    available = [action.getName(i) for i in range(action.nActions)]
    wanted = [name.lower() for name in names]
    for index, available_name in enumerate(available):
        if not wanted or available_name.lower() in wanted:
            if not action.doAction(index):
                raise AssertionError(
                    f"{available_name!r} refused by [{role_of(node)}] {node.name!r}")
            return available_name
    raise AssertionError(
        f"[{role_of(node)}] {node.name!r} offers {available}, none of {list(names)}")


def press(node):
    return do_action(node, "Press", "click", "activate", "Toggle")


def value_of(node):
    return node.queryValue().currentValue


def set_value(node, value):
    node.queryValue().currentValue = value


def text_of(node):
    text = node.queryText()
    return text.getText(0, text.characterCount)


def set_text(node, value):
    if not node.queryEditableText().setTextContents(value):
        raise AssertionError(f"[{role_of(node)}] {node.name!r} refused its new text")


def center_of(node):
    """The centre of node on the screen, in X root-window coordinates."""
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.x + extents.width // 2, extents.y + extents.height // 2


# ---------------------------------------------------------------------------------------------
# Real input, through the X server


def xdotool(*arguments):
    subprocess.run(["xdotool", *map(str, arguments)], check=True, timeout=30)


def click_at(x, y, button=1):
    xdotool("mousemove", "--sync", x, y, "click", button)


def click(node, button=1):
    """A real mouse click on the centre of node."""
    click_at(*center_of(node), button=button)


def key(*names):
    """Real key presses, xdotool's names: "super+shift+v", "Escape", "ctrl+comma"."""
    xdotool("key", "--clearmodifiers", *names)


def type_text(text):
    xdotool("type", "--delay", "20", text)
