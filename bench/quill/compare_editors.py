#!/usr/bin/env python3
"""Runs quill side by side with vim -u NONE, nano and emacs in an 80x25
pseudo-terminal and prints these comparisons:

  1. open a 100 MB CR LF text file and quit: wall time and peak memory
     (best of 3);
  2. open it, search forward for a word found only on its last line, quit
     (best of 3);
  3. open it, replace every "the" by "THE", write it and quit (best of 2);
  4. bytes written to the terminal, from start to exit, for a fixed edit
     sequence on a smaller file: type 200 characters, move down 30 lines,
     page down 5 times, type 20 characters at the front of the line, quit
     without saving; at TERM=screen and TERM=xterm-256color;
  5. one keystroke typed into the 100 MB buffer: terminal bytes and time.

Usage: compare_editors.py PATH_TO_QUILL [WORK_DIR [COMPARISONS]]
COMPARISONS lists the numbers to run (e.g. "1,4"); all by default.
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


NEEDLE = "zqneedle7"  # found only on the last line of the big file


def make_text(path, size, seed, newline="\n", last_line=None):
    """A reproducible text of about `size` bytes: lines of 0-14 short words."""
    if os.path.exists(path) and os.path.getsize(path) >= size:
        return
    rng = random.Random(seed)
    words = ["".join(rng.choice("abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9)))
             for _ in range(5000)]
    written = 0
    with open(path, "w", newline="") as out:
        while written < size:
            line = " ".join(rng.choice(words) for _ in range(rng.randint(0, 14))) + newline
            out.write(line)
            written += len(line)
        if last_line:
            out.write(last_line + newline)


def remove_leftovers(path):
    """Swap, lock and auto-save files a killed editor left beside `path`:
    the next editor would stop to ask about them."""
    directory, name = os.path.split(os.path.abspath(path))
    for leftover in os.listdir(directory):
        if leftover.startswith("." + name + ".sw") or leftover in ("#" + name + "#", ".#" + name):
            os.unlink(os.path.join(directory, leftover))


class Session:
    """One editor on a fresh pseudo-terminal of ROWS x COLS."""

    def __init__(self, argv, term="xterm"):
        remove_leftovers(argv[-1])
        self.started = time.monotonic()
        pid, fd = pty.fork()
        if pid == 0:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLS, 0, 0))
            os.environ["TERM"] = term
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

    def wait_for(self, text, limit=60.0, start=0):
        """Reads until `text` has been written after output byte `start` (or
        the editor ended)."""
        deadline = time.monotonic() + limit
        while self.output.find(text, start) < 0 and time.monotonic() < deadline:
            if self.read(0.5) is None:
                return

    def cursor_keys_mode(self):
        """Arrow keys as the application asked for them (DECCKM)."""
        on = self.output.rfind(b"\x1b[?1h")
        off = self.output.rfind(b"\x1b[?1l")
        return on > off

    def down_key(self):
        return b"\x1bOB" if self.cursor_keys_mode() else b"\x1b[B"

    def home_key(self):
        return b"\x1bOH" if self.cursor_keys_mode() else b"\x1b[H"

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
    """Name, command, quit keys, and the keys of the later comparisons:
    search (typed once the editor has shown its first screen), replace and
    write, the front of the line, and quit without saving."""
    esc = b"\x1b"
    needle = NEEDLE.encode()
    table = [
        ("quill", [quill], b"\x18\x03",
         {"search": b"\x13" + needle + esc + b"\x18\x03",
          # A lone ESC is the Esc key once nothing follows it for 50 ms;
          # sent together with a letter it would be Alt and the letter.
          # The file is read ("[Read ... lines]") before the first key.
          "replace": [(b"", b"lines]"), (esc, 0.1), (b"r", b"Replace"), (b"the" + esc, b"with"), (b"THE" + esc, b"substitutions"),
                      (b"\x18\x13", b"lines]"), (b"\x18\x03", None)],
          "front": b"\x01", "discard": b"\x18\x03y"}),
        ("vim -u NONE", ["vim", "-u", "NONE", "-N"], b":q!\r",
         {"search": b"/" + needle + b"\r:q!\r",
          "replace": b":%s/the/THE/g\r:wq\r",
          "front": None, "discard": esc + b":q!\r"}),
        ("nano", ["nano", "--ignorercfiles"], b"\x18",
         {"search": b"\x17" + needle + b"\r\x18",
          "replace": b"\x1c" + b"the\rTHE\rA" + b"\x0f\r\x18",
          "front": None, "discard": b"\x18n"}),
        ("emacs -nw -Q", ["emacs", "-nw", "-Q", "--eval", "(setq large-file-warning-threshold nil)"], b"\x18\x03",
         {"search": b"\x13" + needle + b"\r\x18\x03",
          "replace": esc + b"xreplace-string\rthe\rTHE\r\x18\x13\x18\x03",
          "front": None, "discard": b"\x18\x03nyes\r"}),
    ]
    return [row for row in table if shutil.which(row[1][0])]


def run_keys(argv, keys, path, runs):
    """Best wall time of `runs` runs, from start to exit, of the editor on
    `path` with `keys` typed once it has shown something (it has taken the
    terminal, so the line discipline does not see them as signals), and the
    largest peak memory among them. `keys` is the bytes, or a list of steps:
    bytes to send, then the text to wait for (or seconds to wait)."""
    times, peaks = [], []
    for _ in range(runs):
        s = Session(argv + [path])
        while not s.output:
            if s.read(10.0) is None:
                break
        for data, then in keys if isinstance(keys, list) else [(keys, None)]:
            start = len(s.output)
            s.send(data)
            if isinstance(then, bytes):
                s.wait_for(then, limit=300.0, start=start)
            elif then:
                time.sleep(then)
        seconds = s.wait_exit(limit=300.0)
        if seconds is None:
            return None
        times.append(seconds)
        peaks.append(s.rusage.ru_maxrss / 1024.0)
    return min(times), max(peaks)


def edit_sequence(name, argv, keys, path, term):
    """All bytes the editor writes from its start to its exit."""
    s = Session(argv + [path], term)
    s.settle(0.5)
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
    s.send(keys["front"] or s.home_key())
    s.settle(0.05)
    for i in range(20):
        s.send(bytes([ord("A") + i % 26]))
        s.settle(0.03)
    s.send(keys["discard"])
    if s.wait_exit(limit=10.0) is None:
        return None
    return len(s.output)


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


def report(title, rows, unit):
    """One comparison, with quill's figure as a fraction of each peer's."""
    print(title)
    base = rows.get("quill")
    for name, value in rows.items():
        if value is None:
            print(f"   {name:14} did not finish")
            continue
        ratio = f"  (quill {base / value:4.2f}x)" if base and name != "quill" else ""
        print(f"   {name:14} {value:10.2f} {unit}{ratio}", flush=True)


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    quill = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else "/tmp/quill-bench"
    os.makedirs(work, exist_ok=True)
    big = os.path.join(work, "big-crlf.txt")
    small = os.path.join(work, "edit.txt")
    make_text(big, 100 * 1000 * 1000, 1, "\r\n", NEEDLE)
    make_text(small, 200 * 1000, 2)
    with open(big, "rb") as f:  # warm the page cache for everyone alike
        while f.read(1 << 24):
            pass
    found = editors(quill)
    wanted = set(sys.argv[3].split(",")) if len(sys.argv) > 3 else set("12345")

    if "1" in wanted:
        open_and_quit(found, big)
    if "2" in wanted:
        search_last_line(found, big)
    if "3" in wanted:
        replace_and_write(found, big, work)
    if "4" in wanted:
        for term in ("screen", "xterm-256color"):
            sequence = {name: edit_sequence(name, argv, keys, small, term) for name, argv, _, keys in found}
            report(f"4. Terminal bytes, start to exit: type 200, down 30, page down 5, 20 at the front of the line,"
                   f" quit (80x25, TERM={term})", sequence, "bytes")
    if "5" in wanted:
        print("5. One keystroke in the 100 MB buffer: bytes written and time")
        for name, argv, _, _ in found:
            first, mean_bytes, median = typing_in_big_buffer(name, argv, big)
            print(f"   {name:14} first key {first[0]:5d} bytes {first[1] * 1000:6.1f} ms;"
                  f" later keys {mean_bytes:6.1f} bytes, median {median * 1000:5.1f} ms to the last byte")
    return 0


def open_and_quit(found, big):
    lines = sum(1 for _ in open(big, "rb"))
    times, memory = {}, {}
    for name, argv, quit_keys, _ in found:
        r = run_keys(argv, quit_keys, big, 3)
        times[name], memory[name] = (r if r else (None, None))
    report(f"1. Open {os.path.getsize(big) / 1e6:.0f} MB ({lines} lines, CR LF) and quit, best of 3", times, "s")
    report("   peak memory", memory, "MB")


def search_last_line(found, big):
    search = {}
    for name, argv, _, keys in found:
        r = run_keys(argv, keys["search"], big, 3)
        search[name] = r[0] if r else None
    report(f"2. Open, search forward for \"{NEEDLE}\" (on the last line), quit, best of 3", search, "s")


def replace_and_write(found, big, work):
    replace = {}
    for name, argv, _, keys in found:
        best = None
        for _ in range(2):
            copy = os.path.join(work, "replace.txt")
            shutil.copyfile(big, copy)
            r = run_keys(argv, keys["replace"], copy, 1)
            if r and (best is None or r[0] < best):
                best = r[0]
        replace[name] = best
    report("3. Open, replace every \"the\" by \"THE\", write, quit, best of 2", replace, "s")


if __name__ == "__main__":
    sys.exit(main())
