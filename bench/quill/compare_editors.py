#!/usr/bin/env python3
"""Runs quill side by side with vim -u NONE, nano and emacs in an 80x25
pseudo-terminal and prints three comparisons:

  1. open a 100 MB text file and quit: wall time and peak memory (best of 3);
  2. bytes written to the terminal for a fixed edit sequence on a smaller
     file: type 200 characters, move down 30 lines, page down 5 times;
  3. one keystroke typed into the 100 MB buffer: terminal bytes and time.

Usage: compare_editors.py PATH_TO_QUILL [WORK_DIR]
Editors that are not installed are skipped.
"""
import fcntl
import os
import pty
import random
import select
import shutil
import signal
import struct
import sys
import termios
import time

ROWS, COLS = 25, 80


def make_text(path, size, seed):
    """A reproducible text of about `size` bytes: lines of 0-14 short words."""
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return
    rng = random.Random(seed)
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))
             for _ in range(5000)]
    written = 0
    with open(path, "w") as out:
        while written < size:
            line = " ".join(rng.choice(words) for _ in range(rng.randint(0, 14))) + "\n"
            out.write(line)
            written += len(line)


def remove_leftovers(path):
    """Swap, lock and auto-save files a killed editor left beside `path`:
    the next editor would stop to ask about them."""
    directory, name = os.path.split(os.path.abspath(path))
    for leftover in os.listdir(directory):
        if leftover.startswith("." + name + ".sw") or leftover in ("#" + name + "#", ".#" + name):
            os.unlink(os.path.join(directory, leftover))


class Session:
    """One editor on a fresh pseudo-terminal of ROWS x COLS."""

    def __init__(self, argv):
        remove_leftovers(argv[-1])
        self.started = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
            os.environ["TERM"] = "xterm"
            os.environ.pop("NO_COLOR", None)
            try:
                os.execvp(argv[0], argv)
            finally:
                os._exit(127)
        self.pid, self.fd = pid, fd
        self.output = bytearray()
        self.rusage = None

    def read(self, timeout):
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return False
        try:
            data = os.read(self.fd, 65536)
        except OSError:
            return None
        if not data:
            return None
        self.output += data
        return True

    def settle(self, quiet, limit=60.0):
        """Reads until the editor has been silent for `quiet` seconds."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            got = self.read(quiet)
            if got is None:
                return
            if got is False:
                return

    def send(self, data):
        os.write(self.fd, data)

    def cursor_keys_mode(self):
        """Arrow keys as the application asked for them (DECCKM)."""
        on = self.output.rfind(b"\x1b[?1h")
        off = self.output.rfind(b"\x1b[?1l")
        return on > off

    def down_key(self):
        return b"\x1bOB" if self.cursor_keys_mode() else b"\x1b[B"

    def wait_exit(self, limit=120.0):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            pid, status, rusage = os.wait4(self.pid, os.WNOHANG)
            if pid:
                self.rusage = rusage
                return time.monotonic() - self.started
            self.read(0.01)
        self.kill()
        return None

    def kill(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
            _, _, self.rusage = os.wait4(self.pid, 0)
        except ChildProcessError:
            pass
        os.close(self.fd)


def editors(quill):
    table = [
        ("quill", [quill], b"\x18\x03"),
        ("vim -u NONE", ["vim", "-u", "NONE", "-N"], b":q!\r"),
        ("nano", ["nano", "--ignorercfiles"], b"\x18"),
        ("emacs -nw -Q", ["emacs", "-nw", "-Q", "--eval", "(setq large-file-warning-threshold nil)"], b"\x18\x03"),
    ]
    return [(name, argv, quit_keys) for name, argv, quit_keys in table if shutil.which(argv[0])]


def open_and_quit(argv, quit_keys, path):
    """Best wall time of three runs and the largest peak memory among them."""
    times, peaks = [], []
    for _ in range(3):
        s = Session(argv + [path])
        # Typed ahead once the editor has taken the terminal (its first
        # output), so the line discipline does not see them as signals.
        while not s.output:
            if s.read(10.0) is None:
                break
        s.send(quit_keys)
        seconds = s.wait_exit()
        if seconds is None:
            return None
        times.append(seconds)
        peaks.append(s.rusage.ru_maxrss / 1024.0)
    return min(times), max(peaks)


def edit_sequence(name, argv, path):
    s = Session(argv + [path])
    s.settle(0.5)
    start = len(s.output)
    if name.startswith("vim"):
        s.send(b"i")
        s.settle(0.05)
    for i in range(200):
        s.send(bytes([ord("a") + i % 26]))
        s.settle(0.03)
    for _ in range(30):
        s.send(s.down_key())
        s.settle(0.03)
    for _ in range(5):
        s.send(b"\x1b[6~")
        s.settle(0.08)
    written = len(s.output) - start
    s.kill()
    return written


def typing_in_big_buffer(name, argv, path):
    s = Session(argv + [path])
    s.settle(1.0, limit=120)
    if name.startswith("vim"):
        s.send(b"i")
        s.settle(0.1)
    samples = []
    for i in range(21):
        before = len(s.output)
        t0 = time.monotonic()
        s.send(b"x")
        # The update is done when output has been silent for 20 ms.
        s.read(2.0)
        last = time.monotonic()
        while s.read(0.02):
            last = time.monotonic()
        samples.append((len(s.output) - before, last - t0))
    s.kill()
    later = samples[1:]  # the first keystroke also moves the gap
    later.sort(key=lambda x: x[1])
    return samples[0], sum(b for b, _ in later) / len(later), later[len(later) // 2][1]


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    quill = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else "/tmp/quill-bench"
    os.makedirs(work, exist_ok=True)
    big = os.path.join(work, "big.txt")
    small = os.path.join(work, "edit.txt")
    make_text(big, 100 * 1000 * 1000, 1)
    make_text(small, 200 * 1000, 2)
    with open(big, "rb") as f:  # warm the page cache for everyone alike
        while f.read(1 << 24):
            pass
    found = editors(quill)

    print(f"1. Open {os.path.getsize(big) / 1e6:.0f} MB ({sum(1 for _ in open(big, 'rb'))} lines) and quit, best of 3")
    for name, argv, quit_keys in found:
        r = open_and_quit(argv, quit_keys, big)
        print(f"   {name:14} " + ("did not finish" if r is None else f"{r[0]:6.2f} s  {r[1]:7.1f} MB peak"))

    print("2. Terminal bytes for: type 200 characters, down 30 lines, page down 5 times (80x25)")
    for name, argv, _ in found:
        print(f"   {name:14} {edit_sequence(name, argv, small):7d} bytes")

    print("3. One keystroke in the 100 MB buffer: bytes written and time")
    for name, argv, _ in found:
        first, mean_bytes, median = typing_in_big_buffer(name, argv, big)
        print(f"   {name:14} first key {first[0]:5d} bytes {first[1] * 1000:6.1f} ms;"
              f" later keys {mean_bytes:6.1f} bytes, median {median * 1000:5.1f} ms to the last byte")
    return 0


if __name__ == "__main__":
    sys.exit(main())
