#!/usr/bin/env python3
"""Quenlix on a real X display, driven the way a person would drive it.

Starts Xvfb on a free display with openbox as window manager, an FTP server and aria2c on free ports, the demo
site on the address the default build points at (with its request log, its download addresses on that FTP
server) and the real Quenlix, then runs STEPS in order. Every step acts through
xdotool and checks only what can be seen from outside the program: the site's request log, the window list,
the clipboard as xclip reads it, the pixels on the screen and exit statuses. Every wait polls a condition
against a time limit.

On a failure the test saves a screenshot next to its own log and names both. Whatever it started it stops by
PID, also when it fails; the children are also told to end if the test itself is killed.
"""

import argparse
import ctypes
import json
import os
import select
import shlex
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
import urllib.parse
import zlib

PORT = 8936
SITE_ROOT = f"http://127.0.0.1:{PORT}"
CAPTION_START = "Kelvaro电影下载  【珍爱生命，远离广告】  By:"
WAIT = 10.0  # seconds a condition may take before the step fails
WHOLE_TEST_LIMIT = 60  # seconds; below CTest's limit, so a stuck test still cleans up after itself
SCREEN_SIZE = (1024, 768)
POINTER_PARK = (SCREEN_SIZE[0] - 1, SCREEN_SIZE[1] - 1)  # a pointer left over a control would change its look

# Places in the window's client area; its layout is fixed.
FIRST_ROW = (100, 35)  # in the name column, below the header
ROW_HEIGHT = 18
SEARCH_BOX = (283, 282)
SEARCH_BUTTON = (388, 282)
SEARCH_CAPTION = (362, 276, 53, 13)  # x, y, width, height: the caption's inside, clear of the border
CATEGORY_BOX = (470, 282)
PAGE_BOX = (585, 282)
SPINNER_RIGHT_ARROW = (627, 282)
OFFLINE_NOTICE = (72, 93, 505, 97)
OFFLINE_EXIT = (532, 225)

# The window manager's only job here: close the active window on Alt+F4, as on a desktop.
OPENBOX_CONFIG = """<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <keyboard>
    <keybind key="A-F4"><action name="Close"/></keybind>
  </keyboard>
</openbox_config>
"""


class StepFailed(Exception):
    pass


class SilentSite:
    """Takes the demo site's place on its port: accepts every connection and never answers, as a site that has
    stopped responding does."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", PORT))
        self.held = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return  # closed
            self.held.append(connection)

    def close(self):
        # shutdown wakes the thread blocked in accept; a bare close would leave the port listening under it.
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.listener.close()
        for connection in self.held:
            connection.close()


def die_with_parent():
    """Runs in each child before exec: if the test is killed outright, its children get SIGTERM."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


class Screen:
    """The Xvfb frame buffer, read from the file Xvfb keeps it in (XWD, 32 bits a pixel)."""

    def __init__(self, path):
        self.path = path

    def grab(self):
        data = open(self.path, "rb").read()
        fields = struct.unpack(">25I", data[:100])
        header_size, width, height = fields[0], fields[4], fields[5]
        byte_order, bits_per_pixel, bytes_per_line, colours = fields[7], fields[11], fields[12], fields[19]
        if bits_per_pixel != 32 or byte_order != 0:
            raise StepFailed(f"unexpected frame buffer layout: {bits_per_pixel} bits a pixel, order {byte_order}")
        start = header_size + colours * 12
        return width, height, bytes_per_line, data[start:]

    def pixels(self, origin, rect):
        """(brightness from 0 to 255, whether plainly red) for each pixel of rect, a rectangle of the client
        area whose top left corner is at origin on the screen."""
        width, height, line, pixels = self.grab()
        left, top = origin[0] + rect[0], origin[1] + rect[1]
        for y in range(max(top, 0), min(top + rect[3], height)):
            for x in range(max(left, 0), min(left + rect[2], width)):
                at = y * line + 4 * x
                blue, green, red = pixels[at], pixels[at + 1], pixels[at + 2]
                yield (red + green + blue) // 3, red > 180 and green < 80 and blue < 80

    def save_png(self, target):
        width, height, line, pixels = self.grab()
        rows = bytearray()
        for y in range(height):
            row = pixels[y * line : y * line + 4 * width]
            rgb = bytearray(3 * width)
            rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
            rows += b"\0" + rgb

        def chunk(kind, body):
            return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

        header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
        with open(target, "wb") as out:
            out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows)))
                      + chunk(b"IEND", b""))


class Desktop:
    """The X session, the demo site and Quenlix, with the few ways a person acts on them and looks at them."""

    def __init__(self, args):
        self.args = args
        self.work = os.path.abspath(args.work_dir)
        self.test_log = os.path.join(self.work, "desktop-test.log")
        self.site_log = os.path.join(self.work, "site-requests.log")
        self.screenshot = os.path.join(self.work, "failure.png")
        self.env = None
        self.screen = None
        self.site = None
        self.app = None
        self.app_runs = 0
        self.processes = []
        self.origins = {}
        self.listings = {}
        self.sent_files = []      # (name, bytes) of each file the send step sent
        self.ftp_root = None      # "ftp://127.0.0.1:PORT": where the demo site's download addresses point
        self.ftp_folder = os.path.join(self.work, "ftp")
        self.aria2_folder = os.path.join(self.work, "aria2-downloads")
        self.aria2_rpc = None

    # ---- Output ----

    def say(self, text):
        print(text, flush=True)
        with open(self.test_log, "a", encoding="utf-8") as out:
            out.write(text + "\n")

    # ---- Processes ----

    def spawn(self, name, argv, stdout_pipe=False, **options):
        output = open(os.path.join(self.work, name + ".out"), "ab")
        options.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(argv, env=self.env, stdout=subprocess.PIPE if stdout_pipe else output,
                                   stderr=output if stdout_pipe else subprocess.STDOUT,
                                   preexec_fn=die_with_parent, **options)
        output.close()
        process.name = name
        self.processes.append(process)
        return process

    def stop(self, process):
        """SIGTERM, then SIGKILL if it does not end within 3 s. Gives its exit status."""
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(3)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if process in self.processes:
            self.processes.remove(process)
        return process.returncode

    def stop_all(self):
        for process in reversed(list(self.processes)):
            self.stop(process)

    def tool(self, *argv, timeout=5, check=True):
        """Runs an X tool to its end; gives its standard output."""
        try:
            done = subprocess.run(argv, env=self.env, capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired:
            raise StepFailed(f"{' '.join(argv)} did not end within {timeout} s")
        if check and done.returncode != 0:
            raise StepFailed(f"{' '.join(argv)} failed: {done.stderr.decode(errors='replace').strip()}")
        return done.stdout.decode("utf-8", errors="replace")

    def wait_until(self, what, read, ok=bool, timeout=WAIT):
        """Polls read() until ok(value); fails naming what was awaited and the last value seen."""
        deadline = time.monotonic() + timeout
        while True:
            value = read()
            if ok(value):
                return value
            if self.app is not None and self.app.poll() is not None:
                raise StepFailed(f"Quenlix ended (status {self.app.returncode}) while waiting for {what}")
            if time.monotonic() > deadline:
                raise StepFailed(f"no {what} within {timeout:g} s; last seen: {value!r}")
            time.sleep(0.05)

    # ---- Session ----

    def start_session(self):
        missing = [tool for tool in ("Xvfb", "openbox", "xdotool", "xclip") if shutil.which(tool) is None]
        if missing:
            raise StepFailed(f"missing {', '.join(missing)}: scripts/setup.sh installs them")
        if self.args.site_root != SITE_ROOT:
            raise StepFailed(f"this build points at {self.args.site_root}; the desktop test needs the default "
                             f"build, which points at the demo site on {SITE_ROOT}")
        # Xvfb picks the first free display number and writes it to a pipe; it keeps the frame buffer in a file.
        read_end, write_end = os.pipe()
        self.spawn("xvfb", ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-fbdir", self.work,
                            "-screen", "0", f"{SCREEN_SIZE[0]}x{SCREEN_SIZE[1]}x24"], pass_fds=[write_end])
        os.close(write_end)
        display = b""
        deadline = time.monotonic() + WAIT
        while not display.endswith(b"\n") and time.monotonic() < deadline:
            if select.select([read_end], [], [], 0.1)[0]:
                piece = os.read(read_end, 16)
                if not piece:
                    break
                display += piece
        os.close(read_end)
        if not display.strip():
            raise StepFailed("Xvfb did not start (see xvfb.out)")
        self.screen = Screen(os.path.join(self.work, "Xvfb_screen0"))

        runtime = os.path.join(self.work, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        self.env = {key: value for key, value in os.environ.items()
                    if key not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
        self.env.update(DISPLAY=":" + display.decode().strip(), QT_QPA_PLATFORM="xcb", QT_STYLE_OVERRIDE="Fusion",
                        XDG_RUNTIME_DIR=runtime, LANG="C.UTF-8",
                        XDG_CONFIG_HOME=os.path.join(self.work, "config"),
                        XDG_DATA_HOME=os.path.join(self.work, "data"))
        self.say(f"display {self.env['DISPLAY']}")

        config = os.path.join(self.work, "openbox.xml")
        with open(config, "w") as out:
            out.write(OPENBOX_CONFIG)
        # A window mapped while openbox is still starting may never be shown: wait until openbox runs the
        # command it runs once it has started.
        ready = os.path.join(self.work, "openbox.ready")
        self.spawn("openbox", ["openbox", "--sm-disable", "--config-file", config,
                               "--startup", "touch " + shlex.quote(ready)])
        self.wait_until("window manager started", lambda: os.path.exists(ready))

    def start_site(self, *options):
        """Starts the demo site with these further options; its log lines follow those of any earlier run."""
        out = os.path.join(self.work, "site.out")
        earlier = open(out).read().count("listening on") if os.path.exists(out) else 0  # the output file grows
        if self.ftp_root:
            options = ("--ftp-root", self.ftp_root, *options)
        self.site = self.spawn("site", [self.args.demo_site, "--port", str(PORT), "--log", self.site_log,
                                        *options])

        def started():
            if self.site.poll() is not None:
                raise StepFailed(f"port {PORT} is taken: the demo site could not listen on 127.0.0.1:{PORT} "
                                 f"(see what holds it: ss -ltnp 'sport = :{PORT}'). Its output: "
                                 f"{open(out).read().strip()}")
            return open(out).read().count("listening on") > earlier

        self.wait_until(f"demo site listening on 127.0.0.1:{PORT}", started)

    def start_downloads(self):
        """A read-only FTP server for the demo site's download addresses, and aria2c with JSON-RPC, whose
        address and secret Quenlix reads from its settings file. Both on free loopback ports."""
        if shutil.which("aria2c") is None:
            raise StepFailed("missing aria2c: scripts/setup.sh installs it")
        os.makedirs(self.ftp_folder)
        ftp = self.spawn("ftp", [self.args.ftp_python, self.args.ftp_server, "--root", self.ftp_folder],
                         stdout_pipe=True)
        line = ftp.stdout.readline().decode().strip()
        if not line.startswith("listening on "):
            raise StepFailed(f"the FTP server did not start (is pyftpdlib installed?): {line!r}")
        self.ftp_root = "ftp://127.0.0.1:" + line.split()[-1]

        with socket.socket() as free:
            free.bind(("127.0.0.1", 0))
            port = free.getsockname()[1]
        secret = "desktop-" + os.urandom(6).hex()
        os.makedirs(self.aria2_folder)
        # One fresh FTP connection a download: a control connection handed on from a finished download sometimes
        # never sees its next transfer end with this server.
        self.spawn("aria2", ["aria2c", "--no-conf", "--enable-rpc", "--rpc-listen-all=false",
                             f"--rpc-listen-port={port}", f"--rpc-secret={secret}", f"--dir={self.aria2_folder}",
                             "--quiet=true", "--file-allocation=none", "--ftp-reuse-connection=false",
                             "--split=1", "--auto-file-renaming=false", "--disable-ipv6=true",
                             f"--stop-with-process={os.getpid()}"])

        def listening():
            with socket.socket() as probe:
                return probe.connect_ex(("127.0.0.1", port)) == 0

        self.wait_until(f"aria2 listening on 127.0.0.1:{port}", listening)
        self.aria2_rpc = f"http://127.0.0.1:{port}/jsonrpc"
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "quenlix")
        os.makedirs(config)
        with open(os.path.join(config, "quenlix.conf"), "w") as out:
            out.write(f"[aria2]\nrpc = {self.aria2_rpc}\nsecret = {secret}\n")

    def serve_files_of(self, detail_page):
        """Puts a small file at each of a film's download addresses; gives (name, bytes) of each."""
        files = []
        for address in self.cli("links", detail_page).splitlines():
            if not address.startswith(self.ftp_root + "/"):
                raise StepFailed(f"an address off the FTP server: {address}")
            path = os.path.join(self.ftp_folder, address[len(self.ftp_root) + 1:])
            os.makedirs(os.path.dirname(path), exist_ok=True)
            data = f"Quenlix desktop test\n{address}\n".encode()
            with open(path, "wb") as out:
                out.write(data)
            files.append((address.rsplit("/", 1)[1], data))
        return files

    def downloaded(self, files):
        """Whether aria2 has every file complete in its folder (it keeps a control file beside one until then)."""
        for name, data in files:
            path = os.path.join(self.aria2_folder, name)
            if not os.path.exists(path) or os.path.exists(path + ".aria2"):
                return False
            with open(path, "rb") as held:
                if held.read() != data:
                    return False
        return True

    def stop_site(self):
        status = self.stop(self.site)
        if status != 0:
            raise StepFailed(f"the demo site ended with status {status} on SIGTERM")
        self.site = None

    def start_quenlix(self):
        self.app_runs += 1
        self.app = self.spawn(f"quenlix-{self.app_runs}", [self.args.quenlix])
        self.origins.clear()

    def wait_for_exit(self, limit):
        """Waits for Quenlix to end on its own; gives its status."""
        try:
            status = self.app.wait(limit)
        except subprocess.TimeoutExpired:
            raise StepFailed(f"Quenlix still runs {limit:g} s later")
        self.processes.remove(self.app)
        self.app = None
        return status

    # ---- Looking from outside ----

    def requests(self):
        """The requests the demo site has logged so far, as "METHOD TARGET STATUS" lines."""
        try:
            with open(self.site_log, encoding="ascii", errors="replace") as log:
                text = log.read()
        except FileNotFoundError:
            return []
        return text.split("\n")[:-1]  # only whole lines

    def wait_for_requests(self, targets, since):
        """Waits until the log, after its first `since` lines, shows GETs of the targets in this order, all 200."""
        wanted = [f"GET {target} 200" for target in targets]

        def in_order(lines):
            rest = iter(lines[since:])
            return all(line in rest for line in wanted)

        self.wait_until(f"requests {wanted} in the site log", self.requests, in_order)

    def visible_windows(self):
        out = self.tool("xdotool", "search", "--onlyvisible", "--pid", str(self.app.pid), check=False)
        return out.split()

    def main_window(self):
        def find():
            for window in self.visible_windows():
                if self.tool("xdotool", "getwindowname", window, check=False).startswith(CAPTION_START):
                    return window
            return None

        try:
            return self.wait_until(f"window captioned {CAPTION_START!r}...", find)
        except StepFailed as failure:
            windows = self.tool("xdotool", "search", "--pid", str(self.app.pid), check=False).split()
            names = [self.tool("xdotool", "getwindowname", window, check=False).strip() for window in windows]
            raise StepFailed(f"{failure}; the program's windows, mapped or not: {names}")

    def wait_for_popup(self):
        """A menu or list opened over the window: a second visible window of the program."""
        self.wait_until("popup window", self.visible_windows, lambda windows: len(windows) > 1)

    def origin(self):
        """The screen position of the window's client area (the pointer finds it through the window's own
        coordinates, which a reparenting window manager leaves intact)."""
        window = self.main_window()
        if window not in self.origins:
            out = self.tool("xdotool", "mousemove", "--window", window, "0", "0", "getmouselocation", "--shell")
            place = dict(line.split("=", 1) for line in out.split())
            self.origins[window] = (int(place["X"]), int(place["Y"]))
            self.park_pointer()
        return self.origins[window]

    def browsing_enabled(self):
        """The 搜索 caption is drawn dark only while the browsing controls are enabled (grey otherwise)."""
        darkest = min(level for level, _ in self.screen.pixels(self.origin(), SEARCH_CAPTION))
        return darkest < 100

    def wait_for_browsing(self):
        self.wait_until("browsing controls enabled again", self.browsing_enabled)

    def clipboard(self):
        done = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=self.env, capture_output=True,
                              timeout=5)
        return done.stdout.decode("utf-8", errors="replace") if done.returncode == 0 else ""

    def cli(self, *argv, env=None):
        """quenlix-cli's output; with env, it reads the settings and data the window does."""
        done = subprocess.run([self.args.cli, *argv], capture_output=True, timeout=WAIT, env=env)
        if done.returncode != 0:
            raise StepFailed(f"quenlix-cli {' '.join(argv)} failed: {done.stderr.decode(errors='replace')}")
        return done.stdout.decode("utf-8")

    def films(self, category, page):
        """(title, detail page address) of each film of a listing, as quenlix-cli reads it. Remembered, so
        quenlix-cli asks the site once: call it before taking a log mark."""
        if (category, page) not in self.listings:
            lines = self.cli("list", str(category), str(page)).splitlines()[1:]
            if not lines:
                raise StepFailed(f"quenlix-cli lists no film for category {category}, page {page}")
            self.listings[(category, page)] = [tuple(line.split("\t")[0:4:3]) for line in lines]
        return self.listings[(category, page)]

    # ---- Acting like a person ----

    def park_pointer(self):
        self.tool("xdotool", "mousemove", str(POINTER_PARK[0]), str(POINTER_PARK[1]))

    @staticmethod
    def row(index):
        """Where to click the grid's row index (0 for the first)."""
        return FIRST_ROW[0], FIRST_ROW[1] + index * ROW_HEIGHT

    def click(self, at, button=1):
        window = self.main_window()
        self.tool("xdotool", "mousemove", "--window", window, str(at[0]), str(at[1]), "click", str(button))
        if button == 1:
            self.park_pointer()

    def key(self, *keys):
        self.tool("xdotool", "key", "--delay", "30", *keys)

    def paste(self, text):
        """Puts text on the clipboard and pastes it with Ctrl+V into the control that has the focus.
        Typing Chinese with xdotool remaps a spare key for each character, which races with the program's own
        reading of the key map: characters go missing and the next click can stick. Pasting needs no remap."""
        # -quiet keeps xclip in the foreground, serving the text, so it is stopped by its PID like the rest.
        owner = self.spawn("xclip", ["xclip", "-i", "-selection", "clipboard", "-quiet"], stdin=subprocess.PIPE)
        owner.stdin.write(text.encode("utf-8"))
        owner.stdin.close()
        self.wait_until("text to paste on the clipboard", self.clipboard, lambda held: held == text)
        self.key("ctrl+v")


# ---- Steps: each acts, then checks from outside ----


def start(desktop):
    desktop.start_quenlix()
    desktop.main_window()
    desktop.wait_for_requests(["/version.html", "/html/game/list_19_1.html"], since=0)
    desktop.wait_for_browsing()


def pick_category_with_keyboard(desktop):
    since = len(desktop.requests())
    desktop.click(CATEGORY_BOX)
    desktop.key("alt+Down")
    desktop.wait_for_popup()
    desktop.key("Home", "Down", "Return")  # the second item: 国内电影
    desktop.wait_for_requests(["/html/gndy/china/list_4_1.html"], since)
    desktop.wait_for_browsing()


def turn_page(desktop):
    since = len(desktop.requests())
    desktop.click(SPINNER_RIGHT_ARROW)
    desktop.wait_for_requests(["/html/gndy/china/list_4_2.html"], since)
    desktop.wait_for_browsing()
    desktop.click(PAGE_BOX)
    desktop.key("ctrl+a", "ctrl+c")
    desktop.wait_until("page box reading 2 on the clipboard", desktop.clipboard, lambda text: text == "2")


def copy_first_film_links(desktop):
    _, detail_page = desktop.films(category=1, page=2)[0]
    expected = desktop.cli("links", detail_page).replace("\n", "\r\n")
    since = len(desktop.requests())  # after quenlix-cli's own requests
    desktop.click(desktop.row(0), button=3)
    desktop.wait_for_popup()
    desktop.key("Down", "Down", "Return")  # the menu's second item, after 影片详情…: 复制下载地址
    desktop.wait_for_requests([urllib.parse.urlsplit(detail_page).path], since)
    desktop.wait_until("first film's addresses on the clipboard", desktop.clipboard, lambda text: text == expected)


def search(desktop):
    desktop.wait_for_browsing()
    title, _ = desktop.films(category=1, page=2)[0]
    keyword = title.split("《", 1)[1][:2]  # two characters of the film's name
    since = len(desktop.requests())
    desktop.click(SEARCH_BOX)
    desktop.paste(keyword)
    desktop.click(SEARCH_BUTTON)
    encoded = urllib.parse.quote(keyword.encode("gbk"), safe="")
    desktop.wait_for_requests([f"/plus/search.php?kwtype=0&keyword={encoded}"], since)
    desktop.wait_for_browsing()


def close_through_window_manager(desktop):
    desktop.tool("xdotool", "windowactivate", "--sync", desktop.main_window())
    desktop.key("alt+F4")
    status = desktop.wait_for_exit(limit=1)
    if status != 0:
        raise StepFailed(f"Quenlix ended with status {status}")


def offline_start(desktop):
    desktop.stop_site()
    with socket.socket() as probe:
        if probe.connect_ex(("127.0.0.1", PORT)) == 0:
            raise StepFailed(f"another program listens on port {PORT}, so Quenlix cannot start offline")
    desktop.start_quenlix()
    desktop.main_window()
    desktop.wait_until("red no-network notice on the screen",
                       lambda: sum(red for _, red in desktop.screen.pixels(desktop.origin(), OFFLINE_NOTICE)),
                       lambda count: count > 50)
    desktop.click(OFFLINE_EXIT)
    status = desktop.wait_for_exit(limit=5)
    if status != 0:
        raise StepFailed(f"Quenlix ended with status {status}")


def addresses_of(desktop, films):
    """What the clipboard should hold for these films: quenlix-cli's addresses, with the clipboard's CR LF."""
    return "".join(desktop.cli("links", detail_page).replace("\n", "\r\n") for _, detail_page in films)


def copy_with_ctrl_c(desktop):
    film = desktop.films(category=1, page=2)[1]
    expected = addresses_of(desktop, [film])
    since = len(desktop.requests())
    desktop.click(desktop.row(1))
    desktop.key("ctrl+c")
    desktop.wait_for_requests([urllib.parse.urlsplit(film[1]).path], since)
    desktop.wait_until("second film's addresses on the clipboard", desktop.clipboard, lambda text: text == expected)


def select_rows_up_to(desktop, last):
    """Rows 0 to last selected the way a user does it: a click on the first, a shift-click on the last."""
    desktop.click(desktop.row(0))
    x, y = desktop.row(last)
    desktop.tool("xdotool", "keydown", "shift", "mousemove", "--window", desktop.main_window(), str(x), str(y),
                 "click", "1", "keyup", "shift")
    desktop.park_pointer()


def copy_several_films(desktop):
    films = desktop.films(category=1, page=2)[0:3]
    expected = addresses_of(desktop, films)
    desktop.wait_for_browsing()
    select_rows_up_to(desktop, 2)
    desktop.click(desktop.row(1), button=3)  # a right click inside the selection keeps it
    desktop.wait_for_popup()
    desktop.key("Down", "Down", "Return")  # 复制下载地址, after 影片详情…
    desktop.wait_until("three films' addresses on the clipboard, in grid order", desktop.clipboard,
                       lambda text: text == expected)
    desktop.wait_for_browsing()


def send_two_films_to_aria2(desktop):
    films = desktop.films(category=1, page=2)[0:2]
    files = [item for _, detail_page in films for item in desktop.serve_files_of(detail_page)]
    desktop.wait_for_browsing()
    select_rows_up_to(desktop, 1)
    desktop.click(desktop.row(1), button=3)
    desktop.wait_for_popup()
    desktop.key("Down", "Down", "Down", "Return")  # the third item, after 影片详情… and 复制下载地址: 发送到 aria2
    desktop.wait_until(f"both films' {len(files)} files complete in aria2's folder",
                       lambda: desktop.downloaded(files), timeout=30)
    desktop.wait_for_browsing()
    desktop.sent_files = files


def downloads_window_shows_the_sent_films(desktop):
    """Ctrl+J opens 下载任务 beside the main window. Its rows are not readable from outside; what they show
    (aria2's state of each download the window sent) is, through quenlix-cli on the window's own settings and
    data: every sent file complete. Closed again, the main window has the keyboard back."""
    desktop.tool("xdotool", "windowactivate", "--sync", desktop.main_window())
    desktop.key("ctrl+j")

    def downloads_window():
        for window in desktop.visible_windows():
            if desktop.tool("xdotool", "getwindowname", window, check=False).strip() == "下载任务":
                return window
        return None

    desktop.wait_until("a visible window titled 下载任务", downloads_window)
    expected = sorted(name for name, _ in desktop.sent_files)

    def states():
        listed = json.loads(desktop.cli("downloads", "--json", env=desktop.env))["downloads"]
        return sorted((row["file"], row["state"], row["completed"] == row["total"]) for row in listed)

    desktop.wait_until(f"{len(expected)} downloads listed as complete", states,
                       lambda rows: rows == [(name, "complete", True) for name in expected])
    desktop.key("alt+F4")
    desktop.wait_until("the downloads window closed", downloads_window, lambda window: window is None)
    desktop.wait_for_browsing()


def search_with_enter(desktop):
    title, _ = desktop.films(category=1, page=2)[1]
    keyword = title.split("《", 1)[1][:2]
    since = len(desktop.requests())
    desktop.click(SEARCH_BOX)
    desktop.key("ctrl+a")
    desktop.paste(keyword)
    desktop.key("Return")
    encoded = urllib.parse.quote(keyword.encode("gbk"), safe="")
    desktop.wait_for_requests([f"/plus/search.php?kwtype=0&keyword={encoded}"], since)
    desktop.wait_for_browsing()


def escape_cancels_a_stalled_load(desktop):
    desktop.wait_for_browsing()
    desktop.stop_site()
    silent = SilentSite()
    try:
        desktop.click(SPINNER_RIGHT_ARROW)  # page 3 of the list, from a site that never answers
        desktop.wait_until("browsing controls disabled while the page loads", desktop.browsing_enabled,
                           lambda enabled: not enabled)
        desktop.key("Escape")
        desktop.wait_until("browsing controls back within 2 s of Esc", desktop.browsing_enabled, timeout=2)
        if not silent.held:
            raise StepFailed("Quenlix never connected to the silent site")
    finally:
        silent.close()
        desktop.start_site()


def escape_gives_back_the_listing(desktop):
    """After Esc the listing that was on screen is back: its page number, its rows and their links."""
    film = desktop.films(category=1, page=2)[0]
    expected = addresses_of(desktop, [film])
    desktop.wait_for_browsing()
    desktop.click(PAGE_BOX)
    desktop.key("ctrl+a", "ctrl+c")
    desktop.wait_until("page box reading 2 again on the clipboard", desktop.clipboard, lambda text: text == "2")
    desktop.click(desktop.row(0))
    desktop.key("ctrl+c")
    desktop.wait_until("the first film of page 2 copied again", desktop.clipboard, lambda text: text == expected)


def window_size(desktop):
    out = desktop.tool("xdotool", "getwindowgeometry", desktop.main_window())
    return next(line.split()[-1] for line in out.splitlines() if "Geometry:" in line)


def resize_window(desktop):
    """The window grows: the controls keep to its bottom right corner and the grid shows more rows, each a film
    that can be copied. Back to its first size at the end, where the later steps expect its controls."""
    grown = (900, 600)
    grow = (grown[0] - 658, grown[1] - 300)
    deep_row = 14  # below the grid's bottom edge at the first size
    film = desktop.films(category=1, page=2)[deep_row]
    expected = addresses_of(desktop, [film])
    desktop.wait_for_browsing()
    desktop.tool("xdotool", "windowsize", desktop.main_window(), str(grown[0]), str(grown[1]))
    desktop.wait_until("the window at 900x600", lambda: window_size(desktop), lambda size: size == "900x600")
    desktop.origins.clear()
    moved_caption = (SEARCH_CAPTION[0] + grow[0], SEARCH_CAPTION[1] + grow[1], *SEARCH_CAPTION[2:])
    desktop.wait_until("搜索 at the window's bottom right",
                       lambda: min(level for level, _ in desktop.screen.pixels(desktop.origin(), moved_caption)),
                       lambda darkest: darkest < 100)
    desktop.click(desktop.row(deep_row))
    desktop.key("ctrl+c")
    desktop.wait_until(f"film {deep_row + 1} of the taller grid copied", desktop.clipboard,
                       lambda text: text == expected)
    desktop.tool("xdotool", "windowsize", desktop.main_window(), "658", "300")
    desktop.wait_until("the window back at 658x300", lambda: window_size(desktop), lambda size: size == "658x300")
    desktop.origins.clear()
    desktop.wait_for_browsing()


def search_paged_to_page_2(desktop):
    """A search with several result pages: the page arrow turns to the search's own page 2, not a category's."""
    desktop.wait_for_browsing()
    since = len(desktop.requests())
    desktop.click(SEARCH_BOX)
    desktop.key("ctrl+a")
    desktop.paste("2026")
    desktop.key("Return")
    desktop.wait_for_requests(["/plus/search.php?kwtype=0&keyword=%32%30%32%36"], since)  # every byte encoded
    desktop.wait_for_browsing()
    since = len(desktop.requests())
    desktop.click(SPINNER_RIGHT_ARROW)

    def page_two(lines):
        return any(line.startswith("GET /plus/search.php?") and "PageNo=2&" in line + "&"
                   and ("keyword=2026" in line or "keyword=%32%30%32%36" in line) and line.endswith(" 200")
                   for line in lines[since:])

    desktop.wait_until("page 2 of the search for 2026 in the site log", desktop.requests, page_two)
    desktop.wait_for_browsing()
    if list_requests(desktop, since):
        raise StepFailed(f"the page arrow after a search loaded {list_requests(desktop, since)}")


def terminate_while_loading(desktop):
    desktop.start_quenlix()
    desktop.main_window()
    desktop.wait_for_browsing()
    desktop.stop_site()
    silent = SilentSite()
    try:
        desktop.click(SPINNER_RIGHT_ARROW)
        desktop.wait_until("a load under way", desktop.browsing_enabled, lambda enabled: not enabled)
        desktop.app.send_signal(signal.SIGTERM)  # what a desktop session sends at logout
        status = desktop.wait_for_exit(limit=1)
        if status != 0:
            raise StepFailed(f"Quenlix ended with status {status} on SIGTERM")
    finally:
        silent.close()
        desktop.start_site()


def copy_from_keyboard_menu(desktop):
    """Shift+F10 opens the popup menu on the selected row; its item after 影片详情… copies that film's addresses."""
    film = desktop.films(category=1, page=2)[2]
    expected = addresses_of(desktop, [film])
    desktop.wait_for_browsing()
    since = len(desktop.requests())
    desktop.click(desktop.row(2))
    desktop.key("shift+F10")
    desktop.wait_for_popup()
    desktop.key("Down", "Down", "Return")  # 复制下载地址, after 影片详情…
    desktop.wait_for_requests([urllib.parse.urlsplit(film[1]).path], since)
    desktop.wait_until("third film's addresses on the clipboard", desktop.clipboard, lambda text: text == expected)
    desktop.wait_for_browsing()


def list_requests(desktop, since):
    return [line for line in desktop.requests()[since:] if "/list_" in line]


def arrow_through_categories(desktop):
    """Once the category box has the focus, Down alone walks on: each press loads the next category's own
    list, and the box has the focus again when it has loaded. The box shows 国内电影 here."""
    desktop.wait_for_browsing()
    desktop.click(CATEGORY_BOX)
    for path in ("/html/gndy/oumei/list_7_1.html", "/html/gndy/rihan/list_6_1.html", "/html/tv/hytv/list_71_1.html"):
        since = len(desktop.requests())
        desktop.key("Down")
        desktop.wait_for_requests([path], since)
        desktop.wait_for_browsing()
        if len(list_requests(desktop, since)) != 1:
            raise StepFailed(f"Down loaded {list_requests(desktop, since)}, not just {path}")


def type_category_name(desktop):
    """The first characters of a category's name complete to it, and it loads once."""
    desktop.wait_for_browsing()
    since = len(desktop.requests())
    desktop.click(CATEGORY_BOX)
    desktop.key("ctrl+a")
    desktop.paste("综艺")
    desktop.wait_for_requests(["/html/zongyijiemu2009/list_89_1.html"], since)
    desktop.wait_for_browsing()
    if len(list_requests(desktop, since)) != 1:
        raise StepFailed(f"typing 综艺 loaded {list_requests(desktop, since)}")


def retry_after_offline_start(desktop):
    """Started offline, then the site comes up: 重试 (Shift+Tab from 退出, which has the focus, then Enter)
    takes the notice away and the start goes on as usual."""
    desktop.start_quenlix()
    desktop.main_window()
    desktop.wait_until("red no-network notice on the screen",
                       lambda: sum(red for _, red in desktop.screen.pixels(desktop.origin(), OFFLINE_NOTICE)),
                       lambda count: count > 50)
    since = len(desktop.requests())
    desktop.start_site()
    desktop.tool("xdotool", "windowactivate", "--sync", desktop.main_window())
    desktop.key("shift+Tab", "Return")
    desktop.wait_for_requests(["/version.html", "/html/game/list_19_1.html"], since)
    desktop.wait_until("no-network notice gone",
                       lambda: sum(red for _, red in desktop.screen.pixels(desktop.origin(), OFFLINE_NOTICE)),
                       lambda count: count == 0)
    desktop.wait_for_browsing()
    close_through_window_manager(desktop)


# In order: each step starts from where the one before left the window. Steps that need a running window go
# before close_through_window_manager; offline_start stops the demo site, and only the retry after it follows.
STEPS = [
    start,
    pick_category_with_keyboard,
    turn_page,
    copy_first_film_links,
    copy_with_ctrl_c,
    copy_several_films,
    copy_from_keyboard_menu,
    send_two_films_to_aria2,
    downloads_window_shows_the_sent_films,
    escape_cancels_a_stalled_load,
    escape_gives_back_the_listing,
    resize_window,
    search,
    search_with_enter,
    search_paged_to_page_2,
    arrow_through_categories,
    type_category_name,
    close_through_window_manager,
    terminate_while_loading,
    offline_start,
    retry_after_offline_start,
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--quenlix", required=True)
    parser.add_argument("--demo-site", required=True)
    parser.add_argument("--cli", required=True)
    parser.add_argument("--ftp-server", required=True, help="the tests' FTP server script")
    parser.add_argument("--ftp-python", default=sys.executable, help="a Python that has pyftpdlib")
    parser.add_argument("--site-root", default=SITE_ROOT, help="the site root the build is configured for")
    parser.add_argument("--work-dir", required=True, help="emptied first; logs and the screenshot go here")
    args = parser.parse_args()

    shutil.rmtree(args.work_dir, ignore_errors=True)
    os.makedirs(args.work_dir)
    desktop = Desktop(args)

    def give_up(signum, _frame):
        if signum == signal.SIGALRM:
            raise StepFailed(f"the whole test took longer than {WHOLE_TEST_LIMIT} s")
        raise StepFailed(f"stopped by {signal.Signals(signum).name}")

    for signum in (signal.SIGALRM, signal.SIGTERM, signal.SIGINT):
        signal.signal(signum, give_up)
    signal.alarm(WHOLE_TEST_LIMIT)

    began = time.monotonic()
    step_name = "set-up"
    try:
        desktop.start_session()
        desktop.start_downloads()
        desktop.start_site()
        for number, step in enumerate(STEPS, 1):
            step_name = f"step {number} ({step.__name__})"
            step_began = time.monotonic()
            step(desktop)
            desktop.say(f"ok   {number} {step.__name__} ({time.monotonic() - step_began:.1f} s)")
    except Exception as failure:  # a fault of the test itself is a failure too, with the same evidence
        signal.alarm(0)
        reason = failure if isinstance(failure, StepFailed) else repr(failure)
        desktop.say(f"FAIL {step_name}: {reason}")
        if desktop.screen is not None and os.path.exists(desktop.screen.path):
            desktop.screen.save_png(desktop.screenshot)
            desktop.say(f"screenshot: {desktop.screenshot}")
        else:
            desktop.say("screenshot: none, the display was not running")
        desktop.say(f"test log:   {desktop.test_log}")
        desktop.say(f"site log:   {desktop.site_log}")
        desktop.say(f"program output: {os.path.join(desktop.work, '*.out')}")
        return 1
    finally:
        signal.alarm(0)
        desktop.stop_all()
    desktop.say(f"desktop test passed in {time.monotonic() - began:.1f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
