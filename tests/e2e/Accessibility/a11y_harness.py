"""Reads a running program's windows and controls from outside, as a screen reader does.

An AccessibilityBus starts a private D-Bus session bus and the AT-SPI bus launcher on it, then
starts programs with the environment under which Qt registers them on the accessibility bus.
Everything it starts is ended by close(), and also by the kernel should this interpreter die first.

Meant to run inside scripts/with-x.sh, which provides the X server, the window manager and fresh XDG
folders. Qt must see DBUS_SESSION_BUS_ADDRESS but not AT_SPI_BUS_ADDRESS: given the latter, Qt 6.4
connects to the accessibility bus and never registers the application there. QT_ACCESSIBILITY=1
alone does nothing; QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 switches the bridge on without a screen
reader's setting.

pyatspi reads the bus address once, when it is first used, so it is imported only after the private
bus is up and then handed to a11y_tree, which reads and drives the tree; tests reach both through
this module and never import pyatspi themselves.
"""

import argparse
import atexit
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

import a11y_tree
from a11y_tree import *  # noqa: F403 - the tests reach the whole harness through this module

LAUNCHER_CANDIDATES = (
    "/usr/libexec/at-spi-bus-launcher",
    "/usr/lib/at-spi2-core/at-spi-bus-launcher",
)

# What the command line gave the test file: options of main(), read by the tests.
options = argparse.Namespace()

# The bus that main() starts for the test file's run.
bus = None


# ---------------------------------------------------------------------------------------------
# Artifacts


def screenshot(name):
    """Saves the whole screen under the artifacts folder (option --artifacts); returns the path."""
    folder = getattr(options, "artifacts", None)
    if not folder or shutil.which("import") is None:
        return None
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, f"{name}.png")
    subprocess.run(["import", "-window", "root", path], timeout=30,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return path


# ---------------------------------------------------------------------------------------------
# The bus and the programs on it


def _spawn(argv, log_path, env=None, stdout=None, stdin=subprocess.DEVNULL):
    """Starts argv in a process group of its own, ended by SIGTERM when this interpreter dies."""
    log = open(log_path, "ab")
    try:
        return subprocess.Popen(
            ["setpriv", "--pdeathsig", "TERM", "--", *argv],
            env=env,
            stdin=stdin,
            stdout=stdout if stdout is not None else log,
            stderr=log,
            start_new_session=True,
        )
    finally:
        log.close()


def _end(process, grace=5.0):
    """Ends process and its process group: SIGTERM, then SIGKILL after grace seconds."""
    if process is None:
        return
    for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, grace)):
        try:
            os.killpg(process.pid, sig)
        except ProcessLookupError:
            pass
        try:
            process.wait(timeout=wait)
            break
        except subprocess.TimeoutExpired:
            continue
    # Members of the group that outlive its leader (a bus the launcher started).
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    if process.stdout is not None:
        process.stdout.close()


_BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class Program:
    """A program started on the bus; its application node once it has registered."""

    def __init__(self, bus, argv, env, log_path, capture_stdout):
        self.argv = argv
        self.env = env
        self.log_path = log_path
        self._bus = bus
        self._buffer = b""
        self.process = _spawn(argv, log_path, env=env,
                              stdout=subprocess.PIPE if capture_stdout else None)
        self._application = None

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    def application(self, timeout=DEFAULT_TIMEOUT):
        """Waits until the program has registered on the accessibility bus; its application node."""
        if self._application is None:
            def registered():
                if not self.running():
                    raise AssertionError(f"{self.argv[0]} ended with {self.process.returncode}")
                return self._bus.application_of(self.pid)
            try:
                self._application = wait_until(registered, f"{self.argv[0]} on the bus", timeout)
            except AssertionError as error:
                raise AssertionError(f"{error}\nits output:\n{self.log()}") from None
        return self._application

    def read_line(self, timeout=DEFAULT_TIMEOUT):
        """The next line the program writes on its standard output (capture_stdout=True)."""
        deadline = time.monotonic() + timeout
        while b"\n" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                raise WaitTimeout(f"no line from {self.argv[0]} within {timeout:g} s")
            ready, _, _ = select.select([self.process.stdout], [], [], left)
            if ready:
                chunk = os.read(self.process.stdout.fileno(), 65536)
                if not chunk:
                    raise WaitTimeout(f"{self.argv[0]} closed its output")
                self._buffer += chunk
        line, self._buffer = self._buffer.split(b"\n", 1)
        return line.decode("utf-8", "replace")

    def wait_for_line(self, wanted, timeout=DEFAULT_TIMEOUT):
        """Reads lines until one equals wanted; the lines before it are dropped."""
        deadline = time.monotonic() + timeout
        seen = []
        while True:
            try:
                line = self.read_line(max(0.0, deadline - time.monotonic()))
            except WaitTimeout as error:
                raise WaitTimeout(f"{error}; wanted {wanted!r}, read {seen}") from None
            if line == wanted:
                return line
            seen.append(line)

    def log(self):
        try:
            with open(self.log_path, "rb") as log:
                return log.read().decode("utf-8", "replace")[-4000:]
        except OSError:
            return ""

    def stop(self):
        _end(self.process)
        self._bus.forget(self)


class AccessibilityBus:
    """A private session bus with the AT-SPI bus launcher on it; a context manager."""

    def __init__(self):
        self.address = None
        self.accessibility_address = None
        self.scratch = None
        self._bus = None
        self._launcher = None
        self._programs = []
        self._helpers = []
        self._popups = []
        self._listening = False

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    # -- start and end

    def start(self):
        base = os.environ.get("XDG_RUNTIME_DIR") or None
        self.scratch = tempfile.mkdtemp(prefix="a11y.", dir=base)
        atexit.register(self.close)
        try:
            self._start_bus()
            self._start_launcher()
            # Ours alone: the programs get the session bus and find this bus through it.
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.address
            os.environ["AT_SPI_BUS_ADDRESS"] = self.accessibility_address
            import pyatspi  # noqa: PLC0415 - see the module's note
            from gi.repository import GLib  # noqa: PLC0415

            a11y_tree.attach(pyatspi, GLib)
            # Registered before any program starts, so that every program reports this event.
            pyatspi.Registry.registerEventListener(self._on_showing, "object:state-changed:showing")
            self._listening = True
            wait_until(lambda: pyatspi.Registry.getDesktop(0) is not None,
                       "the accessibility registry")
        except BaseException:
            self.close()
            raise

    def _start_bus(self):
        config = os.path.join(self.scratch, "session.conf")
        with open(config, "w", encoding="utf-8") as out:
            out.write(_BUS_CONFIG.format(socket=os.path.join(self.scratch, "bus")))
        self._bus = _spawn(["dbus-daemon", "--nofork", "--nopidfile", f"--config-file={config}",
                            "--print-address=1"],
                           os.path.join(self.scratch, "session-bus.log"), stdout=subprocess.PIPE)
        ready, _, _ = select.select([self._bus.stdout], [], [], DEFAULT_TIMEOUT)
        line = self._bus.stdout.readline().decode().strip() if ready else ""
        if not line:
            raise RuntimeError("the session bus did not start: "
                               + self._read_log("session-bus.log"))
        self.address = line

    def _start_launcher(self):
        launcher = next((path for path in LAUNCHER_CANDIDATES if os.access(path, os.X_OK)), None)
        if launcher is None:
            raise RuntimeError("at-spi-bus-launcher is missing (Debian package at-spi2-core)")
        env = self._base_environment()
        env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        self._launcher = _spawn([launcher, "--launch-immediately"],
                                os.path.join(self.scratch, "launcher.log"), env=env)
        from gi.repository import Gio, GLib  # noqa: PLC0415 - no pyatspi involved yet

        connection = Gio.DBusConnection.new_for_address_sync(
            self.address,
            Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT
            | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION,
            None, None)

        def address():
            if self._launcher.poll() is not None:
                raise RuntimeError("the AT-SPI bus launcher ended: "
                                   + self._read_log("launcher.log"))
            reply = connection.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus",
                                         "GetAddress", None, GLib.VariantType("(s)"),
                                         Gio.DBusCallFlags.NO_AUTO_START, 2000, None)
            return reply.unpack()[0]

        self.accessibility_address = wait_until(address, "the AT-SPI bus launcher")
        connection.close_sync(None)

    def close(self):
        for program in list(self._programs):
            program.stop()
        for helper in self._helpers:
            _end(helper)
        self._helpers = []
        if self._listening:
            try:
                a11y_tree.pyatspi.Registry.deregisterEventListener(self._on_showing,
                                                         "object:state-changed:showing")
            except Exception:  # noqa: BLE001 - the registry may be gone already
                pass
            self._listening = False
        _end(self._launcher)
        _end(self._bus)
        self._launcher = self._bus = None
        if self.scratch:
            shutil.rmtree(self.scratch, ignore_errors=True)
            self.scratch = None

    def process_ids(self):
        """The processes of the bus and the launcher, for the tests of the harness itself."""
        return [p.pid for p in (self._bus, self._launcher) if p is not None]

    # -- programs

    def _base_environment(self):
        env = dict(os.environ)
        env.pop("AT_SPI_BUS_ADDRESS", None)
        return env

    def start_program(self, argv, extra_env=None, capture_stdout=False):
        env = self._base_environment()
        env["DBUS_SESSION_BUS_ADDRESS"] = self.address
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env.update(extra_env or {})
        log_path = os.path.join(self.scratch, f"program-{len(self._programs)}.log")
        program = Program(self, [str(part) for part in argv], env, log_path, capture_stdout)
        self._programs.append(program)
        return program

    def copy_text(self, text):
        """Puts text on the clipboard (the CLIPBOARD selection) as another program would.

        The xclip that owns it serves it until the next copy takes the selection; close() ends
        whichever are left.
        """
        self._helpers = [helper for helper in self._helpers if helper.poll() is None]
        helper = _spawn(["xclip", "-quiet", "-selection", "clipboard", "-i"],
                        os.path.join(self.scratch, "xclip.log"), stdin=subprocess.PIPE)
        self._helpers.append(helper)
        helper.stdin.write(text.encode("utf-8"))
        helper.stdin.close()

    def forget(self, program):
        if program in self._programs:
            self._programs.remove(program)

    def applications(self):
        desktop = a11y_tree.pyatspi.Registry.getDesktop(0)
        desktop.clearCache()
        return [app for app in (desktop.getChildAtIndex(i) for i in range(desktop.childCount))
                if app is not None]

    def application_of(self, pid):
        for app in self.applications():
            try:
                if app.get_process_id() == pid:
                    return app
            except Exception:  # noqa: BLE001 - an application that just left the bus
                continue
        return None

    # -- popups

    def _on_showing(self, event):
        if event.detail1 == 1:
            self._popups.append(event.source)

    def popup_mark(self):
        """A mark for wait_for_popup: only popups shown after it count."""
        pump_events()
        return len(self._popups)

    def wait_for_popup(self, mark, pid=None, roles=("popup menu", "menu"), timeout=DEFAULT_TIMEOUT):
        """The first popup (by default a menu) reported shown after mark, of the program pid.

        Popup menus are not children of their application in the tree; only their "showing"
        event tells that one has opened.
        """

        def shown():
            for source in self._popups[mark:]:
                try:
                    if role_of(source) not in roles:
                        continue
                    if pid is not None and source.get_process_id() != pid:
                        continue
                    if is_showing(source):
                        return source
                except Exception:  # noqa: BLE001 - a popup that has closed again
                    continue
            return None

        return wait_until(shown, f"a popup of role {roles}", timeout)

    def open_tray_menu(self, program, button=3, timeout=DEFAULT_TIMEOUT):
        """Clicks the program's tray icon (scripts/with-x.sh --tray runs the host); its menu.

        A click that opened nothing within a few seconds is made again, as a user would: an icon
        just docked can be on screen before the embedding that brings it its clicks is complete.
        """
        deadline = time.monotonic() + timeout
        while True:
            center = wait_until(lambda: tray_icon_center(program.pid),
                                "the icon to dock in the tray", timeout)
            mark = self.popup_mark()
            click_at(*center, button=button)
            remaining = deadline - time.monotonic()
            try:
                return self.wait_for_popup(mark, pid=program.pid, timeout=min(5, max(remaining, 1)))
            except WaitTimeout:
                if time.monotonic() >= deadline:
                    raise

    def _read_log(self, name):
        try:
            with open(os.path.join(self.scratch, name), "rb") as log:
                return log.read().decode("utf-8", "replace")[-2000:]
        except OSError:
            return ""


# ---------------------------------------------------------------------------------------------
# The tray


_GEOMETRY = re.compile(r"(\d+)x(\d+)[+-]\S*\s+\+?(-?\d+)\+(-?\d+)\s*$")


def _window_pid(window_id):
    output = subprocess.run(["xprop", "-id", window_id, "_NET_WM_PID"], capture_output=True,
                            text=True, timeout=30).stdout
    match = re.search(r"=\s*(\d+)", output)
    return int(match.group(1)) if match else None


def tray_icon_center(pid):
    """The centre of the icon that process pid has docked in the tray host (trayer), or None.

    A docked icon is an X window of the program inside the tray host's window; the tree does not
    hold it.
    """
    lines = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True,
                           timeout=30).stdout.splitlines()
    ancestors = []  # (indent, line) of the windows above the current one
    for line in lines:
        stripped = line.strip()
        if not stripped.startswith("0x"):
            continue
        indent = len(line) - len(line.lstrip())
        while ancestors and ancestors[-1][0] >= indent:
            ancestors.pop()
        in_tray = any('"trayer")' in above for _, above in ancestors)
        ancestors.append((indent, stripped))
        if not in_tray or '"trayer")' in stripped or '("' not in stripped:
            continue
        match = _GEOMETRY.search(stripped)
        window = stripped.split()[0]
        if match and _window_pid(window) == pid and _is_viewable(window):
            width, height, x, y = map(int, match.groups())
            return x + width // 2, y + height // 2
    return None


def _is_viewable(window_id):
    """Whether the window and all its ancestors are mapped: the host maps a docked icon only
    once it has embedded it."""
    info = subprocess.run(["xwininfo", "-id", window_id], capture_output=True, text=True,
                          timeout=30).stdout
    return "Map State: IsViewable" in info


# ---------------------------------------------------------------------------------------------
# Running a test file


# The exit code of a test file that could not run here; CTest's SKIP_RETURN_CODE.
SKIPPED_EXIT = 77


class _CountingResult(unittest.TextTestResult):
    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.passed = 0

    def addSuccess(self, test):
        super().addSuccess(test)
        self.passed += 1

    def _keep_screen(self, test):
        path = screenshot(test.id().rsplit(".", 1)[-1] + ".failed")
        if path:
            self.stream.writeln(f"screenshot: {path}")

    def addFailure(self, test, err):
        self._keep_screen(test)
        super().addFailure(test, err)

    def addError(self, test, err):
        self._keep_screen(test)
        super().addError(test, err)


def main(describe_options=None, overall_timeout=240):
    """Runs the unittest cases of __main__ with `bus` started; prints "N passed, N failed" last
    (", N skipped" after it when tests were skipped); exit code 0, 1, or SKIPPED_EXIT when every
    test was skipped.

    describe_options(parser) adds the file's own options; their values are in this module's
    `options`. A file that runs past overall_timeout fails with a message instead of hanging.
    """
    global bus
    parser = argparse.ArgumentParser()
    parser.add_argument("--artifacts", help="folder for screenshots of failed tests")
    parser.add_argument("-k", dest="patterns", action="append", help="run only matching tests")
    if describe_options:
        describe_options(parser)
    parsed = parser.parse_args()
    vars(options).update(vars(parsed))
    if parsed.artifacts and os.path.isdir(parsed.artifacts):
        # A failure's screenshot belongs to the run that failed.
        for name in os.listdir(parsed.artifacts):
            if name.endswith(".failed.png"):
                os.remove(os.path.join(parsed.artifacts, name))

    class Interrupted(KeyboardInterrupt):
        pass

    def expired(_signum, _frame):
        raise Interrupted(f"the test file ran past {overall_timeout} s")

    def ended(_signum, _frame):
        raise Interrupted("ended by SIGTERM")

    # Both stop the run at once; the bus and the programs are ended on the way out.
    signal.signal(signal.SIGALRM, expired)
    signal.signal(signal.SIGTERM, ended)
    signal.alarm(overall_timeout)

    loader = unittest.TestLoader()
    if parsed.patterns:
        loader.testNamePatterns = [f"*{pattern}*" for pattern in parsed.patterns]
    suite = loader.loadTestsFromModule(sys.modules["__main__"])
    result = _CountingResult(unittest.runner._WritelnDecorator(sys.stdout), True, 2)
    interrupted = None
    bus = AccessibilityBus()
    result.startTestRun()
    try:
        try:
            bus.start()
        except Exception as error:  # noqa: BLE001 - reported as the run's failure below
            raise Interrupted(f"the accessibility bus did not start: {error}") from error
        suite.run(result)
    except Interrupted as error:
        interrupted = error
    finally:
        signal.alarm(0)
        bus.close()
        result.stopTestRun()
    result.printErrors()
    failed = len(result.failures) + len(result.errors) + len(result.unexpectedSuccesses)
    if interrupted is not None:
        print(f"stopped: {interrupted}", flush=True)
        failed += 1
    elif result.testsRun == 0:
        print("no tests ran", flush=True)
        failed += 1
    skipped = len(result.skipped)
    print(f"{result.passed} passed, {failed} failed" + (f", {skipped} skipped" if skipped else ""),
          flush=True)
    if failed:
        return 1
    # A file whose every test was skipped here ran nothing: ctest shows it as skipped.
    return SKIPPED_EXIT if result.passed == 0 and skipped else 0
