#!/usr/bin/python3
"""The real program read from outside, as a screen reader reads it: every window and control has
an accessible name equal to the text it shows, in the interface language chosen, and what a user
does through them reaches the preferences and the history."""

import json
import os
import sqlite3
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y_harness as a11y  # noqa: E402

LANGUAGES = ("pt-BR", "en")
LANGUAGE_NAMES = {"pt-BR": "Português", "en": "English"}
DEFAULT_HOTKEY = "Super+Shift+V"
# The panel's tray entry shows the registered hot key in its shortcut column, after a tab.
PANEL_ENTRY_HOTKEY = "\t" + DEFAULT_HOTKEY
ANY_ROLE = None

# Roles that show no text of their own: decoration, dividers and scroll bars.
SILENT_ROLES = {"image", "separator", "frame", "scroll bar"}

def texts(language):
    path = os.path.join(a11y.options.bundle, f"{language}.lproj", "Localizable.json")
    with open(path, encoding="utf-8") as table:
        return json.load(table)


def limit_text(table, limit):
    return table["settings.history.limit"].replace("%1", str(limit))


def named_nodes(root):
    """(role, name) of every named node under root, root excluded, in the tree's order."""
    return [(a11y.role_of(node), node.name) for node, depth in a11y.walk(root)
            if depth > 0 and node.name]


def unnamed_controls(root):
    """Shown nodes without a name that are no container and no decoration."""
    return [
        f"[{a11y.role_of(node)}] under [{a11y.role_of(node.parent)}] {node.parent.name!r}"
        for node, _ in a11y.walk(root)
        if not node.name and node.childCount == 0 and a11y.role_of(node) not in SILENT_ROLES
        and a11y.is_showing(node)
    ]


class QuillbankCase(unittest.TestCase):
    """Each test runs the program on fresh XDG folders, with the preferences it gives."""

    program = None

    def start(self, preferences=None, history_opens=True, extra_env=None):
        if self.program is not None:
            self.program.stop()
        home = tempfile.mkdtemp(prefix="home.", dir=a11y.bus.scratch)
        self.config = os.path.join(home, "config")
        self.data = os.path.join(home, "data")
        for folder in ("config", "data", "cache", "state"):
            os.makedirs(os.path.join(home, folder))
        if preferences is not None:
            os.makedirs(os.path.join(self.config, "Quillbank"))
            with open(self.preferences_path(), "w", encoding="utf-8") as out:
                json.dump(preferences, out)
        if not history_opens:
            # A file where the support folder belongs.
            with open(os.path.join(self.data, "Quillbank"), "w", encoding="utf-8") as out:
                out.write("not a folder")
        environment = {
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": self.data,
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_STATE_HOME": os.path.join(home, "state"),
        }
        environment.update(extra_env or {})
        self.program = a11y.bus.start_program([a11y.options.program], extra_env=environment)
        self.addCleanup(self.program.stop)
        self.app = self.program.application()
        if history_opens:
            # The history is open (and the clipboard watched) once its table exists.
            a11y.wait_until(lambda: self.history() is not None, "the history database")
        return self.app

    def preferences_path(self):
        return os.path.join(self.config, "Quillbank", "preferences.json")

    def preferences(self):
        try:
            with open(self.preferences_path(), encoding="utf-8") as stored:
                return json.load(stored)
        except (OSError, ValueError):
            return {}

    def history(self):
        """The texts of the history, newest copy first; None while there is no database."""
        path = os.path.join(self.data, "Quillbank", "quillbank.sqlite")
        if not os.path.exists(path):
            return None
        connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
        try:
            rows = connection.execute(
                "SELECT textContent FROM clipboardItem ORDER BY createdAt DESC").fetchall()
        except sqlite3.OperationalError:
            return None
        finally:
            connection.close()
        return [text for (text,) in rows]

    def history_count(self):
        path = os.path.join(self.data, "Quillbank", "quillbank.sqlite")
        connection = sqlite3.connect(f"file:{path}?mode=ro", uri=True, timeout=5)
        try:
            return connection.execute("SELECT count(*) FROM clipboardItem").fetchone()[0]
        finally:
            connection.close()

    def copy_all(self, copies):
        """Copies each text in turn, each once it has been recorded."""
        for index, text in enumerate(copies):
            a11y.bus.copy_text(text)
            a11y.wait_until(lambda n=index + 1: self.history_count() == n,
                            f"copy {index + 1} ({text!r}) in the history")

    def tray_menu(self):
        return a11y.bus.open_tray_menu(self.program)

    def choose_from_tray(self, key, language, shown_after=""):
        menu = self.tray_menu()
        entry = a11y.menu_entry(menu, texts(language)[key] + shown_after)
        a11y.click(entry)
        a11y.wait_until(lambda: not a11y.is_showing(menu), "the tray menu to close")

    def assert_named_as_shown(self, root, expected):
        """The named nodes under root are expected ((role or ANY_ROLE, name) in order), and no
        control is unnamed."""

        def actual_matches():
            actual = named_nodes(root)
            return len(actual) == len(expected) and all(
                name == want_name and (want_role is ANY_ROLE or role == want_role)
                for (role, name), (want_role, want_name) in zip(actual, expected))

        try:
            a11y.wait_until(actual_matches, "the names shown", timeout=5)
        except a11y.WaitTimeout:
            self.assertEqual(named_nodes(root), expected, a11y.dump(root))
        self.assertEqual(unnamed_controls(root), [], a11y.dump(root))


class TrayMenuTest(QuillbankCase):
    def expected_entries(self, language, wired=True):
        table = texts(language)

        def entry(key, enabled=True, shown_after=""):
            return {"role": "menu item", "name": table[key] + shown_after, "enabled": enabled}

        separator = {"role": "separator", "name": "", "enabled": False}
        return [entry("menu.openPanel", wired, PANEL_ENTRY_HOTKEY if wired else ""),
                entry("menu.settings", wired), entry("menu.clearHistory", wired), separator,
                entry("menu.buyMeACoffee"), separator, entry("menu.quit")]

    def test_entries_in_the_stored_language_all_enabled_once_started(self):
        for language in LANGUAGES:
            with self.subTest(language=language):
                self.start({"language": language})
                menu = self.tray_menu()
                self.assertEqual(a11y.role_of(menu), "popup menu")
                self.assertEqual(a11y.menu_entries(menu), self.expected_entries(language))
                a11y.screenshot(f"tray-menu-{language}")
                a11y.key("Escape")

    def test_without_a_history_panel_and_settings_stay_disabled_in_the_desktop_language(self):
        # The stored language is applied only once the history is open.
        self.start({"language": "en"}, history_opens=False, extra_env={"LANGUAGE": "pt_BR"})
        menu = self.tray_menu()
        self.assertEqual(a11y.menu_entries(menu), self.expected_entries("pt-BR", wired=False))
        a11y.key("Escape")
        self.assertTrue(self.program.running())

    def test_quit_entry_ends_the_program(self):
        self.start()
        self.choose_from_tray("menu.quit", "pt-BR")
        a11y.wait_until(lambda: not self.program.running(), "the program to end")
        self.assertEqual(self.program.process.returncode, 0)


class SettingsWindowTest(QuillbankCase):
    def open_settings(self, language):
        self.choose_from_tray("menu.settings", language)
        title = texts(language)["settings.window.title"]
        return a11y.wait_for_node(self.app, name=title)

    def expected_form(self, language, limit=500, hotkey=DEFAULT_HOTKEY):
        table = texts(language)
        return [
            ("panel", table["settings.section.hotkey"]),
            ("label", table["settings.hotkey.label"]),
            # The recorder paints its text itself; its role is the widget's own business.
            (ANY_ROLE, hotkey),
            ("panel", table["settings.section.history"]),
            ("label", limit_text(table, limit)),
            ("spin button", limit_text(table, limit)),
            ("label", table["settings.history.note"]),
            ("panel", table["settings.section.general"]),
            ("check box", table["settings.launchAtLogin"]),
            ("label", table["settings.language"]),
            ("combo box", LANGUAGE_NAMES[language]),
            ("list item", LANGUAGE_NAMES["pt-BR"]),
            ("list item", LANGUAGE_NAMES["en"]),
        ]

    def test_every_control_is_named_as_it_shows(self):
        for language in LANGUAGES:
            with self.subTest(language=language):
                self.start({"language": language})
                window = self.open_settings(language)
                self.assertTrue(a11y.is_showing(window))
                self.assert_named_as_shown(window, self.expected_form(language))
                a11y.screenshot(f"settings-{language}")

    def test_choosing_english_renames_every_control_and_the_menu(self):
        self.start()
        window = self.open_settings("pt-BR")
        picker = a11y.wait_for_node(window, role="combo box")
        mark = a11y.bus.popup_mark()
        a11y.do_action(picker, "ShowMenu")
        choices = a11y.bus.wait_for_popup(mark, pid=self.program.pid, roles=("list",))
        a11y.click(a11y.wait_for_node(choices, role="list item", name="English"))

        self.assert_named_as_shown(window, self.expected_form("en"))
        a11y.wait_until(lambda: self.preferences().get("language") == "en", "language stored")
        # The title follows the language only when the window is shown again.
        self.assertEqual(a11y.name_of(window), texts("pt-BR")["settings.window.title"])
        window = self.open_settings("en")
        self.assertEqual(a11y.name_of(window), texts("en")["settings.window.title"])

    def test_stepper_sets_the_limit_and_the_history_is_trimmed_at_once(self):
        self.start()
        copies = [f"entrada {n}" for n in range(1, 13)]
        self.copy_all(copies)
        window = self.open_settings("pt-BR")
        table = texts("pt-BR")
        stepper = a11y.wait_for_node(window, role="spin button")
        self.assertEqual(a11y.value_of(stepper), 500)

        a11y.set_value(stepper, 10)
        a11y.wait_until(lambda: self.history_count() == 10, "the history trimmed to 10")
        # The two oldest copies go.
        self.assertEqual(self.history(), list(reversed(copies[2:])))
        self.assertEqual(self.preferences().get("historyLimit"), 10)
        self.assert_named_as_shown(window, self.expected_form("pt-BR", limit=10))

        # A higher limit brings nothing back.
        a11y.set_value(stepper, 60)
        a11y.wait_until(lambda: self.preferences().get("historyLimit") == 60, "limit 60 stored")
        self.assertEqual(a11y.name_of(stepper), limit_text(table, 60))
        self.assertEqual(self.history_count(), 10)

    def test_recorder_is_named_as_it_draws_while_recording_and_after(self):
        self.start()
        window = self.open_settings("pt-BR")
        table = texts("pt-BR")
        recorder = a11y.wait_for_node(window, name=DEFAULT_HOTKEY)

        steps = [
            # (what the user does, the recorder's name afterwards)
            (lambda: a11y.click(recorder), table["recorder.recording"]),
            (lambda: a11y.key("Escape"), DEFAULT_HOTKEY),
            (lambda: a11y.click(recorder), table["recorder.recording"]),
            (lambda: a11y.key("ctrl+alt+k"), "Ctrl+Alt+K"),
        ]
        for action, name in steps:
            action()
            a11y.wait_until(lambda n=name: a11y.name_of(recorder) == n,
                            f"the recorder named {name!r}")
        a11y.wait_until(lambda: self.preferences().get("hotkeyDisplay") == "⌃⌥K",
                        "the hot key stored")


class PanelTest(QuillbankCase):
    def open_panel_with_hotkey(self, language):
        a11y.key("super+shift+v")
        return a11y.wait_for_node(self.app, role="text",
                                  name=texts(language)["panel.search.placeholder"])

    def test_empty_history_shows_its_named_empty_state(self):
        for language in LANGUAGES:
            with self.subTest(language=language):
                self.start({"language": language})
                field = self.open_panel_with_hotkey(language)
                panel = a11y.window_of(field)
                empty = a11y.wait_for_node(panel, role="label")
                self.assertEqual(empty.name, texts(language)["panel.empty"])
                self.assertEqual(a11y.find_all(panel, role="list item", showing=True), [])
                self.assertEqual(unnamed_controls(panel), [], a11y.dump(panel))
                a11y.screenshot(f"panel-empty-{language}")
                a11y.key("Escape")

    def test_rows_are_named_by_their_titles_and_follow_the_search(self):
        self.start()
        self.copy_all(["  \n  Olá mundo  \nsegunda linha", "lista de compras", "olá de novo"])
        # From the tray this time: its first entry.
        self.choose_from_tray("menu.openPanel", "pt-BR", PANEL_ENTRY_HOTKEY)
        table = texts("pt-BR")
        field = a11y.wait_for_node(self.app, role="text", name=table["panel.search.placeholder"])
        panel = a11y.window_of(field)

        def row_names():
            # A row reads "title, kind, age"; the title is what is compared here.
            return [row.name.rsplit(", ", 2)[0]
                    for row in a11y.find_all(panel, role="list item", showing=True)]

        # Newest first; a row's title is the first non-blank line, its trailing spaces kept.
        a11y.wait_until(lambda: row_names() == ["olá de novo", "lista de compras", "Olá mundo  "],
                        "the three rows")
        self.assertEqual(unnamed_controls(panel), [], a11y.dump(panel))
        a11y.screenshot("panel-rows")

        # Typing goes to the search field, which keeps its name while it shows the query.
        for query, rows in (("ola", ["olá de novo", "Olá mundo  "]), ("ola xyz", [])):
            a11y.key("ctrl+a")
            a11y.type_text(query)
            a11y.wait_until(lambda q=query: a11y.text_of(field) == q, f"the query {query!r}")
            a11y.wait_until(lambda r=rows: row_names() == r, f"the rows for {query!r}")
        self.assertEqual(a11y.name_of(field), table["panel.search.placeholder"])
        a11y.wait_for_node(panel, role="label", name=table["panel.empty"])
        a11y.key("Escape")


def options(parser):
    parser.add_argument("--program", required=True, help="the quillbank executable")
    parser.add_argument("--bundle", required=True, help="the folder of the string tables")


if __name__ == "__main__":
    sys.exit(a11y.main(options))
