#!/usr/bin/python3
"""The settings window driven as its users drive it: a screen reader's actions, the keyboard alone,
the mouse wheel, and the window manager's minimising. Nothing there may move the history limit
except a deliberate step of 50, since every new limit trims the history at once."""

import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import a11y_harness as a11y  # noqa: E402
from quillbank_test import QuillbankCase, limit_text, options, texts  # noqa: E402

WHEEL_UP, WHEEL_DOWN = 4, 5


def x_window_of(pid, title):
    """The X window of process pid titled title."""

    def found():
        output = subprocess.run(["xdotool", "search", "--all", "--pid", str(pid), "--name",
                                 f"^{title}$"], capture_output=True, text=True, timeout=30).stdout
        windows = output.split()
        return windows[0] if len(windows) == 1 else None

    return a11y.wait_until(found, f"the X window {title!r}")


def wm_state(window):
    """The ICCCM state the window manager gives the window: "Normal", "Iconic" or "Withdrawn"."""
    output = subprocess.run(["xprop", "-id", window, "WM_STATE"], capture_output=True, text=True,
                            timeout=30).stdout
    for line in output.splitlines():
        if "window state:" in line:
            return line.split(":", 1)[1].strip()
    return None


def active_window():
    return subprocess.run(["xdotool", "getactivewindow"], capture_output=True, text=True,
                          timeout=30).stdout.strip()


class SettingsCase(QuillbankCase):
    def open_settings(self, language="pt-BR"):
        self.choose_from_tray("menu.settings", language)
        title = texts(language)["settings.window.title"]
        self.window = a11y.wait_for_node(self.app, name=title)
        a11y.wait_until(lambda: a11y.has_state(self.window, "active"), "the settings active")
        return self.window

    def stepper(self):
        return a11y.wait_for_node(self.window, role="spin button")

    def recorder(self):
        return a11y.wait_for_node(self.window, role="push button")

    def stored_limit(self):
        return self.preferences().get("historyLimit", 500)

    def wait_for_limit(self, limit):
        try:
            a11y.wait_until(lambda: self.stored_limit() == limit, f"the limit {limit} stored")
        except a11y.WaitTimeout as timeout:
            raise AssertionError(f"{timeout}; stored: {self.stored_limit()}") from None
        a11y.wait_until(lambda: a11y.value_of(self.stepper()) == limit, f"the stepper at {limit}")

    def wait_for_focus(self, node, what):
        a11y.wait_until(lambda: a11y.has_state(node, "focused"), f"the focus on {what}")

    def click_up_button(self):
        extents = self.stepper().queryComponent().getExtents(a11y.a11y_tree.pyatspi.DESKTOP_COORDS)
        a11y.click_at(extents.x + extents.width - 6, extents.y + extents.height // 4)


class StepperTest(SettingsCase):
    def test_increase_and_decrease_step_by_fifty_within_the_range(self):
        self.start()
        self.open_settings()
        stepper = self.stepper()
        steps = [
            # (what a screen reader does, the limit afterwards)
            (lambda: a11y.do_action(stepper, "Decrease"), 450),
            (lambda: a11y.do_action(stepper, "Increase"), 500),
            (lambda: a11y.do_action(stepper, "Increase"), 550),
            (lambda: a11y.set_value(stepper, 50), 50),
            (lambda: a11y.do_action(stepper, "Decrease"), 10),
            # Nothing below 10: one step up from there is 60.
            (lambda: a11y.do_action(stepper, "Decrease"), 10),
            (lambda: a11y.do_action(stepper, "Increase"), 60),
            (lambda: a11y.set_value(stepper, 9990), 9990),
            (lambda: a11y.do_action(stepper, "Increase"), 10000),
            (lambda: a11y.do_action(stepper, "Increase"), 10000),
            (lambda: a11y.do_action(stepper, "Decrease"), 9950),
        ]
        for action, limit in steps:
            action()
            self.wait_for_limit(limit)
        self.assertEqual(a11y.name_of(stepper), limit_text(texts("pt-BR"), 9950))
        # A screen reader that steps by itself steps as the buttons do.
        self.assertEqual(stepper.queryValue().minimumIncrement, 50)

    def test_its_number_cannot_be_written_through_the_bus(self):
        self.start()
        self.open_settings()
        stepper = self.stepper()
        # Where the stepper offers its text for editing at all, the edit is refused.
        try:
            editable = stepper.queryEditableText()
        except NotImplementedError:
            editable = None
        if editable is not None:
            editable.setTextContents("1")
            editable.insertText(0, "1", 1)
        # An edited number would be taken at the next step.
        self.click_up_button()
        self.wait_for_limit(550)

    def test_the_wheel_over_the_stepper_changes_nothing(self):
        self.start()
        self.open_settings()
        stepper = self.stepper()
        a11y.xdotool("mousemove", "--sync", *a11y.center_of(stepper))
        a11y.xdotool("click", "--repeat", "10", WHEEL_DOWN)
        a11y.xdotool("click", "--repeat", "3", WHEEL_UP)
        # The wheel gave it no focus either, so Down goes nowhere.
        a11y.key("Down")
        # A click on its up button comes after all of them: had the wheel or the key moved the
        # limit, it would now be something other than 550.
        self.click_up_button()
        self.wait_for_limit(550)


class KeyboardTest(SettingsCase):
    def test_no_control_has_the_keys_when_the_window_opens_again(self):
        self.start()
        self.open_settings()
        # The stepper takes keys once the user has put the focus there.
        a11y.click(self.stepper())
        self.wait_for_focus(self.stepper(), "the stepper")
        a11y.key("Up")
        self.wait_for_limit(550)
        a11y.key("ctrl+w")
        a11y.wait_until(lambda: not a11y.is_showing(self.window), "the settings closed")

        for opening in range(2):
            with self.subTest(opening=opening):
                self.open_settings()
                # A stray key right after opening goes to no control.
                a11y.key("Down")
                a11y.key("Page_Down")
                # Tab reaches the recorder first, then the stepper.
                a11y.key("Tab")
                self.wait_for_focus(self.recorder(), "the recorder")
                a11y.key("Tab")
                self.wait_for_focus(self.stepper(), "the stepper")
                a11y.key("Up")
                self.wait_for_limit(600 + 50 * opening)
                a11y.key("Escape")
                a11y.wait_until(lambda: not a11y.is_showing(self.window), "the settings closed")

    def test_tab_reaches_every_control_in_order(self):
        self.start()
        window = self.open_settings()
        table = texts("pt-BR")
        chain = [
            self.recorder(),
            self.stepper(),
            a11y.wait_for_node(window, role="check box", name=table["settings.launchAtLogin"]),
            a11y.wait_for_node(window, role="combo box"),
        ]
        for round_trip in range(2):
            for node in chain:
                a11y.key("Tab")
                self.wait_for_focus(node, f"[{a11y.role_of(node)}] {node.name!r}")
        a11y.screenshot("settings-focus-on-picker")
        for node in reversed(chain[:-1]):
            a11y.key("shift+Tab")
            self.wait_for_focus(node, f"[{a11y.role_of(node)}] {node.name!r}")


class RecorderTest(SettingsCase):
    def test_a_push_button_started_by_space_or_return_and_cancelled_by_escape(self):
        self.start()
        window = self.open_settings()
        table = texts("pt-BR")
        recorder = self.recorder()
        shown = a11y.name_of(recorder)
        self.assertTrue(shown)
        self.assertIn("Press", a11y.action_names(recorder))

        a11y.key("Tab")
        self.wait_for_focus(recorder, "the recorder")
        a11y.screenshot("settings-recorder-focused")
        for start_key in ("space", "Return", "KP_Enter"):
            with self.subTest(key=start_key):
                a11y.key(start_key)
                a11y.wait_until(lambda: a11y.name_of(recorder) == table["recorder.recording"],
                                "the recorder recording")
                # Escape while recording cancels the recording and leaves the window open.
                a11y.key("Escape")
                a11y.wait_until(lambda: a11y.name_of(recorder) == shown, "the recording ended")
                self.assertTrue(a11y.is_showing(window))
                # Started from the keyboard, it keeps the focus for the next try.
                self.wait_for_focus(recorder, "the recorder")

        # The screen reader's press starts it as well, and the keys are recorded.
        a11y.do_action(recorder, "Press")
        a11y.wait_until(lambda: a11y.name_of(recorder) == table["recorder.recording"],
                        "the recorder recording")
        a11y.key("ctrl+alt+k")
        a11y.wait_until(lambda: self.preferences().get("hotkeyModifiers") == 0x1800,
                        "the hot key stored")
        a11y.wait_until(lambda: a11y.name_of(recorder) == self.preferences()["hotkeyDisplay"],
                        "the recorder showing the new hot key")

        # Idle, Escape closes the window.
        a11y.key("Escape")
        a11y.wait_until(lambda: not a11y.is_showing(window), "the settings closed")


class MinimisedTest(SettingsCase):
    def test_the_tray_entry_brings_a_minimised_window_back(self):
        self.start()
        self.open_settings()
        title = texts("pt-BR")["settings.window.title"]
        window = x_window_of(self.program.pid, title)
        a11y.xdotool("windowminimize", "--sync", window)
        a11y.wait_until(lambda: wm_state(window) == "Iconic", "the settings minimised")

        self.open_settings()
        a11y.wait_until(lambda: wm_state(window) == "Normal", "the settings shown again")
        a11y.wait_until(lambda: int(active_window() or 0) == int(window, 0),
                        "the settings the active window")
        a11y.screenshot("settings-restored")


if __name__ == "__main__":
    sys.exit(a11y.main(options))
