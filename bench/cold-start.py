#!/usr/bin/python3
"""Times a page from the program's start to its text on the screen, beside a terminal running man.

Runs on an X display of its own (Xvfb) with nothing else on it, taking turns: Tarvelle viewing
the page, Tarvelle with no page (start-up alone), `xterm -e man PAGE`, and man alone into a pipe
as the window runs it. The screen is watched with the DAMAGE extension on the root window: a
program's text is first on the screen at its first paint that holds text in a band across its
middle, and surely there at its last paint larger than a text cursor before the screen rests.
Prints medians, one "name value" line each.

Usage: bench/cold-start.py [--runs 7] [--page ls] [--program build/src/tarvelle]
Needs Xvfb, xterm and python3-xlib (Debian: xvfb xterm python3-xlib).
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time

from Xlib import X, display as xdisplay
from Xlib.ext import damage

REST_S = 1.0  # quiet this long: the program has shown what it will show
LIMIT_S = 20.0
LEAST_AREA = 2000  # pixels: larger than a text cursor
TEXT_BAND = 32  # rows looked at across the middle of a paint
TEXT_CHANGES = 40  # colour changes along a row: text, where an empty window makes a few


def start_x():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as numbers:
        number = numbers.readline().strip()
    return server, ":" + number


def holds_text(screen, area):
    """Whether a band across the middle of a painted area holds text: a row of it changes colour
    more often than the edges of an empty page and its frame ever make it."""
    root = screen.screen().root
    top = max(area.y + area.height // 2 - TEXT_BAND // 2, 0)
    band = root.get_image(area.x, top, area.width, TEXT_BAND, X.ZPixmap, 0xFFFFFFFF).data
    row = area.width * 4
    for start in range(0, len(band) - row + 1, row):
        pixels = [band[at:at + 3] for at in range(start, start + row, 4)]
        if sum(a != b for a, b in zip(pixels, pixels[1:])) > TEXT_CHANGES:
            return True
    return False


def paints(screen, command, environment):
    """Milliseconds from starting command to its first paint with text in it and to its last
    large paint, then ends it."""
    root = screen.screen().root
    watch = root.damage_create(damage.DamageReportRawRectangles)
    screen.sync()
    started = time.monotonic()
    program = subprocess.Popen(command, env=environment, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL, start_new_session=True)
    first_text = None
    last = None
    while True:
        now = time.monotonic()
        if now - started > LIMIT_S or (last is not None and now - last > REST_S):
            break
        while screen.pending_events():
            event = screen.next_event()
            if event.type == screen.extension_event.DamageNotify:
                area = event.area
                if area.width * area.height >= LEAST_AREA:
                    last = time.monotonic()
                    if first_text is None and holds_text(screen, area):
                        first_text = last
        time.sleep(0.002)
    # Ended as a desktop ends it, so that nothing it started (the search index's man) runs on
    # into the next program's start.
    program.terminate()
    try:
        program.wait(timeout=5)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
    screen.damage_destroy(watch)
    screen.sync()
    while screen.pending_events():
        screen.next_event()
    return tuple(None if at is None else (at - started) * 1000 for at in (first_text, last))


def man_alone(page, environment):
    started = time.monotonic()
    subprocess.run(["man", page], env=dict(environment, MAN_KEEP_FORMATTING="1"),
                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=False)
    return (time.monotonic() - started) * 1000


def main():
    options = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    options.add_argument("--runs", type=int, default=7)
    options.add_argument("--page", default="ls")
    options.add_argument("--program", default="build/src/tarvelle")
    arguments = options.parse_args()
    program = os.path.abspath(arguments.program)

    server, name = start_x()
    home = tempfile.TemporaryDirectory()
    try:
        environment = dict(os.environ, DISPLAY=name, HOME=home.name,
                           XDG_CONFIG_HOME=home.name + "/config", XDG_CACHE_HOME=home.name + "/cache",
                           XDG_RUNTIME_DIR=home.name)
        environment.pop("QT_QPA_PLATFORM", None)
        screen = xdisplay.Display(name)
        if not screen.has_extension("DAMAGE"):
            raise SystemExit("the X server has no DAMAGE extension")
        screen.damage_query_version()
        figures = {key: [] for key in
                   ("tarvelle", "tarvelle_text", "startup", "xterm", "xterm_text", "man")}
        for _ in range(arguments.runs):
            text, last = paints(screen, [program, arguments.page], environment)
            figures["tarvelle"].append(last)
            figures["tarvelle_text"].append(text)
            figures["startup"].append(paints(screen, [program], environment)[1])
            text, last = paints(screen, ["xterm", "-e", "man", arguments.page], environment)
            figures["xterm"].append(last)
            figures["xterm_text"].append(text)
            figures["man"].append(man_alone(arguments.page, environment))
        medians = {}
        for key, values in figures.items():
            shown = [value for value in values if value is not None]
            medians[key] = statistics.median(shown) if shown else float("nan")
        print(f"cold_page {arguments.page}")
        print(f"cold_runs {arguments.runs}")
        print(f"cold_tarvelle_text_ms {medians['tarvelle_text']:.1f}")
        print(f"cold_xterm_text_ms {medians['xterm_text']:.1f}")
        print(f"cold_text_ratio_xterm {medians['tarvelle_text'] / medians['xterm_text']:.2f}")
        print(f"cold_tarvelle_ms {medians['tarvelle']:.1f}")
        print(f"cold_startup_ms {medians['startup']:.1f}")
        print(f"cold_man_ms {medians['man']:.1f}")
        print(f"cold_xterm_man_ms {medians['xterm']:.1f}")
        floor = max(medians["startup"], medians["man"])
        print(f"cold_text_ratio_floor {medians['tarvelle_text'] / floor:.2f}")
        print(f"cold_ratio_floor {medians['tarvelle'] / floor:.2f}")
        print(f"cold_ratio_xterm {medians['tarvelle'] / medians['xterm']:.2f}")
    finally:
        server.terminate()
        server.wait()
        home.cleanup()


if __name__ == "__main__":
    main()
