#!/usr/bin/python3
"""Removals while another process holds the history database, in the real program: Shift+Delete
and Clear History wait for the database in their place among the copies, the panel never shows
what was removed meanwhile, and a removal still waiting when the program quits is done at its next
start."""

import os
import sqlite3
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y_harness as a11y  # noqa: E402
from quillbank_test import QuillbankCase, texts  # noqa: E402


class HeldDatabase:
    """Another process's hold on the history, as `sqlite3 file 'BEGIN EXCLUSIVE; ...'` keeps it:
    nobody else writes it until release()."""

    def __init__(self, path):
        self._connection = sqlite3.connect(path, isolation_level=None, timeout=5)
        self._connection.execute("BEGIN EXCLUSIVE")

    def release(self):
        if self._connection is not None:
            self._connection.execute("ROLLBACK")
            self._connection.close()
            self._connection = None


class RemovalTest(QuillbankCase):
    def database_path(self):
        return os.path.join(self.data, "Quillbank", "quillbank.sqlite")

    def pending_removals_path(self):
        return os.path.join(self.data, "Quillbank", "pending-removals")

    def hold_database(self):
        held = HeldDatabase(self.database_path())
        self.addCleanup(held.release)
        return held

    def start(self, *args, **kwargs):
        app = super().start(*args, **kwargs)
        self.note_log_start()
        return app

    def note_log_start(self):
        # A log file's name may have served an earlier program of this run.
        self.log_start = os.path.getsize(self.program.log_path)

    def program_errors(self):
        """What the program under test has written on stderr."""
        with open(self.program.log_path, "rb") as log:
            log.seek(self.log_start)
            return log.read().decode("utf-8", "replace")

    def wait_until_the_removal_waits(self):
        """Returns once the program has met the held database with its removal: it then keeps
        the removal for a next start. A removal that gave up instead fails the test."""
        failures = ("cannot remove the entry", "cannot clear the history")
        a11y.wait_until(lambda: os.path.exists(self.pending_removals_path())
                        or any(f in self.program_errors() for f in failures),
                        "the removal to meet the held database")
        self.assertFalse(any(f in self.program_errors() for f in failures), self.program_errors())

    def open_panel(self):
        a11y.key("super+shift+v")
        field = a11y.wait_for_node(self.app, role="text",
                                   name=texts("en")["panel.search.placeholder"])
        return a11y.window_of(field)

    def close_panel(self, panel):
        a11y.key("Escape")
        a11y.wait_until(lambda: not a11y.is_showing(panel), "the panel to close")

    @staticmethod
    def row_titles(panel):
        # A row reads "title, kind, age".
        return [row.name.rsplit(", ", 2)[0]
                for row in a11y.find_all(panel, role="list item", showing=True)]

    def start_again(self):
        """Starts the program again on the same folders, as the next login does."""
        home = os.path.dirname(self.config)
        environment = {
            "XDG_CONFIG_HOME": self.config,
            "XDG_DATA_HOME": self.data,
            "XDG_CACHE_HOME": os.path.join(home, "cache"),
            "XDG_STATE_HOME": os.path.join(home, "state"),
        }
        self.program = a11y.bus.start_program([a11y.options.program], extra_env=environment)
        self.addCleanup(self.program.stop)
        self.note_log_start()
        self.app = self.program.application()

    def remove_with_shift_delete(self, title, rows_after):
        panel = self.open_panel()
        a11y.wait_until(lambda: title in self.row_titles(panel), f"{title!r} listed")
        # The newest entry is highlighted.
        self.assertEqual(self.row_titles(panel)[0], title)
        a11y.key("shift+Delete")
        a11y.wait_until(lambda: self.row_titles(panel) == rows_after, f"the rows {rows_after}")
        self.close_panel(panel)

    def test_shift_delete_waits_for_a_held_database_and_the_entry_never_comes_back(self):
        self.start({"language": "en"})
        self.copy_all(["keep", "remove me"])
        held = self.hold_database()
        self.remove_with_shift_delete("remove me", ["keep"])
        self.wait_until_the_removal_waits()

        # Shown again while the database is still held, the panel leaves the entry out.
        panel = self.open_panel()
        a11y.wait_until(lambda: "keep" in self.row_titles(panel), "the kept entry listed")
        self.assertEqual(self.row_titles(panel), ["keep"])
        self.close_panel(panel)
        self.assertEqual(self.history(), ["remove me", "keep"])

        held.release()
        a11y.wait_until(lambda: self.history() == ["keep"], "the entry removed from the history")
        a11y.wait_until(lambda: not os.path.exists(self.pending_removals_path()),
                        "nothing left for the next start")

    def test_clear_history_while_the_database_is_held_takes_every_copy_made_before_it(self):
        self.start({"language": "en"})
        table = texts("en")
        self.copy_all(["first", "second"])
        held = self.hold_database()
        # Made before the confirmation, it waits for the database behind the clear's question.
        a11y.bus.copy_text("copied before the clear")
        self.choose_from_tray("menu.clearHistory", "en")
        remove = a11y.wait_for_node(self.app, role="push button", name=table["clear.confirm.remove"])
        dialog = a11y.window_of(remove)
        a11y.click(remove)
        a11y.wait_until(lambda: not a11y.is_showing(dialog), "the question to close")
        self.wait_until_the_removal_waits()

        panel = self.open_panel()
        self.assertEqual(self.row_titles(panel), [])
        self.close_panel(panel)

        held.release()
        a11y.bus.copy_text("copied after")
        a11y.wait_until(lambda: "copied after" in (self.history() or []), "the next copy stored")
        self.assertEqual(self.history(), ["copied after"])

    def test_a_removal_still_waiting_when_the_program_quits_is_done_at_the_next_start(self):
        self.start({"language": "en"})
        self.copy_all(["keep", "remove me"])
        held = self.hold_database()
        self.remove_with_shift_delete("remove me", ["keep"])
        self.wait_until_the_removal_waits()
        self.choose_from_tray("menu.quit", "en")
        a11y.wait_until(lambda: not self.program.running(), "the program to end")
        held.release()
        self.assertEqual(self.history(), ["remove me", "keep"])

        self.start_again()
        a11y.wait_until(lambda: self.history() == ["keep"], "the removal done at the start")
        a11y.wait_until(lambda: not os.path.exists(self.pending_removals_path()),
                        "nothing left for the start after")


def options(parser):
    parser.add_argument("--program", required=True, help="the quillbank executable")
    parser.add_argument("--bundle", required=True, help="the folder of the string tables")


if __name__ == "__main__":
    sys.exit(a11y.main(options))
