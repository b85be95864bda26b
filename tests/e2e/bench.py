"""The end-to-end bench: the real Windows programs under Wine on Xvfb.

One X display and one private Wine prefix serve a whole session (conftest.py);
each test gets a `Bench` that starts its own processes, drives them with
xdotool as a player would, reads them back through the inspector, the registry
and screenshots, and ends everything it started.

Every wait polls for the state it expects, with a generous deadline.
"""
import json
import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

from PIL import Image

REPO = Path(__file__).resolve().parents[2]
BUILD_WIN = Path(os.environ.get("VELMORA_BUILD_WIN", REPO / "build-win"))

WINE = shutil.which("wine") or "/usr/bin/wine"
WINESERVER = shutil.which("wineserver") or "/usr/bin/wineserver"

SETTINGS_KEY = r"HKCU\Software\Tarnwick\Velmora Pro"
SETTINGS_ROOT = r"HKCU\Software\Tarnwick"

# Control ids of the main window (src/platform/control_ids.h).
IDC_PICTURE2 = 1001
IDC_LABEL1 = 1002
IDC_LABEL2 = 1003
IDC_LABEL3 = 1004
IDC_LABELSETTINGS = 1005
IDC_NOTICE = 1006  # below the status line: what the system refused the program
IDC_FRAME1 = 1100
IDC_OPTION1 = (1102, 1103, 1104)
IDC_CHECK2 = 1106
IDC_CHECK3 = 1107
IDC_OPTION2 = (1109, 1110)
IDC_COMMAND1 = 1112
IDC_COMMAND2 = 1113
IDC_COMBO1 = 1114
IDC_LEARNSTATUS = 1116
IDC_FORGETLEARNED = 1117
IDC_SAVEREPORT = 1123

# Message box button ids.
IDOK, IDYES, IDNO = 1, 6, 7

SIM_CLASS = "VelmoraTableSim"
GAME_TITLE = "QQGame-桌Q(2D桌球)角色版"

DEADLINE = 60.0  # seconds; the tracking tick is 2 s, and on a busy machine Wine is slow to start a program

# What tests measured on the way, shown in the run's closing summary (conftest.py).
FIGURES = []


def exe(name):
    path = BUILD_WIN / name
    if not path.exists():
        raise AssertionError(f"{path} is missing: run ./dev build first")
    return path


def wine_path(path):
    """A Linux path as Wine's Z: drive sees it."""
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def wait_for(probe, what, timeout=DEADLINE, interval=0.2):
    """Polls `probe` until it returns something truthy and returns that."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        last = probe()
        if last:
            return last
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}; last seen: {last!r}")
        time.sleep(interval)


def run_captured(argv, env, timeout=60):
    """Runs a command with its output in files, not pipes: a Wine helper process
    that outlives the command must not keep us waiting for end of file."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        proc = subprocess.Popen(argv, env=env, stdin=subprocess.DEVNULL, stdout=out, stderr=err)
        try:
            proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
            raise AssertionError(f"{argv} did not finish within {timeout} s")
        out.seek(0)
        err.seek(0)
        return proc.returncode, out.read().decode("utf-8", "replace"), err.read().decode("utf-8", "replace")


# Now and then (rarely, and not reproducibly) Wine fails to load a program and
# falls back to start.exe, which prints one of these and gives up. That is the
# loader failing, not the program: such a start is retried and counted.
LOADER_FAILURE = ("Application could not be started", "ShellExecuteEx failed")


def loader_failed(rc, output):
    return rc != 0 and any(sign in output for sign in LOADER_FAILURE)


def run_wine(session, argv, display=None, timeout=60):
    """Runs a Windows command to its end; a start that Wine's loader fumbled is retried."""
    for _ in range(3):
        rc, out, err = run_captured([WINE, *map(str, argv)], session.env(display), timeout)
        if not loader_failed(rc, out + err):
            return rc, out, err
        session.loader_failures.append(f"{argv[0]}: {(out + err).strip()}")
    return rc, out, err


def run_inspector(session, args, display=None):
    """Runs inspector.exe with `args` to its end. The inspector itself always
    prints (its JSON, or its usage with 2); ending with 1 and nothing at all,
    rarely, under load and while windows close, is Wine failing to run it: run
    again, counted."""
    argv = [exe("inspector.exe"), *args]
    rc, out, err = run_wine(session, argv, display)
    for _ in range(2):
        if rc == 0 or (out + err).strip():
            break
        session.loader_failures.append(f"inspector.exe: ended with {rc}, printed nothing")
        rc, out, err = run_wine(session, argv, display)
    return rc, out, err


class XDisplay:
    """An Xvfb server on a display number it picks itself."""

    def __init__(self, depth=24, size="1280x1024"):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size}x{depth}", "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as f:
            number = f.readline().strip()
        if not number:
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number
        self.depth = depth

    def stop(self):
        stop_process(self.proc)


def stop_process(proc, grace=3.0):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


# The heap of Wine's Unix side (glibc's), where Xlib makes the image of every
# screen copy: a copy of the whole table is a 1.5 MB reply, and a second buffer
# as large is made for it. With glibc's own thresholds, whether the heap gives
# those pages back to the system after each copy, and faults in and zeroes
# them again at the next, depends on what else the process holds at the top
# of its heap: in velmora.exe it did (three brk calls a copy), in aim-cost.exe
# not, and the same copy took 1.8 ms in the one against 0.6 ms in the other.
# Windows has no such step. Blocks below 4 MiB come from the heap, and it is
# trimmed only past 16 MiB free at its top, in every Wine program of the bench.
HEAP_TUNABLES = "glibc.malloc.mmap_threshold=4194304:glibc.malloc.trim_threshold=16777216"


class WineSession:
    """The display, the window-state agent and a private, booted Wine prefix."""

    def __init__(self, workdir, loader_failures):
        self.workdir = Path(workdir)
        self.own_prefix = not os.environ.get("VELMORA_WINEPREFIX")
        self.prefix = Path(os.environ.get("VELMORA_WINEPREFIX") or self.workdir / "prefix")
        self.prefix.mkdir(parents=True, exist_ok=True)
        self.log = open(self.workdir / "wine-session.log", "wb")
        self.display = None
        self.agent = None
        self.extra_displays = []
        self.loader_failures = loader_failures  # what Wine's loader fumbled, for the summary
        self.stuck_buttons = 0  # how often Wine believed a mouse button held between tests
        self._user_folder = None
        try:
            self.display = XDisplay()
            self.agent = subprocess.Popen(["/usr/bin/python3", str(Path(__file__).with_name("iconify_agent.py"))],
                                          env=self.env(), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                          stderr=self.log, text=True)
            if self.agent.stdout.readline().strip() != "ready":
                raise RuntimeError("the window-state agent did not start")
            self.boot()
        except BaseException:
            self.close()
            raise

    def env(self, display=None):
        env = dict(os.environ)
        env.update({
            "DISPLAY": display or self.display.name,
            "WINEPREFIX": str(self.prefix),
            "WINEDEBUG": "-all",
            # No Mono or Gecko installer dialogs, no desktop menu entries.
            "WINEDLLOVERRIDES": "mscoree,mshtml=;winemenubuilder.exe=d",
            "LC_ALL": "C.UTF-8",
        })
        env["GLIBC_TUNABLES"] = ":".join(filter(None, [os.environ.get("GLIBC_TUNABLES"), HEAP_TUNABLES]))
        return env

    def boot(self):
        # A persistent wineserver with its output in our log: started from inside
        # a test it would hold the runner's pipes open.
        subprocess.run([WINESERVER, "-p"], env=self.env(), stdin=subprocess.DEVNULL,
                       stdout=self.log, stderr=self.log, check=True)
        subprocess.run([WINE, "wineboot", "-i"], env=self.env(), stdin=subprocess.DEVNULL,
                       stdout=self.log, stderr=self.log, timeout=300, check=True)
        fonts = self.workdir / "fonts.reg"
        # Chinese texts need a CJK font: the usual Windows UI fonts fall back to WenQuanYi.
        lines = ["REGEDIT4", "", r"[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]"]
        for name in ("Microsoft YaHei", "SimSun", "NSimSun", "SimHei", "MS Shell Dlg", "MS Shell Dlg 2", "Tahoma",
                     "Segoe UI", "MS Sans Serif"):
            lines.append(f'"{name}"="WenQuanYi Micro Hei"')
        fonts.write_text("\r\n".join(lines) + "\r\n", encoding="ascii")
        rc, out, err = run_wine(self, ["reg", "import", wine_path(fonts)])
        if rc != 0:
            raise RuntimeError(f"font substitutes not imported: {out} {err}")
        # Start the desktop process now, outside any test.
        run_wine(self, [exe("inspector.exe")], timeout=120)

    def user_folder(self):
        """The program's per-user folder, %LOCALAPPDATA%\\Velmora, as a Linux path;
        asked of Wine once, since the prefix decides where it lies."""
        if self._user_folder is None:
            rc, out, err = run_wine(self, ["cmd", "/c", "echo", "%LOCALAPPDATA%"])
            local = out.strip()
            if rc != 0 or not local or "%" in local:
                raise AssertionError(f"%LOCALAPPDATA% unknown in the prefix: {out!r} {err!r}")
            rc, out, err = run_wine(self, ["winepath", "-u", local])
            if rc != 0 or not out.strip():
                raise AssertionError(f"winepath failed for {local!r}: {out!r} {err!r}")
            self._user_folder = Path(out.strip()) / "Velmora"
        return self._user_folder

    def shallow_display(self, depth):
        """A second X display of another colour depth, started on first use."""
        for display in self.extra_displays:
            if display.depth == depth:
                return display
        display = XDisplay(depth=depth)
        self.extra_displays.append(display)
        return display

    def close(self):
        """Ends everything the session started, whatever state it got to."""
        if self.display:
            # Ends every process of the private prefix: all of them are ours.
            for option in ("-k", "-w"):
                try:
                    subprocess.run([WINESERVER, option], env=self.env(), stdin=subprocess.DEVNULL,
                                   stdout=self.log, stderr=self.log, timeout=60)
                except subprocess.TimeoutExpired:
                    pass  # the displays and the agent must still go
        if self.agent:
            stop_process(self.agent)
        for display in self.extra_displays + [self.display]:
            if display:
                display.stop()
        self.log.close()
        if self.own_prefix:
            shutil.rmtree(self.prefix, ignore_errors=True)  # some 700 MB


class Process:
    """A Windows program started by a test, with its output in files."""

    def __init__(self, argv, env, out_path, err_path):
        self.argv = argv
        self.env = env
        self.out_path = out_path
        self.err_path = err_path
        self.popen = None
        self.launch()

    def launch(self):
        with open(self.out_path, "wb") as fo, open(self.err_path, "wb") as fe:
            self.popen = subprocess.Popen(self.argv, env=self.env, stdin=subprocess.DEVNULL, stdout=fo, stderr=fe)

    def relaunch_if_not_loaded(self):
        """Starts the program again if Wine's loader failed to start it; says so."""
        rc = self.popen.poll()
        output = self.out_path.read_bytes().decode("utf-8", "replace") + self.stderr()
        if rc is None or not loader_failed(rc, output):
            return None
        self.launch()
        return output.strip()

    @property
    def pid(self):
        return self.popen.pid

    def running(self):
        return self.popen.poll() is None

    def stderr(self):
        return self.err_path.read_bytes().decode("utf-8", "replace")

    def wait_exit(self, timeout=DEADLINE):
        try:
            return self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"process {self.pid} still running after {timeout:.0f} s")

    def kill(self):
        if self.popen.poll() is None:
            # A program started under a wrapper (strace) would outlive it: its
            # own processes go first.
            for pid in reversed(descendants(self.popen.pid)):
                try:
                    os.kill(pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
            self.popen.kill()
        self.popen.wait()


def slow_save(seconds=2.0, log="/dev/null"):
    """A wrapper (strace's fault injection) that holds every flush of a file
    to the disk (FlushFileBuffers: fsync under Wine) for `seconds`, as a slow
    disk with a scanner may hold the learned table's save; nothing else of the
    program syncs a file. Each held flush is a line of `log`."""
    return ["strace", "-f", "--seccomp-bpf", "-qq", "-o", str(log), "-e", "trace=fsync,fdatasync",
            "-e", f"inject=fsync,fdatasync:delay_enter={int(seconds * 1_000_000)}"]


def descendants(pid):
    """The processes started by `pid` and by those, parents first, from /proc."""
    found = []
    todo = [pid]
    while todo:
        parent = todo.pop()
        for task in Path(f"/proc/{parent}/task").glob("*"):
            try:
                children = [int(c) for c in (task / "children").read_text().split()]
            except OSError:
                continue
            found += children
            todo += children
    return found


def control(window, control_id):
    """A control of the main window by id. The combo box's own edit field is
    left out: Windows numbers it 1001 whatever the program's ids are."""
    for c in window["controls"]:
        if c["id"] == control_id and c["parent_class"] != "ComboBox":
            return c
    raise AssertionError(f"control {control_id} not found in the main window")


def dialog_text(dialog):
    """The message of a message box: its one static control with text."""
    return " ".join(c["text"] for c in dialog["controls"] if c["class"].lower() == "static" and c["text"])


def dialog_button(dialog, button_id):
    for c in dialog["controls"]:
        if c["class"].lower() == "button" and c["id"] == button_id:
            return c
    raise AssertionError(f"button {button_id} not found in dialog {dialog['title']!r}")


def centre(rect):
    return rect["x"] + rect["w"] // 2, rect["y"] + rect["h"] // 2


class Bench:
    """One test's view of the session: its own processes, registry and scene."""

    def __init__(self, session, tmp_path):
        self.session = session
        self.tmp = Path(tmp_path)
        self.processes = []
        self.scene = self.tmp / "scene.txt"
        self.scene.write_text("")
        self.counter = 0

    # Processes ---------------------------------------------------------------

    def start(self, name, *args, display=None, wrapper=(), env=None):
        """Starts a program of the build under Wine; `wrapper` goes before Wine
        on the command line (e.g. strace), `env` adds to the environment."""
        self.counter += 1
        proc = Process([*wrapper, WINE, str(exe(name)), *args], {**self.session.env(display), **(env or {})},
                       self.tmp / f"{self.counter:02d}-{name}.out", self.tmp / f"{self.counter:02d}-{name}.err")
        self.processes.append(proc)
        return proc

    def start_velmora(self, display=None, wait=True, wrapper=(), env=None):
        """Starts velmora.exe and, with `wait`, returns once start-up has finished:
        the window is shown and the main panel has moved into it."""
        proc = self.start("velmora.exe", display=display, wrapper=wrapper, env=env)
        if not wait:
            return proc

        def started(m):
            return m["visible"] and not m["minimised"] and control(m, IDC_PICTURE2)["rel"]["x"] == 0
        self.started_once_more(proc, "velmora.exe", lambda: self.wait_main(started, "start-up to finish"),
                               lambda: self.main_window() is not None)
        return proc

    def started_once_more(self, proc, name, wait, any_window):
        """Runs `wait` for a program just started. Rarely, under load, Wine
        leaves a start stuck before the program's first window, or ends it
        with nothing printed and no window made: started once more, and
        counted. A program that gets as far as a window (`any_window`) or a
        word, or fails the same way twice, fails the test."""
        try:
            wait()
        except AssertionError:
            output = (proc.out_path.read_bytes().decode("utf-8", "replace") + proc.stderr()).strip()
            if output or any_window():
                raise
            rc = proc.popen.poll()
            proc.kill()
            self.session.loader_failures.append(
                f"{name}: no window within {DEADLINE:.0f} s and nothing printed, "
                + ("still running" if rc is None else f"ended with {rc}"))
            proc.launch()
            wait()

    def start_sim(self, kind=None, pos=None, scene=True, wait=True, texture=False, picture=None, lit=None,
                  scale=None):
        """`texture`: the kind's table with another cloth, which the built-in
        picture does not match; `picture`: a BMP file painted instead of the table;
        `lit`: the cloth unevenly lit, True for the default seed or a seed;
        `scale`: the window stretched as on a display scaled by it (1.25, 1.5)."""
        args = []
        if kind is not None:
            args += ["--kind", str(kind)]
        if pos is not None:
            args += ["--pos", f"{pos[0]},{pos[1]}"]
        if scene:
            args += ["--scene", wine_path(self.scene)]
        if texture:
            args += ["--texture"]
        if picture is not None:
            args += ["--picture", wine_path(picture)]
        if lit is not None and lit is not False:
            args += ["--lit"] + ([] if lit is True else [str(lit)])
        if scale is not None:
            args += ["--scale", str(scale)]
        proc = self.start("table-sim.exe", *args)
        if wait:
            def shown():
                wait_for(lambda: self.sim_window(visible_only=True), "the table simulator's window")
            self.started_once_more(proc, "table-sim.exe", shown, lambda: self.sim_window() is not None)
        return proc

    def learned_files(self):
        """The learned tables saved in the prefix: {name: Path}."""
        folder = self.session.user_folder()
        return {p.name: p for p in folder.glob("learned-table*.bin")} if folder.is_dir() else {}

    def forget_learned(self):
        """Removes every saved learned table, so a test starts from the built-in pictures."""
        for path in self.learned_files().values():
            path.unlink()

    def write_scene(self, text):
        """Replaces the scene file at once, so the simulator never reads half of it."""
        part = self.scene.with_suffix(".part")
        part.write_text(text)
        os.replace(part, self.scene)

    def release_stuck_buttons(self):
        """Makes Wine see every mouse button up before a test starts.

        When a program ends or hides its window between a button's press and its
        release (the exit and minimise hotspots act on the press), X hands the
        release to a window Wine no longer watches, and Wine keeps believing the
        button held: the next program would then take any mouse move for a drag.
        A click on a window of our own lets Wine see the release."""
        held = self.inspect()["buttons"]
        if not any(held.values()):
            return
        self.session.stuck_buttons += 1
        sim = self.start_sim(pos=(0, 0), scene=False)
        for button, name in ((1, "left"), (3, "right")):
            if held[name]:
                self.click(20, 40, button)
        wait_for(lambda: not any(self.inspect()["buttons"].values()), "Wine to see the mouse buttons released")
        sim.kill()
        self.processes.remove(sim)
        wait_for(lambda: self.sim_window() is None, "the helper window to close")
        self.xdo("mousemove", 1279, 1023)

    def cleanup(self):
        for proc in self.processes:
            proc.kill()
        self.processes.clear()

    # Reading the programs back ---------------------------------------------------

    def inspect(self, windows=False, display=None, tooltips=False):
        # Every wait reads through here: the place to notice a program Wine failed to load.
        for proc in self.processes:
            failure = proc.relaunch_if_not_loaded()
            if failure:
                self.session.loader_failures.append(f"{proc.argv[1]}: {failure}")
        rc, out, err = run_inspector(self.session, (["--windows"] if windows else []) +
                                     (["--tooltips"] if tooltips else []), display)
        if rc != 0:
            raise AssertionError(f"inspector failed ({rc}): {out} {err}")
        try:
            return json.loads(out)
        except json.JSONDecodeError as e:
            raise AssertionError(f"inspector printed no JSON ({e}): {out!r}")

    def main_window(self):
        return self.inspect()["main"]

    def wait_main(self, condition, what, timeout=DEADLINE):
        """Polls the main window until `condition` holds for it; returns it."""
        seen = {}

        def probe():
            seen["main"] = self.main_window()
            return seen["main"] if seen["main"] and condition(seen["main"]) else None
        try:
            return wait_for(probe, what, timeout)
        except AssertionError as e:
            raise AssertionError(f"{e}\nmain window: {json.dumps(seen.get('main'), ensure_ascii=False)}") from None

    def status(self):
        main = self.main_window()
        return control(main, IDC_LABEL1)["text"] if main else None

    def wait_status(self, expected, timeout=DEADLINE):
        return wait_for(lambda: self.status() == expected, f"status line {expected!r}", timeout)

    def top_windows(self, display=None):
        return self.inspect(windows=True, display=display)["windows"]

    def sim_window(self, visible_only=False):
        for w in self.top_windows():
            if w["class"] == SIM_CLASS and (w["visible"] or not visible_only):
                return w
        return None

    def dialogs(self, title=None, display=None):
        return [w for w in self.top_windows(display) if w["class"] == "#32770" and w["visible"]
                and (title is None or w["title"] == title)]

    # Registry ------------------------------------------------------------------

    def reg(self, *args):
        return run_wine(self.session, ["reg", *args])

    def reg_delete(self, key=SETTINGS_ROOT):
        self.reg("delete", key, "/f")  # absent is fine

    def reg_set(self, name, data, kind="REG_SZ", key=SETTINGS_KEY):
        rc, out, err = self.reg("add", key, "/v", name, "/t", kind, "/d", str(data), "/f")
        assert rc == 0, f"reg add {name} failed: {out} {err}"

    def reg_values(self, key=SETTINGS_KEY):
        """{name: (type, data)} of one key; {} when the key is absent."""
        rc, out, _ = self.reg("query", key)
        if rc != 0:
            return {}
        values = {}
        for line in out.splitlines():
            m = re.match(r"^    (.+?)    (REG_[A-Z_]+)(?:    (.*))?$", line.rstrip("\r"))
            if m:
                values[m.group(1)] = (m.group(2), (m.group(3) or "").strip())
        return values

    # Input, as a player gives it -----------------------------------------------

    def xdo(self, *args, display=None):
        env = dict(os.environ, DISPLAY=display or self.session.display.name)
        subprocess.run(["xdotool", *map(str, args)], env=env, check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, timeout=30)

    def click(self, x, y, button=1, display=None):
        self.xdo("mousemove", x, y, display=display)
        self.xdo("click", button, display=display)

    def click_control(self, control_id):
        self.click(*centre(control(self.main_window(), control_id)["rect"]))

    def drag(self, start, end, button=1, steps=10):
        self.xdo("mousemove", *start)
        self.xdo("mousedown", button)
        try:
            for i in range(1, steps + 1):
                x = start[0] + (end[0] - start[0]) * i // steps
                y = start[1] + (end[1] - start[1]) * i // steps
                self.xdo("mousemove", x, y)
                time.sleep(0.05)
        finally:
            self.xdo("mouseup", button)

    def pointer(self):
        env = dict(os.environ, DISPLAY=self.session.display.name)
        out = subprocess.run(["xdotool", "getmouselocation", "--shell"], env=env, check=True,
                             capture_output=True, text=True).stdout
        fields = dict(line.split("=", 1) for line in out.split())
        return int(fields["X"]), int(fields["Y"])

    def x_window(self, title):
        env = dict(os.environ, DISPLAY=self.session.display.name)
        out = subprocess.run(["xdotool", "search", "--name", "^" + re.escape(title) + "$"], env=env,
                             capture_output=True, text=True).stdout.split()
        return out[0] if out else None

    def screenshot(self, path=None, display=None):
        path = Path(path or self.tmp / f"shot-{time.monotonic_ns()}.png")
        subprocess.run(["import", "-display", display or self.session.display.name, "-window", "root",
                        f"png:{path}"], check=True, stdin=subprocess.DEVNULL, timeout=60)
        with Image.open(path) as img:
            return img.convert("RGB")
