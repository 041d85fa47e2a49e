"""Headless X servers for emulators that draw into an X window: display numbers from a range
given by the caller, one Xvfb each, and a window's screenshot."""

import os
import subprocess
import threading
import time


# How long a run waits for a display number to come free before it gives up.
DISPLAY_WAIT = 120


class Displays:
    """Hands out X display numbers from a range, one Xvfb each."""

    def __init__(self, numbers):
        self.numbers = numbers
        self.lock = threading.Lock()
        # Numbers are handed out afresh before one is reused: a client of a new server on a
        # number just given up was seen to fail now and then.
        self.used = set()
        self.running = set()

    def _take(self):
        with self.lock:
            free = [n for n in self.numbers if n not in self.running
                    and not os.path.exists("/tmp/.X%d-lock" % n)]
            fresh = [n for n in free if n not in self.used]
            if not (fresh or free):
                return None
            n = (fresh or free)[0]
            self.used.add(n)
            self.running.add(n)
            return n

    def start(self):
        """(number, Xvfb process) of a server that takes clients; give it back with stop(). When
        every number is in use (more runs at once than the range has numbers, or another suite
        on the same machine holding some), it waits for one to come free."""
        deadline = time.time() + DISPLAY_WAIT
        failed = 0
        while failed < len(self.numbers):
            n = self._take()
            if n is None:
                if time.time() > deadline:
                    break
                time.sleep(0.05)
                continue
            # -noreset: by default the server resets when its last client leaves, and drops
            # the clients that come during the reset. SDL opens the display twice in a row,
            # so its second connection could come just then.
            proc = subprocess.Popen(["Xvfb", ":%d" % n, "-screen", "0", "1024x768x24",
                                     "-nolisten", "tcp", "-noreset"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            started = time.time() + 5
            while time.time() < started and proc.poll() is None:
                if x_server_answers(n):
                    if holds_display(proc, n):
                        return n, proc
                    break  # another suite's server took the number first: try the next one
                time.sleep(0.02)
            self.stop(n, proc)
            failed += 1
        raise RuntimeError("no free X display in :%d-:%d" % (self.numbers[0], self.numbers[-1]))

    def stop(self, n, proc):
        stop(proc)
        with self.lock:
            self.running.discard(n)


def holds_display(proc, n):
    """Whether proc is the server that holds display :n: the number's lock file names its
    process. Two suites on one machine may start a server on the same free number at once; the
    one that loses exits, and until it has, the winner's server answers its clients too."""
    try:
        with open("/tmp/.X%d-lock" % n) as f:
            return int(f.read().strip() or 0) == proc.pid
    except (OSError, ValueError):
        return False


def x_server_answers(n):
    """Whether a client can open display :n. The server's socket appears before the server
    takes clients, and SDL gives up at once if it comes too early."""
    return subprocess.run(["xdpyinfo", "-display", ":%d" % n], stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL).returncode == 0


def stop(proc):
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(2)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def find_window(display, title_start):
    """The id of the first window on :display whose title starts with title_start."""
    env = dict(os.environ, DISPLAY=":%d" % display)
    tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True,
                          text=True).stdout
    for line in tree.splitlines():
        f = line.split()
        if len(f) > 1 and f[1].startswith('"' + title_start):
            return f[0]
    return None


def screenshot(display, window, path):
    """The window's picture into path, in the format its extension names (.ppm, .png)."""
    env = dict(os.environ, DISPLAY=":%d" % display)
    return subprocess.run(["import", "-window", window, "-depth", "8", path], env=env,
                          capture_output=True).returncode == 0
