#!/usr/bin/python3
"""The hot key as the running program names it to a screen reader: the tray's panel entry and the
settings' recorder write it as Linux desktops do, whatever text an earlier version stored, and
write it anew after a recording and after the keyboard layout changes."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y_harness as a11y  # noqa: E402
from quillbank_test import QuillbankCase, options, texts  # noqa: E402


class HotkeyNamesTest(QuillbankCase):
    def panel_entry_name(self):
        menu = self.tray_menu()
        name = a11y.menu_entries(menu)[0]["name"]
        a11y.key("Escape")
        a11y.wait_until(lambda: not a11y.is_showing(menu), "the tray menu to close")
        return name

    def wait_for_panel_entry(self, name):
        a11y.wait_until(lambda: self.panel_entry_name() == name, f"the panel entry {name!r}")

    def test_the_hot_key_is_named_as_the_desktop_writes_it_wherever_it_shows(self):
        # Ctrl+F5 as an earlier version stored it: its text is the control glyph alone.
        self.start({"language": "en", "hotkeyKeyCode": 96, "hotkeyModifiers": 4096,
                    "hotkeyDisplay": "\u2303"})
        table = texts("en")
        entry = table["menu.openPanel"] + "\t"
        self.wait_for_panel_entry(entry + "Ctrl+F5")

        self.choose_from_tray("menu.settings", "en")
        window = a11y.wait_for_node(self.app, name=table["settings.window.title"])
        recorder = a11y.wait_for_node(window, name="Ctrl+F5")

        a11y.click(recorder)
        a11y.wait_until(lambda: a11y.name_of(recorder) == table["recorder.recording"],
                        "the recorder to record")
        a11y.key("ctrl+alt+k")
        a11y.wait_until(lambda: a11y.name_of(recorder) == "Ctrl+Alt+K", "Ctrl+Alt+K shown")
        self.wait_for_panel_entry(entry + "Ctrl+Alt+K")
        # The file keeps the form earlier versions read.
        self.assertEqual(self.preferences().get("hotkeyDisplay"), "\u2303\u2325K")

        # Dvorak puts T where the recorded key is.
        subprocess.run(["setxkbmap", "us", "dvorak"], check=True, timeout=30)
        try:
            a11y.wait_until(lambda: a11y.name_of(recorder) == "Ctrl+Alt+T", "Ctrl+Alt+T shown")
            self.wait_for_panel_entry(entry + "Ctrl+Alt+T")
        finally:
            subprocess.run(["setxkbmap", "us"], check=True, timeout=30)


if __name__ == "__main__":
    sys.exit(a11y.main(options))
