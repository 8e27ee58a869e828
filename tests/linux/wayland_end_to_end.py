#!/usr/bin/python3
"""The program as a native Wayland client, worked through AT-SPI (X tools do not reach Wayland
windows): what the window asks the compositor for (its fixed size, title and application id),
a convert with its completion box, a convert that fails with its error box, and ВЫХОД.

    wayland_end_to_end.py PROGRAM WRITE_EXPECTED_SAMPLES PROTOCOL_LOG
        (inside wayland_session.sh: WAYLAND_DISPLAY set, no DISPLAY)

Runs itself again inside a private D-Bus session, as accessibility_test.py does, whose helpers
it shares. PROTOCOL_LOG keeps the program's side of the Wayland protocol (WAYLAND_DEBUG).
"""
import ctypes
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from accessibility_test import (CAPTION, SAMPLES, TITLE, WINDOW, check, failures,  # noqa: E402
                                wait_for)
import expected_layout  # noqa: E402  (on the path accessibility_test puts it on)

CLIENT = WINDOW["client"]

PR_SET_CHILD_SUBREAPER = 36


def outer(argv):
    """Runs the test in a D-Bus session of its own and reaps whatever that session leaves."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    status = subprocess.call(["dbus-run-session", "--", sys.executable, __file__, "--inside"]
                             + argv)
    me = str(os.getpid())
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                if stat.read().rsplit(")", 1)[1].split()[1] == me:
                    os.kill(int(pid), signal.SIGTERM)
        except OSError:
            continue
    while True:
        try:
            os.waitpid(-1, 0)
        except ChildProcessError:
            return status


def requests(log, interface):
    """The requests the program sent on objects of `interface`, as (object, request, args).
    libwayland writes an object as interface@id, from 1.23 on as interface#id."""
    with open(log, errors="replace") as text:
        return re.findall(r"-> (" + interface + r"[@#]\d+)\.(\w+)\((.*)\)", text.read())


def inside(program, write_expected, log):
    import pyatspi
    if not check("DISPLAY" not in os.environ and "WAYLAND_DISPLAY" in os.environ,
                 "not in a Wayland session without X"):
        return 1
    work = tempfile.mkdtemp(prefix="qj-wayland-")
    expected, run = os.path.join(work, "expected"), os.path.join(work, "run")
    os.mkdir(expected)
    os.mkdir(run)
    subprocess.run([write_expected, expected], check=True)
    env = dict(os.environ, QT_QPA_PLATFORM="wayland", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               WAYLAND_DEBUG="client")
    with open(log, "w") as protocol:
        program_run = subprocess.Popen([program], cwd=run, env=env, stderr=protocol)
    try:
        def application():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == program_run.pid:
                    if any(w is not None and w.name == CAPTION for w in app):
                        return app
            return None

        app = wait_for(application, 30)
        if not check(app is not None, "the program's window never reached the AT-SPI registry"):
            return 1
        window = next(w for w in app if w is not None and w.name == CAPTION)
        buttons = {c.name: c for c in window if c.getRole() == pyatspi.ROLE_PUSH_BUTTON}

        # The client area, as a screen reader is told it.
        extents = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        check((extents.width, extents.height) == CLIENT,
              f"client area {extents.width}x{extents.height}, not {CLIENT[0]}x{CLIENT[1]}")
        # What the main window asked the compositor for, the last word on each counting: it is
        # the first toplevel. Its window geometry holds Qt's own title bar and border where the
        # compositor draws none (weston); the least and the largest size are one, that
        # geometry's (Qt 6.11) or the client area's (Qt 6.4, which leaves the decoration out).
        toplevel = requests(log, "xdg_toplevel")
        first = toplevel[0][0] if toplevel else None
        asked = {name: args for obj, name, args in toplevel if obj == first}
        made = [obj for obj, name, args in requests(log, "xdg_surface")
                if name == "get_toplevel" and args.endswith(f" {first}")]
        geometry = [args for obj, name, args in requests(log, "xdg_surface")
                    if made and obj == made[0] and name == "set_window_geometry"]
        size = ", ".join(geometry[-1].split(", ")[2:]) if geometry else None
        check(asked.get("set_title") == f'"{CAPTION}"', f"title {asked.get('set_title')}")
        check(size is not None and asked.get("set_min_size") == asked.get("set_max_size")
              and asked.get("set_max_size") in (size, f"{CLIENT[0]}, {CLIENT[1]}"),
              f"not of a fixed size: min {asked.get('set_min_size')}, "
              f"max {asked.get('set_max_size')}, window geometry {size}")
        # The compositor finds the desktop entry, and with it the icon and its name, by this.
        check(asked.get("set_app_id") == '"org.qjconverter.qjconverter"',
              f"application id {asked.get('set_app_id')}")

        def press(name, within):
            found = [c for c in within if c.getRole() == pyatspi.ROLE_PUSH_BUTTON
                     and c.name == name]
            if not check(len(found) == 1, f"no single {name!r} button"):
                return False
            action = found[0].queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            return check("Press" in names and action.doAction(names.index("Press")),
                         f"{name!r} could not be pressed: {names}")

        def box():
            for w in app:
                if (w is not None and w.name == TITLE
                        and w.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT)):
                    return w
            return None

        def descendants(node):
            for child in node:
                yield child
                yield from descendants(child)

        def answer_box(what, text):
            """Waits for the box, checks its text, dismisses it with OK."""
            dialog = wait_for(box, 30)
            if not check(dialog is not None, f"no {what} box"):
                return False
            texts = [c.name for c in descendants(dialog) if c.getRole() == pyatspi.ROLE_LABEL]
            check(text in texts, f"the {what} box reads {texts}, not {text!r}")
            return (press("OK", list(descendants(dialog)))
                    and check(wait_for(lambda: box() is None, 30), f"OK left the {what} box"))

        # Convert: the completion box, each file byte for byte.
        if not press("конвертировать", buttons.values()) or \
                not answer_box("completion", WINDOW["done"]):
            return 1
        for name in SAMPLES:
            with open(os.path.join(expected, name), "rb") as want, \
                    open(os.path.join(run, name), "rb") as got:
                check(want.read() == got.read(), f"{name} does not hold its sample")

        # Convert again where the first file is a folder: the error box, and nothing else written.
        for name in SAMPLES:
            os.remove(os.path.join(run, name))
        first = SAMPLES[0]
        os.mkdir(os.path.join(run, first))
        refused = expected_layout.error_box_text(WINDOW, "cannot create", first)
        if not press("конвертировать", buttons.values()) or not answer_box("error", refused):
            return 1
        check(os.listdir(run) == [first] and os.path.isdir(os.path.join(run, first)),
              f"after the failed convert the folder holds {sorted(os.listdir(run))}")

        press("ВЫХОД", buttons.values())
        try:
            check(program_run.wait(60) == 0, "ВЫХОД did not end the program with 0")
        except subprocess.TimeoutExpired:
            check(False, "ВЫХОД did not end the program")
        check(requests(log, "wl_display"), "the program spoke no Wayland")
    finally:
        if program_run.poll() is None:
            program_run.kill()
            program_run.wait()
        shutil.rmtree(work, ignore_errors=True)
    if not failures:
        print(f"ok: a Wayland client: {CLIENT[0]}x{CLIENT[1]} of a fixed size, its title and application id; convert, "
              "completion box, files byte-exact; error box; ВЫХОД exits 0")
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--inside":
        sys.exit(inside(*(os.path.abspath(a) for a in sys.argv[2:5])))
    sys.exit(outer(sys.argv[1:]))
