"""Drives the real praxo32 and drugdesk windows as a person does.

A Session is a private X display (Xvfb) with a window manager (openbox), a session D-Bus and the
accessibility bus, in which the programs run with Qt's accessibility switched on. Controls are found
through AT-SPI by their role and accessible name, and used with the real mouse and keyboard (xdotool):
a click lands at the centre of the control as it is drawn on the screen, text is typed key by key.

Only the standard library and Debian's python3-pyatspi are used.
"""

import ctypes
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time

# Modal windows are found before the main window: the main window holds many texts of its own.
WINDOW_ROLES = ("alert", "dialog", "file chooser", "frame", "window")


def keysym(char):
    """The X keysym of a character: Latin-1 has its own codes, the rest of Unicode 0x1000000 + code."""
    code = ord(char)
    return code if 0x20 <= code <= 0xFF else 0x1000000 + code


def _end_with_parent():
    """Run in each child before it starts: it gets SIGTERM when this process dies, however it dies (a
    test-runner timeout kills with SIGKILL), so that no display or bus is left behind."""
    PR_SET_PDEATHSIG = 1
    try:
        ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)
    except (OSError, AttributeError):
        pass


class Failure(Exception):
    """A check of the scenario failed; the message says what was expected and what was seen."""


def strip_accel(text):
    """A caption as a screen reader says it: without the '&' that marks the access letter."""
    return re.sub(r"&(.)", r"\1", text or "")


class Program:
    """A program running in the session: started by the suite (popen) or by another program (pid only)."""

    def __init__(self, session, name, popen=None, pid=None):
        self.session = session
        self.name = name
        self.popen = popen
        self._pid = pid

    @property
    def pid(self):
        return self.popen.pid if self.popen else self._pid

    def running(self):
        if self.popen:
            return self.popen.poll() is None
        try:
            with open("/proc/%d/stat" % self._pid) as stat:
                return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
        except (OSError, IndexError):
            return False

    def wait_exit(self, timeout):
        if self.popen:
            try:
                return self.popen.wait(timeout=timeout)
            except subprocess.TimeoutExpired:
                return None
        deadline = time.monotonic() + timeout
        while self.running():
            if time.monotonic() > deadline:
                return None
            time.sleep(0.1)
        return 0

    def stop(self):
        if not self.running():
            return
        if self.popen:
            self.popen.terminate()
            if self.wait_exit(5) is None:
                self.popen.kill()
                self.popen.wait()
        else:
            os.kill(self._pid, signal.SIGTERM)
            self.wait_exit(5)


class Session:
    """Xvfb + openbox + session D-Bus + AT-SPI bus; programs started in it are driven by AT-SPI and xdotool."""

    def __init__(self, workdir, screen="1280x1024x24", type_delay_ms=90):
        self.workdir = workdir
        self.screen = screen
        self.type_delay_ms = max(70, type_delay_ms)
        self.display = None
        self.bus_address = None
        self._daemons = []  # (name, Popen), stopped in reverse order
        self.programs = []
        self.pyatspi = None
        os.makedirs(workdir, exist_ok=True)
        self.runtime_dir = tempfile.mkdtemp(prefix="runtime-", dir=workdir)
        os.chmod(self.runtime_dir, 0o700)

    # ---- start and stop ------------------------------------------------------------------------------

    def start(self):
        self._start_x()
        self._map_accented_keys()
        self._start_window_manager()
        self._start_buses()
        os.environ["DISPLAY"] = self.display
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        os.environ["XDG_RUNTIME_DIR"] = self.runtime_dir
        import pyatspi  # reads the session bus address from the environment on first use

        self.pyatspi = pyatspi
        return self

    def _daemon(self, name, argv, **kw):
        popen = subprocess.Popen(argv, stdin=subprocess.DEVNULL, start_new_session=True,
                                 preexec_fn=_end_with_parent, **kw)
        self._daemons.append((name, popen))
        return popen

    def _start_x(self):
        # Displays from 140 up, away from the small numbers people and other suites pick by hand; a number
        # taken meanwhile makes Xvfb fail at once, and the next one is tried.
        log = open(os.path.join(self.workdir, "xvfb.log"), "wb")
        for number in range(140, 240):
            if os.path.exists("/tmp/.X%d-lock" % number) or os.path.exists("/tmp/.X11-unix/X%d" % number):
                continue
            read_fd, write_fd = os.pipe()
            popen = self._daemon("Xvfb", ["Xvfb", ":%d" % number, "-displayfd", str(write_fd), "-screen", "0",
                                          self.screen, "-nolisten", "tcp", "-noreset"],
                                 pass_fds=(write_fd,), stdout=log, stderr=log)
            os.close(write_fd)
            with os.fdopen(read_fd, "rb") as pipe:
                ready = pipe.readline().strip()  # empty when Xvfb gave up
            if ready and popen.poll() is None:
                self.display = ":" + ready.decode()
                return
            popen.wait()
            self._daemons.pop()
        raise RuntimeError("Xvfb did not start on any display from :140 (see xvfb.log)")

    def _map_accented_keys(self):
        """Gives the French letters and signs keys of their own on the display's keyboard. Otherwise xdotool
        types "é" by remapping a spare key for the time of one press, and a program that reads the press
        after the mapping is undone (a loaded machine) gets another character."""
        x11 = ctypes.CDLL("libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
        x11.XGetKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int,
                                            ctypes.POINTER(ctypes.c_int)]
        x11.XChangeKeyboardMapping.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                               ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
        x11.XDisplayKeycodes.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                         ctypes.POINTER(ctypes.c_int)]
        for name in ("XSync", "XFree", "XCloseDisplay"):
            getattr(x11, name).argtypes = [ctypes.c_void_p] + ([ctypes.c_int] if name == "XSync" else [])
        display = x11.XOpenDisplay(self.display.encode())
        if not display:
            raise RuntimeError("cannot open display %s" % self.display)
        try:
            low, high = ctypes.c_int(), ctypes.c_int()
            x11.XDisplayKeycodes(display, ctypes.byref(low), ctypes.byref(high))
            per = ctypes.c_int()
            count = high.value - low.value + 1
            table = x11.XGetKeyboardMapping(display, low.value, count, ctypes.byref(per))
            free = [low.value + k for k in range(count)
                    if all(table[k * per.value + i] == 0 for i in range(per.value))]
            x11.XFree(table)
            letters = "àâäçéèêëîïôöùûüÿæœ"
            pairs = [(c, c.upper()) for c in letters] + [(c, c) for c in "°µ«»²"]
            for keycode, (lower, upper) in zip(free, pairs):
                syms = (ctypes.c_ulong * 2)(keysym(lower), keysym(upper))
                x11.XChangeKeyboardMapping(display, keycode, 2, syms, 1)
            x11.XSync(display, 0)
        finally:
            x11.XCloseDisplay(display)

    def base_env(self):
        env = dict(os.environ)
        env.update({
            "DISPLAY": self.display or "",
            "HOME": os.path.join(self.workdir, "home"),
            "XDG_RUNTIME_DIR": self.runtime_dir,
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        })
        os.makedirs(env["HOME"], exist_ok=True)
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        for name in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "SESSION_MANAGER", "XAUTHORITY"):
            env.pop(name, None)
        return env

    def _start_window_manager(self):
        # Without a window manager no window becomes active, Qt sends no focus events and everything done
        # "on leaving a box" silently does not happen.
        log = open(os.path.join(self.workdir, "openbox.log"), "wb")
        self._daemon("openbox", ["openbox", "--sm-disable"], env=self.base_env(), stdout=log, stderr=log)
        self.wait_until(lambda: "window id #" in self._run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]),
                        30, "openbox to take the screen")

    def _start_buses(self):
        read_fd, write_fd = os.pipe()
        log = open(os.path.join(self.workdir, "dbus.log"), "wb")
        self._daemon("dbus-daemon", ["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     "--print-address=%d" % write_fd],
                     env=self.base_env(), pass_fds=(write_fd,), stdout=log, stderr=log)
        os.close(write_fd)
        with os.fdopen(read_fd, "rb") as pipe:
            self.bus_address = pipe.readline().decode().strip()
        if not self.bus_address:
            raise RuntimeError("dbus-daemon did not start (see dbus.log)")
        self._daemon("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                     env=self.base_env(), stdout=log, stderr=log)
        ask = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
               "org.a11y.Bus.GetAddress"]
        self.wait_until(lambda: "unix:" in self._run(ask, env=self.base_env()), 30, "the accessibility bus")

    def stop(self):
        for program in reversed(self.programs):
            program.stop()
        for name, popen in reversed(self._daemons):
            # The leader first, so that it can end and reap what it started (the accessibility bus
            # launcher its own bus); then whatever is left of its process group.
            if popen.poll() is None:
                popen.terminate()
                try:
                    popen.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    popen.kill()
                    popen.wait()
            try:
                os.killpg(popen.pid, signal.SIGTERM)
            except (ProcessLookupError, PermissionError):
                pass
        self._daemons = []
        shutil.rmtree(self.runtime_dir, ignore_errors=True)

    # ---- programs ------------------------------------------------------------------------------------

    def run_command(self, argv, env=None, timeout=120):
        """A command that finishes (no window): its output, or Failure with the output."""
        result = subprocess.run(argv, env=env or self.base_env(), stdin=subprocess.DEVNULL,
                                capture_output=True, text=True, timeout=timeout)
        if result.returncode != 0:
            raise Failure("%s ended with %d: %s%s" % (" ".join(argv), result.returncode, result.stdout,
                                                        result.stderr))
        return result.stdout

    def launch(self, name, argv, env):
        """Starts a program of the suite with accessibility on; its output goes to NAME.log."""
        env = dict(env)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        env["QT_QPA_PLATFORM"] = "xcb"
        env["QT_ACCESSIBILITY"] = "1"
        log = open(os.path.join(self.workdir, name + ".log"), "ab")
        program = Program(self, name, subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=log,
                                                       stderr=log, preexec_fn=_end_with_parent))
        self.programs.append(program)
        return program

    def attach(self, app_name, timeout=30):
        """A program that another one started (found on this session's accessibility bus by its name)."""

        def find():
            desktop = self.pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and self.name(app) == app_name:
                    return app.get_process_id()
            return None

        program = Program(self, app_name, pid=self.wait_until(find, timeout, "%s to start" % app_name))
        self.programs.append(program)
        return program

    # ---- waiting -------------------------------------------------------------------------------------

    @staticmethod
    def wait_until(predicate, timeout, what, interval=0.1):
        deadline = time.monotonic() + timeout
        last_error = None
        while True:
            try:
                value = predicate()
                if value:
                    return value
            except Exception as error:  # the accessible tree changes under our feet
                last_error = error
            if time.monotonic() > deadline:
                detail = " (last error: %s)" % last_error if last_error else ""
                raise Failure("timed out after %gs waiting for %s%s" % (timeout, what, detail))
            time.sleep(interval)

    def _run(self, argv, env=None, input_text=None):
        try:
            result = subprocess.run(argv, env=env or self.base_env(), capture_output=True, text=True,
                                    input=input_text, timeout=30)
        except subprocess.TimeoutExpired:
            return ""
        return result.stdout

    # ---- the accessible tree -------------------------------------------------------------------------

    def application(self, program, timeout=30):
        """The accessible application of a program, matched by its process id."""

        def find():
            desktop = self.pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() == program.pid:
                        return app
                except Exception:
                    continue
            return None

        return self.wait_until(find, timeout, "%s on the accessibility bus" % program.name)

    @staticmethod
    def role(acc):
        try:
            return acc.getRoleName()
        except Exception:
            return ""

    @staticmethod
    def name(acc):
        try:
            return acc.name or ""
        except Exception:
            return ""

    def showing(self, acc):
        try:
            states = acc.getState()
            return states.contains(self.pyatspi.STATE_SHOWING) and states.contains(self.pyatspi.STATE_VISIBLE)
        except Exception:
            return False

    def state(self, acc, state_name):
        return acc.getState().contains(getattr(self.pyatspi, "STATE_" + state_name.upper()))

    def children(self, acc):
        try:
            count = acc.childCount
        except Exception:
            return []
        out = []
        for i in range(count):
            try:
                child = acc.getChildAtIndex(i)
            except Exception:
                child = None
            if child is not None:
                out.append(child)
        return out

    def descendants(self, root, only_showing=True):
        """Every accessible below root, breadth first; hidden branches are skipped."""
        queue = [root]
        while queue:
            acc = queue.pop(0)
            for child in self.children(acc):
                if only_showing and not self.showing(child):
                    continue
                yield child
                queue.append(child)

    def windows(self, program):
        """The program's shown top-level windows, modal ones (alerts, dialogs) first."""
        app = self.application(program)
        tops = [w for w in self.children(app) if self.showing(w)]
        tops.sort(key=lambda w: WINDOW_ROLES.index(self.role(w)) if self.role(w) in WINDOW_ROLES else 99)
        return tops

    def matches(self, acc, role=None, name=None):
        if role is not None and self.role(acc) != role:
            return False
        if name is None:
            return True
        actual = self.name(acc)
        if hasattr(name, "search"):
            return bool(name.search(actual))
        return actual == name or strip_accel(actual) == strip_accel(name)

    def find_all(self, within, role=None, name=None):
        return [a for a in self.descendants(within) if self.matches(a, role, name)]

    def find(self, within, role=None, name=None, timeout=10, index=0):
        """The control of that role and accessible name shown inside `within` (a window or a control)."""
        what = "%s %r" % (role or "control", getattr(name, "pattern", name))

        def look():
            seen = 0
            for acc in self.descendants(within):
                if self.matches(acc, role, name):
                    if seen == index:
                        return acc
                    seen += 1
            return None

        return self.wait_until(look, timeout, what)

    def window(self, program, role=None, name=None, containing=None, timeout=15):
        """A shown top-level window of the program: by role, title, and/or a text shown in it."""
        what = "a window %s%s%s" % (role or "", " titled %r" % getattr(name, "pattern", name) if name else "",
                                    " showing %r" % containing if containing else "")

        def look():
            for w in self.windows(program):
                if not self.matches(w, role, name):
                    continue
                # A text is looked for in the dialogs: the main window holds many texts of its own.
                if containing is not None and role is None and self.role(w) == "frame":
                    continue
                if containing is None or self.shows_text(w, containing):
                    return w
            return None

        return self.wait_until(look, timeout, what)

    def window_gone(self, program, window, timeout=10):
        """Waits until that window (an accessible found earlier) is no longer shown."""
        what = "the window %r to close" % self.name(window)

        def gone():
            if not program.running():
                return True
            try:
                return not self.showing(window) or self.role(window) == ""
            except Exception:
                return True

        self.wait_until(gone, timeout, what)

    def shows_text(self, within, text):
        for acc in self.descendants(within):
            if text in self.name(acc) or (self.role(acc) in ("label", "text", "static") and text in self.text(acc)):
                return True
        return False

    def text(self, acc):
        """The text a control shows (a line edit, a memo, a label)."""
        try:
            t = acc.queryText()
            return t.getText(0, -1) or ""
        except Exception:
            return self.name(acc)

    def extents(self, acc):
        e = acc.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    def describe(self, acc):
        try:
            return "%s %r at %s" % (self.role(acc), self.name(acc), self.extents(acc))
        except Exception:
            return "%s %r" % (self.role(acc), self.name(acc))

    def dump(self, root, depth=0, out=None, only_showing=True):
        """The accessible tree as indented lines, for reading when a control cannot be found."""
        out = out if out is not None else []
        for child in self.children(root):
            if only_showing and not self.showing(child):
                continue
            text = ""
            if self.role(child) in ("text", "label"):
                text = " = %r" % self.text(child)[:80]
            out.append("  " * depth + self.describe(child) + text)
            self.dump(child, depth + 1, out, only_showing)
        return out

    # ---- input as a person ---------------------------------------------------------------------------

    def xdotool(self, *args):
        result = subprocess.run(["xdotool", *args], env=self.base_env(), capture_output=True, text=True,
                                timeout=60)
        return result.stdout.strip()

    def centre(self, acc):
        x, y, w, h = self.extents(acc)
        if w <= 0 or h <= 0:
            raise Failure("%s has no area on the screen" % self.describe(acc))
        return x + w // 2, y + h // 2

    def click(self, acc, button=1, double=False, settle=0.3):
        x, y = self.centre(acc)
        self.click_at(x, y, button, double, settle)

    def click_at(self, x, y, button=1, double=False, settle=0.3):
        self.xdotool("mousemove", "--sync", str(x), str(y))
        time.sleep(0.05)
        if double:
            self.xdotool("click", "--repeat", "2", "--delay", "80", str(button))
        else:
            self.xdotool("click", str(button))
        time.sleep(settle)

    def type(self, text, settle=0.2):
        """Types text key by key (the accented letters have keys of their own, see _map_accented_keys)."""
        self.xdotool("type", "--delay", str(self.type_delay_ms), "--", text)
        time.sleep(settle)

    def key(self, *keys, settle=0.3):
        self.xdotool("key", "--delay", str(self.type_delay_ms), *keys)
        time.sleep(settle)

    def active_window(self):
        """X id and title of the window that has the keyboard."""
        wid = self.xdotool("getactivewindow")
        return wid, (self.xdotool("getwindowname", wid) if wid else "")

    def wait_active(self, caption, timeout=10):
        """Waits until the window titled `caption` has the keyboard; returns its X id and full title (which
        may carry more than the caption: the caller judges that)."""

        def active():
            wid, title = self.active_window()
            return (wid, title) if title.startswith(caption) else None

        return self.wait_until(active, timeout, "the window %r to have the keyboard" % caption)

    # ---- clipboard -----------------------------------------------------------------------------------

    def set_clipboard(self, text):
        """Puts text on the X clipboard from another process (xclip stays to serve it)."""
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], env=self.base_env(), input=text.encode(),
                       stderr=subprocess.DEVNULL, check=True, timeout=10)

    def clipboard(self):
        result = subprocess.run(["xclip", "-selection", "clipboard", "-o"], env=self.base_env(),
                                capture_output=True, timeout=10)
        return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else ""

    # ---- pictures ------------------------------------------------------------------------------------

    def screenshot(self, path, window_id=None):
        """A PNG of one window with its frame, or of the whole screen."""
        argv = ["import", "-window", "root", path] if not window_id else ["import", "-frame", "-window",
                                                                           window_id, path]
        subprocess.run(argv, env=self.base_env(), capture_output=True, timeout=60, check=True)
        return path

    def screen_pixels(self, x, y, w, h):
        """The RGB pixels of a screen rectangle, as rows of (r, g, b)."""
        data = subprocess.run(["import", "-window", "root", "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage",
                               "-depth", "8", "ppm:-"], env=self.base_env(), capture_output=True, timeout=60,
                              check=True).stdout
        return parse_ppm(data)


def parse_ppm(data):
    """Rows of (r, g, b) from a binary PPM (P6, 8 bits)."""
    fields = []
    pos = 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos) + 1
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    pos += 1
    width, height = int(fields[1]), int(fields[2])
    rows = []
    for r in range(height):
        start = pos + r * width * 3
        row = data[start:start + width * 3]
        rows.append([tuple(row[i:i + 3]) for i in range(0, len(row), 3)])
    return rows
