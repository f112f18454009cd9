#!/usr/bin/python3
"""The accessibility harness on a small Qt client (the capture tests' paste target): a window with
one text field that prints "TEXT:<text>" whenever the field changes."""

import os
import signal
import subprocess
import sys
import textwrap
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y_harness as a11y  # noqa: E402

def entry_title(entry):
    # The field's own menu carries each entry's shortcut after a tab.
    return entry["name"].split("\t")[0]


class PasteTargetTest(unittest.TestCase):
    def setUp(self):
        self.program = a11y.bus.start_program([a11y.options.helper, "target"], capture_stdout=True)
        self.addCleanup(self.program.stop)
        self.app = self.program.application()
        self.window = a11y.wait_for_node(self.app, name="Paste target")
        self.field = a11y.wait_for_node(self.window, role="text")

    def open_field_menu(self):
        mark = a11y.bus.popup_mark()
        a11y.click(self.field, button=3)
        menu = a11y.bus.wait_for_popup(mark, pid=self.program.pid)
        return menu, {entry_title(e): e for e in a11y.menu_entries(menu) if e["name"]}

    def entry(self, menu, title):
        return next(node for node in a11y.children(menu) if node.name.split("\t")[0] == title)

    def test_window_and_field_are_listed_with_role_name_and_showing(self):
        nodes = a11y.describe(self.app)
        self.assertEqual(nodes[0]["role"], "application")
        self.assertEqual(self.app.name, "QuillbankPasteTarget")
        windows = [n for n in nodes if n["depth"] == 1]
        self.assertEqual([(w["name"], w["showing"]) for w in windows], [("Paste target", True)])
        fields = [n for n in nodes if n["role"] == "text"]
        self.assertEqual(len(fields), 1, a11y.dump(self.app))
        self.assertTrue(fields[0]["showing"])
        self.assertEqual(a11y.window_of(self.field).name, self.window.name)

    def test_text_written_through_the_bus_and_typed_on_the_keyboard_is_read_back(self):
        a11y.set_text(self.field, "Olá, mundo")
        self.program.wait_for_line("TEXT:Olá, mundo")
        self.assertEqual(a11y.text_of(self.field), "Olá, mundo")

        # The field has the keyboard focus since the window opened.
        a11y.key("End")
        a11y.type_text(" 42")
        self.program.wait_for_line("TEXT:Olá, mundo 42")
        a11y.wait_until(lambda: a11y.text_of(self.field) == "Olá, mundo 42", "the typed text")

    def test_popup_menu_is_caught_by_its_showing_event_and_its_entries_act(self):
        a11y.set_text(self.field, "copy me")
        self.program.wait_for_line("TEXT:copy me")

        menu, entries = self.open_field_menu()
        # Not a child of the application: only the event finds it.
        self.assertNotIn(menu.name, [n.name for n in a11y.children(self.app) if n.name])
        self.assertEqual(a11y.role_of(menu), "popup menu")
        self.assertEqual([e["role"] for e in a11y.menu_entries(menu)].count("separator"), 2)
        self.assertEqual(
            {title: entries[title]["enabled"] for title in ("Copy", "Delete", "Select All")},
            {"Copy": False, "Delete": False, "Select All": True})
        # The press action triggers the entry and leaves the menu open, unlike a click.
        a11y.press(self.entry(menu, "Select All"))
        whole = (0, len("copy me"))
        a11y.wait_until(lambda: tuple(self.field.queryText().getSelection(0)) == whole,
                        "the whole text to be selected")
        a11y.key("Escape")
        a11y.wait_until(lambda: not a11y.is_showing(menu), "the menu to close")

        menu, entries = self.open_field_menu()
        self.assertTrue(entries["Copy"]["enabled"])
        self.assertTrue(entries["Delete"]["enabled"])
        a11y.click(self.entry(menu, "Delete"))
        self.program.wait_for_line("TEXT:")
        self.assertEqual(a11y.text_of(self.field), "")

    def test_a_stopped_program_leaves_the_bus(self):
        pid = self.program.pid
        self.program.stop()
        self.assertIsNotNone(self.program.process.returncode)
        a11y.wait_until(lambda: a11y.bus.application_of(pid) is None, "the application to leave")


def process_gone(pid):
    try:
        with open(f"/proc/{pid}/stat", encoding="ascii") as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] == "Z"
    except FileNotFoundError:
        return True


class CleanupTest(unittest.TestCase):
    """Whatever the harness starts ends with it, also when the test process is killed outright."""

    # A harness of its own, on an X server of its own: the launcher names its bus on the X root
    # window, which Qt reads, so two harnesses on one display would confuse each other's programs.
    CHILD = textwrap.dedent("""
        import os, sys
        sys.path.insert(0, {folder!r})
        import a11y_harness as a11y
        bus = a11y.AccessibilityBus()
        bus.start()
        program = bus.start_program([{helper!r}, "target"])
        program.application()
        print(os.getpid(), " ".join(map(str, bus.process_ids() + [program.pid])), flush=True)
        if sys.argv[1] == "close":
            bus.close()
            print("closed", flush=True)
        sys.stdin.read()
    """)

    def run_child(self, how):
        folder = os.path.dirname(os.path.abspath(__file__))
        with_x = os.path.join(folder, "..", "..", "..", "scripts", "with-x.sh")
        code = self.CHILD.format(folder=folder, helper=a11y.options.helper)
        child = subprocess.Popen([with_x, "--no-wm", sys.executable, "-c", code, how],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        self.addCleanup(child.wait)
        self.addCleanup(child.stdin.close)
        # Bounded by the test file's overall limit, as a pipe read cannot time out here.
        interpreter, *pids = (int(p) for p in child.stdout.readline().split())
        self.assertEqual(len(pids), 3)
        return child, interpreter, pids

    def assert_all_gone(self, pids):
        a11y.wait_until(lambda: all(process_gone(pid) for pid in pids),
                        f"processes {pids} to end")

    def test_close_ends_the_bus_the_launcher_and_the_programs(self):
        child, _, pids = self.run_child("close")
        self.assertEqual(child.stdout.readline().strip(), "closed")
        self.assert_all_gone(pids)

    def test_killed_harness_takes_its_processes_with_it(self):
        _, interpreter, pids = self.run_child("kill")
        os.kill(interpreter, signal.SIGKILL)
        self.assert_all_gone(pids)


class RunSummaryTest(unittest.TestCase):
    """A test file whose tests were all skipped here shows as skipped, never as passed."""

    CHILD = textwrap.dedent("""
        import sys, unittest
        sys.path.insert(0, {folder!r})
        import a11y_harness as a11y

        class Cases(unittest.TestCase):
            def test_skipped(self):
                self.skipTest("cannot run here")

            def test_maybe(self):
                if {skip_all!r}:
                    self.skipTest("cannot run here either")

        sys.exit(a11y.main())
    """)

    def test_the_closing_line_and_exit_code_tell_skipped_tests(self):
        folder = os.path.dirname(os.path.abspath(__file__))
        with_x = os.path.join(folder, "..", "..", "..", "scripts", "with-x.sh")
        cases = [
            # skip every test, closing line, exit code
            (True, "0 passed, 0 failed, 2 skipped", a11y.SKIPPED_EXIT),
            (False, "1 passed, 0 failed, 1 skipped", 0),
        ]
        for skip_all, closing, exit_code in cases:
            with self.subTest(skip_all=skip_all):
                code = self.CHILD.format(folder=folder, skip_all=skip_all)
                child = subprocess.run([with_x, "--no-wm", sys.executable, "-c", code],
                                       stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                       check=False)
                self.assertEqual(child.stdout.strip().splitlines()[-1], closing, child.stdout)
                self.assertEqual(child.returncode, exit_code, child.stdout)


def options(parser):
    parser.add_argument("--helper", required=True, help="the capture tests' helper program")


if __name__ == "__main__":
    sys.exit(a11y.main(options))
