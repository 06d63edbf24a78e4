#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the regression corpus in tests/corpus: games played headless by fixed scripts, each
turned into a record (the cell hash after every step of the face is checked, as in the
records the terminal game writes) and stored with its trace, gzipped.

    tools/make-corpus.py [BUILD_DIR]      (default: build)

The won game is planned here. The face goes for the nearest dot by a way that keeps clear of
the hunting ghosts; where the game's trace shows it caught, the plan goes back a few steps
and tries another way from there. Every choice follows from the game's own trace and a
fixed order of tries, so the same game always gives the same plan.
"""
import collections
import gzip
import pathlib
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CORPUS = ROOT / "tests" / "corpus"
BINARY = ROOT / (sys.argv[1] if len(sys.argv) > 1 else "build") / "zumidox"

DIRECTIONS = {"up": (-1, 0), "down": (1, 0), "left": (0, -1), "right": (0, 1)}
KEY_OF = {d: k for k, d in DIRECTIONS.items()}
DOT = "∙"
# The ghost house and its door: the face has no business there.
HOUSE = {(r, x) for r in range(13, 16) for x in range(17, 23)} | {(12, 19), (12, 20)}


def run(script):
    out = subprocess.run([str(BINARY), "--headless", "--script", "/dev/stdin"], input=script,
                         capture_output=True, text=True, check=False)
    if out.returncode == 2:
        sys.exit(f"make-corpus: the script was refused: {out.stderr.strip()}")
    return out.stdout


def actor(field):
    row, x, move_dy, move_dx, want_dy, want_dx, _colour, fright, under = map(int, field.split(","))
    return {"cell": (row, x), "move": (move_dy, move_dx), "want": (want_dy, want_dx), "fright": fright,
            "on_dot": under == 249}


def player_steps(trace):
    """Step number -> the face, the ghosts and the counters after that step."""
    steps, last = {}, None
    for line in trace.splitlines():
        words = line.split()
        if words and words[0] == "P":
            last = int(words[2])
            steps[last] = {"lives": int(words[3]), "dots": int(words[4]),
                           "face": actor(words[6]), "ghosts": [actor(w) for w in words[7:11]],
                           "hash": words[11], "ghost_steps": 0, "caught_after": False}
        elif words and words[0] == "G" and int(words[2]) in steps:
            steps[int(words[2])]["ghost_steps"] += 1
        elif words[:1] == ["E"] and words[2] == "caught" and last is not None:
            steps[last]["caught_after"] = True
    return steps


def first_screen(trace):
    lines = trace.splitlines()
    start = next(i for i, line in enumerate(lines) if line.startswith("SCREEN "))
    return lines[start + 1:start + 26]


def cells_of(screen_rows):
    """Board cell -> glyph, for the cells of rows 1 to 24 (board x is screen column 2x + 1)."""
    return {(row, x): (screen_rows[row - 1] + " " * 80)[2 * x] for row in range(1, 25) for x in range(40)}


def board_of(screen_rows):
    """The board cells the face may walk and the dots on them."""
    cells = cells_of(screen_rows)
    free = {c for c, glyph in cells.items() if c not in HOUSE and glyph in (" ", DOT, "☺")}
    return free, {c for c in free if cells[c] == DOT}


def dots_after(script, n, ghosts):
    """The dots left after step n, read from the screen (and from under the ghosts)."""
    cells = cells_of(first_screen(run(script + f"at p{n} screen\n")))
    return {c for c, glyph in cells.items() if glyph == DOT} | {g["cell"] for g in ghosts if g["on_dot"]}


def way_to_nearest_dot(free, dots, start, blocked):
    """The first direction of a shortest way to a dot, or None."""
    seen = {start: None}
    queue = collections.deque([start])
    while queue:
        cell = queue.popleft()
        if cell in dots and cell != start:
            while seen[cell][0] != start:
                cell = seen[cell][0]
            return seen[cell][1]
        for d in DIRECTIONS.values():  # a fixed order: the same board gives the same way
            nxt = (cell[0] + d[0], cell[1] + d[1])
            if nxt in free and nxt not in seen and nxt not in blocked:
                seen[nxt] = (cell, d)
                queue.append(nxt)
    return None


def danger(ghosts, reach):
    """The cells within `reach` steps of a hunting ghost."""
    cells = set()
    for g in ghosts:
        if g["fright"] > 0:
            continue
        r, x = g["cell"]
        for dr in range(-reach, reach + 1):
            for dx in range(-reach + abs(dr), reach - abs(dr) + 1):
                cells.add((r + dr, x + dx))
    return cells


def presses_text(presses):
    return "".join(f"at p{n} press {KEY_OF[d]}\n" for n, d in sorted(presses.items()))


def plan_win(head, reach, lookback=8, patience=40, budget=3000):
    """Presses that win the game the script head starts, or None.

    The face turns where the way to the nearest dot turns. When it is caught, the plan goes
    back to the latest of the `lookback` steps before with a way not yet gone from it, and
    goes that way; after `patience` such tries without getting past the catch, it is taken.
    """
    free, all_dots = board_of(first_screen(run(head + "at p1 screen\nlimit 60\n")))
    presses, settled, taken, tries = {}, 0, 0, 0
    tried = collections.defaultdict(set)  # step -> the ways gone from it since it was reached
    for _ in range(budget):
        trace = run(head + presses_text(presses) + "at q2 press n\n")
        steps = player_steps(trace)
        dots = set(all_dots)
        for n in sorted(steps):
            step = steps[n]
            dots.discard(step["face"]["cell"])
            if n < settled:
                continue
            if len(dots) != step["dots"]:  # the face went further than one cell (it ate a ghost): look
                dots = dots_after(head + presses_text(presses), n, step["ghosts"])
                assert len(dots) == step["dots"], f"step {n}: {len(dots)} dots seen, {step['dots']} counted"
            face = step["face"]
            going = face["want"] if face["want"] != (0, 0) else face["move"]
            tried[n].add(going)
            if step["caught_after"] and n > taken:
                back = way_round(steps, free, tried, range(n, max(n - lookback, 0), -1))
                tries += 1
                if back is None or tries > patience:
                    taken, tries = n, 0
                else:
                    b, way = back
                    presses = {k: v for k, v in presses.items() if k < b}
                    presses[b] = way
                    tried[b].add(way)
                    for k in [k for k in tried if k > b]:
                        del tried[k]
                    settled = b
                    break
            if n == settled:  # its way is chosen; only its catch was to be seen
                continue
            way = (way_to_nearest_dot(free, dots, face["cell"], danger(step["ghosts"], reach + step["ghost_steps"]))
                   or way_to_nearest_dot(free, dots, face["cell"], set()))
            if way is not None and way != going:
                presses[n] = way
                tried[n].add(way)
                settled = n
                break
        else:  # no more turns: the game went as planned to its end
            won = any(line.startswith("W ") for line in trace.splitlines())
            return presses if won else None
    return None


def way_round(steps, free, tried, candidates):
    """The latest step among the candidates with a free way not yet gone from it."""
    for b in candidates:
        if b not in steps:
            continue
        r, x = steps[b]["face"]["cell"]
        for d in DIRECTIONS.values():
            if (r + d[0], x + d[1]) in free and d not in tried[b]:
                return b, d
    return None


def as_record(script, trace):
    """The script with the hash check of every step, as the program's recorder writes them."""
    checks = "# The cell hash after every step of the face.\n" + "".join(f"at p{n} expect {s['hash']}\n" for n, s in sorted(player_steps(trace).items()))
    return script + checks


def store(name, script):
    record = as_record(script, run(script))
    trace = run(record)
    (CORPUS / f"{name}.script").write_text(record)
    with gzip.GzipFile(CORPUS / f"{name}.trace.gz", "wb", mtime=0) as out:
        out.write(trace.encode())
    end = trace.splitlines()[-1]
    print(f"{name}: {end} ({len(trace)} bytes of trace)")


def won_game():
    for start in ("08:15:02.00", "08:15:07.00", "08:15:13.00", "08:15:19.00", "08:15:23.00"):
        for reach in (0, 1):
            head = f"# A won game, planned by tools/make-corpus.py; then no second game.\n" \
                   f"display colour\nstart {start}\nat q1 press 2\n"
            presses = plan_win(head, reach)
            if presses is not None:
                return head + presses_text(presses) + "at q2 press n\n"
    sys.exit("make-corpus: no won game found")


SCRIPTS = {
    "slow-mono-hour-change": """\
# Slow speed on a monochrome display across an hour change; the ghosts take the three lives.
display mono
start 10:59:47.00
at q1 press 1
at p1 press left
at p6 press down
at p9 press left
at p15 press up
at p30 press right
at p45 press down
at q2 press n
""",
    "fast-type-ahead": """\
# A digit typed during the parades answers the speed question; keys typed during play do not
# answer "Play again???"; a second game, its speed typed during its title, ended by break.
start 13:20:05.00
at 1500 press 3
at p1 press left
at p100 press y
at p101 press n
at q2 press y
at q2 press 2
at p150 press break
""",
    "medium-mono-break": """\
# Break at the speed question only silences the intro; during play it ends the program.
display mono
start 17:44:30.50
at q1 press break
at 5000 press 2
at p3 press right
at p9 press up
at p21 press break
""",
}


def main():
    if not BINARY.exists():
        sys.exit(f"make-corpus: build {BINARY} first")
    CORPUS.mkdir(parents=True, exist_ok=True)
    for name, script in SCRIPTS.items():
        store(name, script)
    store("won-medium-colour", won_game())


if __name__ == "__main__":
    main()
