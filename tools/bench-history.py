#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The history of a large data folder, timed: --history of 10 000 records on a clean folder,
then with one damaged record (its first, second and third listing, and whether the index is
written again), then with a record whose press never comes. Prints the figures (wall and CPU
time of the child, medians of paired runs); it asserts nothing.

    tools/bench-history.py build/zumidox [RECORDS]
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
RECORD = os.path.join(ROOT, "tests", "corpus", "terminal-medium-colour.script")
RUNS = 5


def history(program, data):
    """One --history: its wall and CPU seconds."""
    start = time.perf_counter()
    child = subprocess.Popen([program, "--history"], stdout=subprocess.DEVNULL,
                             env=dict(os.environ, XDG_DATA_HOME=data))
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.perf_counter() - start
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("--history failed")
    return wall, usage.ru_utime + usage.ru_stime


def index_stamp(folder):
    s = os.stat(os.path.join(folder, "index.tsv"))
    return (s.st_ino, s.st_mtime_ns)


def show(what, times):
    walls = [w for w, _ in times]
    cpus = [c for _, c in times]
    print(f"{what:<44} wall {statistics.median(walls) * 1000:8.1f} ms   "
          f"cpu {statistics.median(cpus) * 1000:8.1f} ms   ({len(times)} runs)")


def main():
    program = os.path.abspath(sys.argv[1])
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10000
    data = tempfile.mkdtemp(prefix="zumidox-bench-history-")
    folder = os.path.join(data, "zumidox")
    os.makedirs(folder)
    try:
        for i in range(count):
            shutil.copyfile(RECORD, os.path.join(folder, f"game-20261220-{i:06d}-1.rec"))
        show(f"first listing of {count} records (index made)", [history(program, data)])
        show("clean folder", [history(program, data) for _ in range(RUNS)])

        with open(os.path.join(folder, "game-20261221-000000-1.rec"), "w") as damaged:
            damaged.write("display mono\nat 5 press shift\n")
        show("one damaged record: first listing", [history(program, data)])
        stamp = index_stamp(folder)
        second, third = history(program, data), history(program, data)
        show("one damaged record: second listing", [second])
        show("one damaged record: third listing", [third])
        print("index.tsv written again by the second and third:", "yes" if index_stamp(folder) != stamp else "no")
        show("one damaged record: later listings", [history(program, data) for _ in range(RUNS)])

        with open(RECORD) as whole, open(os.path.join(folder, "game-20261221-000100-1.rec"), "w") as never:
            never.write("".join(whole.readlines()[:20]) + "at p99999 press left\n")
        show("a press that never comes: first listing", [history(program, data)])
        show("a press that never comes: later listings", [history(program, data) for _ in range(RUNS)])
    finally:
        shutil.rmtree(data)


if __name__ == "__main__":
    main()
