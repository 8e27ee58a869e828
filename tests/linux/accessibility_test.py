#!/usr/bin/python3
"""The converter window as a screen reader meets it, through AT-SPI: every control's role, name,
states and label relations, then the convert button pressed through its Action interface.

    accessibility_test.py PROGRAM WRITE_EXPECTED_SAMPLES DUMP_FILE   (with DISPLAY set)

Runs itself again inside a private D-Bus session (dbus-run-session), whose AT-SPI bus and
registry start on demand; it reaps them and everything else left behind when the session ends.
"""
import ctypes
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import expected_layout  # noqa: E402

PR_SET_CHILD_SUBREAPER = 36

# The AT-SPI role each kind of control has, as the name of its pyatspi.ROLE_* constant: the
# constant is what a screen reader acts on, while the text for it is only a description, which
# at-spi2-core has reworded between releases.
ROLES = {"label": "LABEL", "check box": "CHECK_BOX", "edit": "TEXT", "button": "PUSH_BUTTON",
         "progress bar": "PROGRESS_BAR"}


def expected_controls():
    """name, role, left, top, name a screen reader reads, enabled, checked, labelled by / label
    for, from the window's expected layout. A labelled control is read by its label's text, a
    control the layout gives a reading by that, any other by its own text; a label is related to
    the control it names."""
    window, controls = expected_layout.load()
    texts = {c["name"]: c["text"] for c in controls}
    named = {c["named_by"]: c["name"] for c in controls if c["named_by"]}
    rows = []
    for c in controls:
        read = c["read_as"] or (texts[c["named_by"]] if c["named_by"] else c["text"])
        related = named.get(c["name"]) if c["kind"] == "label" else c["named_by"] or None
        left, top = c["rect"][:2]
        rows.append((c["name"], ROLES[c["kind"]], left, top, read, c["enabled"], c["checked"],
                     related))
    return window, rows


WINDOW, CONTROLS = expected_controls()
CAPTION, TITLE = WINDOW["caption"], WINDOW["title"]
SAMPLES = [name for name, _ in WINDOW["samples"]]

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAIL:", what)
    return condition


def wait_for(predicate, seconds=10.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        # The tree changes under the walk while a window opens or closes: an object that went
        # away in between raises, and the next look sees the tree as it has become.
        try:
            value = predicate()
        except Exception:  # noqa: BLE001 - pyatspi raises GLib errors and plain ones alike
            value = None
        if value:
            return value
        time.sleep(0.02)
    return None


def outer(argv):
    """Runs the test in a D-Bus session of its own and reaps whatever that session leaves."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)
    session = subprocess.Popen(["dbus-run-session", "--", sys.executable, __file__, "--inside"]
                               + argv)
    status = session.wait()
    # The bus launcher and the registry outlive the session and come to us as orphans.
    me = str(os.getpid())
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/stat") as stat:
                parent = stat.read().rsplit(")", 1)[1].split()[1]
        except OSError:
            continue
        if parent == me:
            os.kill(int(pid), signal.SIGTERM)
    while True:
        try:
            os.waitpid(-1, 0)
        except ChildProcessError:
            break
    return status


def describe(node):
    """One line per object: what a screen reader receives for it."""
    import pyatspi
    states = sorted(pyatspi.stateToString(s) for s in node.getState().getStates())
    relations = [f"{r.getRelationType().value_nick} {r.getTarget(0).name!r}"
                 for r in node.getRelationSet()]
    try:
        action = node.queryAction()
        actions = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        actions = []
    parts = [node.getRoleName(), repr(node.name), "[" + ", ".join(states) + "]"]
    if relations:
        parts.append("; ".join(relations))
    if actions:
        parts.append("actions: " + ", ".join(actions))
    return " ".join(parts)


def descendants(node):
    for child in node:
        yield child
        yield from descendants(child)


def dump(node, depth=0):
    lines = ["  " * depth + describe(node)]
    for child in node:
        lines += dump(child, depth + 1)
    return lines


def inside(program, write_expected, dump_file):
    import pyatspi
    work = tempfile.mkdtemp(prefix="qj-a11y-")
    expected = os.path.join(work, "expected")
    run = os.path.join(work, "run")
    os.mkdir(expected)
    os.mkdir(run)
    subprocess.run([write_expected, expected], check=True)
    env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    env.pop("QT_QPA_PLATFORM", None)
    program_run = subprocess.Popen([program], cwd=run, env=env)
    try:
        def application():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == program_run.pid:
                    for window in app:
                        if (window is not None and window.name == CAPTION
                                and window.childCount == len(CONTROLS)):
                            return app
            return None

        app = wait_for(application)
        if not check(app is not None, "the program's window never reached the AT-SPI registry"):
            return 1
        check(app.name == TITLE, f"the application is named {app.name!r}, not {TITLE}")
        window = next(w for w in app if w.name == CAPTION)
        check(window.getRole() == pyatspi.ROLE_FRAME,
              f"the window is a {window.getRoleName()!r}, not a frame")
        lines = dump(app)
        with open(dump_file, "w") as out:
            out.write("\n".join(lines) + "\n")
        print("\n".join(lines))

        # Each control by where it is: the window's own corner plus the design's position.
        frame = window.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        by_place = {}
        for child in window:
            e = child.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            by_place.setdefault((e.x - frame.x, e.y - frame.y), []).append(child)
        found = {}
        for name, role, left, top, read, enabled, checked, related in CONTROLS:
            at = by_place.get((left, top), [])
            if not check(len(at) == 1, f"{name}: {len(at)} objects at ({left}, {top})"):
                continue
            node = found[name] = at[0]
            check(node.getRole() == getattr(pyatspi, "ROLE_" + role),
                  f"{name}: role {node.getRoleName()!r}, not ROLE_{role}")
            check(node.name == read, f"{name}: named {node.name!r}, not {read!r}")
            state = node.getState()
            for flag in (pyatspi.STATE_ENABLED, pyatspi.STATE_SENSITIVE):
                check(state.contains(flag) == enabled,
                      f"{name}: {pyatspi.stateToString(flag)} is {not enabled}")
            check(state.contains(pyatspi.STATE_CHECKED) == checked,
                  f"{name}: checked is {not checked}")
            check(state.contains(pyatspi.STATE_SHOWING), f"{name}: not showing")
        for name, role, *_, related in CONTROLS:
            if name not in found:
                continue
            kinds = {r.getRelationType(): r for r in found[name].getRelationSet()}
            want = (pyatspi.RELATION_LABEL_FOR if role == "LABEL"
                    else pyatspi.RELATION_LABELLED_BY)
            if related is None:
                check(want not in kinds, f"{name}: has a {want.value_nick} relation")
                continue
            relation = kinds.get(want)
            if not check(relation is not None, f"{name}: no {want.value_nick} relation"):
                continue
            targets = [relation.getTarget(i) for i in range(relation.getNTargets())]
            check(len(targets) == 1 and related in found and targets[0] == found[related],
                  f"{name}: {want.value_nick} {[t.name for t in targets]}, not {related}")

        # Press конвертировать as an assistive technology does: through its Action interface.
        def press(node):
            action = node.queryAction()
            names = [action.getName(i) for i in range(action.nActions)]
            if not check("Press" in names, f"{node.name!r} has no Press action: {names}"):
                return False
            return action.doAction(names.index("Press"))

        if "Button5" not in found or not press(found["Button5"]):
            return 1

        def box():
            # A window on its way out may still be counted but come back as None.
            for w in app:
                if w is not None and w.name == TITLE and w.getRole() in (pyatspi.ROLE_DIALOG, pyatspi.ROLE_ALERT):
                    return w
            return None

        dialog = wait_for(box)
        if check(dialog is not None, "no completion box after pressing конвертировать"):
            for file in SAMPLES:
                with open(os.path.join(expected, file), "rb") as want, \
                        open(os.path.join(run, file), "rb") as got:
                    check(want.read() == got.read(), f"{file} does not hold its sample")
            texts = [c.name for c in descendants(dialog) if c.getRole() == pyatspi.ROLE_LABEL]
            check(WINDOW["done"] in texts, f"the box reads {texts}")
            ok = [c for c in descendants(dialog)
                  if c.getRole() == pyatspi.ROLE_PUSH_BUTTON and c.name == "OK"]
            if check(len(ok) == 1, "the box has no OK button") and press(ok[0]):
                check(wait_for(lambda: box() is None), "OK did not close the box")
        press(found["Button2"])
        try:
            check(program_run.wait(10) == 0, "ВЫХОД did not end the program with 0")
        except subprocess.TimeoutExpired:
            check(False, "ВЫХОД pressed through AT-SPI did not end the program")
    finally:
        if program_run.poll() is None:
            program_run.kill()
            program_run.wait()
        subprocess.run(["rm", "-rf", work])
    return 1 if failures else 0


if __name__ == "__main__":
    if len(sys.argv) > 1 and sys.argv[1] == "--inside":
        sys.exit(inside(*(os.path.abspath(a) for a in sys.argv[2:5])))
    sys.exit(outer(sys.argv[1:]))
