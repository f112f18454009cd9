#!/usr/bin/python3
"""The panel's highlight as a screen reader follows it, and the history cleared from the tray: the
real program read and driven through the accessibility bus."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y_harness as a11y  # noqa: E402
from quillbank_test import QuillbankCase, texts  # noqa: E402


class SelectionEvents:
    """Records the rows that the program reports selected (object:state-changed:selected)."""

    def __init__(self):
        self.names = []
        a11y.a11y_tree.pyatspi.Registry.registerEventListener(self._on_event, "object:state-changed:selected")

    def _on_event(self, event):
        if event.detail1 == 1:
            try:
                self.names.append(event.source.name)
            except Exception:  # noqa: BLE001 - a row that went with its list
                pass

    def close(self):
        a11y.a11y_tree.pyatspi.Registry.deregisterEventListener(self._on_event, "object:state-changed:selected")


class PanelHighlightTest(QuillbankCase):
    def open_panel(self, language):
        a11y.key("super+shift+v")
        field = a11y.wait_for_node(self.app, role="text",
                                   name=texts(language)["panel.search.placeholder"])
        return field, a11y.window_of(field)

    def test_the_highlighted_row_is_selected_announced_and_read_with_its_kind_and_age(self):
        self.start({"language": "en"})
        self.copy_all(["Quarterly report", "lunch order", "release notes"])
        table = texts("en")
        field, panel = self.open_panel("en")
        self.assertEqual(panel.name, "Quillbank")
        listing = a11y.wait_for_node(panel, role="list", name=table["panel.list.name"])

        def selected_rows():
            return [row.name for row in a11y.find_all(listing, role="list item")
                    if a11y.has_state(row, "selected")]

        def spoken(title):
            return f"{title}, {table['type.text']}, "

        a11y.wait_until(lambda: [n[:len(spoken("release notes"))] for n in selected_rows()]
                        == [spoken("release notes")], "the first row selected")
        events = SelectionEvents()
        self.addCleanup(events.close)
        for title in ("lunch order", "Quarterly report"):
            a11y.key("Down")
            a11y.wait_until(lambda t=title: any(name.startswith(spoken(t)) for name in events.names),
                            f"{title!r} announced as selected")
            rows = selected_rows()
            self.assertEqual(len(rows), 1, rows)
            self.assertTrue(rows[0].startswith(spoken(title)), rows)
            row = next(node for node in a11y.find_all(listing, role="list item")
                       if node.name == rows[0])
            self.assertTrue(a11y.has_state(row, "selected"))
            self.assertTrue(a11y.has_state(row, "focused"))
            # The age the row shows under its title ends its name.
            self.assertGreater(len(rows[0]), len(spoken(title)))
        # Typing still goes to the search field.
        self.assertTrue(a11y.has_state(field, "focused"))
        a11y.type_text("lunch")
        a11y.wait_until(lambda: a11y.text_of(field) == "lunch", "the query typed")
        a11y.wait_until(lambda: [n[:len(spoken("lunch order"))] for n in selected_rows()]
                        == [spoken("lunch order")], "the one match selected")
        a11y.key("Escape")

    def test_clear_history_asks_once_then_removes_every_entry(self):
        self.start({"language": "pt-BR"})
        self.copy_all(["primeira", "segunda", "terceira"])
        table = texts("pt-BR")
        self.choose_from_tray("menu.clearHistory", "pt-BR")
        question = table["clear.confirm.message"].replace("%1", "3")
        label = a11y.wait_for_node(self.app, name=question)
        dialog = a11y.window_of(label)
        a11y.screenshot("clear-history-pt-BR")
        # Cancel keeps everything.
        a11y.click(a11y.wait_for_node(dialog, role="push button", name=table["clear.confirm.cancel"]))
        a11y.wait_until(lambda: not a11y.is_showing(dialog), "the question to close")
        self.assertEqual(self.history_count(), 3)

        self.choose_from_tray("menu.clearHistory", "pt-BR")
        label = a11y.wait_for_node(self.app, name=question)
        dialog = a11y.window_of(label)
        a11y.click(a11y.wait_for_node(dialog, role="push button", name=table["clear.confirm.remove"]))
        a11y.wait_until(lambda: self.history_count() == 0, "the history cleared")
        # Recording goes on.
        self.copy_all(["depois"])
        self.assertEqual(self.history(), ["depois"])


def options(parser):
    parser.add_argument("--program", required=True, help="the quillbank executable")
    parser.add_argument("--bundle", required=True, help="the folder of the string tables")


if __name__ == "__main__":
    sys.exit(a11y.main(options))
