#!/usr/bin/env python3
"""Levels under noise: the autopilot with a person's errors (steering that wanders,
late braking, throttle overshoot) plays every level of both missions under 20 seeds.
A level passes when at least 18 of its 20 runs complete it. Too long for every CI run.

    python3 bench/noise_levels.py [--program build/app/fieldhaul] [--seeds 20] [-j 8]
                                  [--missions 0,1] [--levels 0-14] [--readme bench/README.md]

Prints the table of completions and times per level; with --readme it also replaces
the table between the "noise-table" markers of that file. Exit 1 when a level passes
fewer than 18 of 20 (scaled to --seeds).
"""
import argparse
import concurrent.futures
import os
import re
import statistics
import subprocess
import sys
import tempfile

RESULT = re.compile(r"level (\d+) \(index (\d+)\) (complete|failed) at frame (\d+), ([0-9.]+)s(?:; time ([0-9.]+) of)?")


def run_one(program, mission, level, seed, workdir):
    store = os.path.join(workdir, f"m{mission}-l{level}-s{seed}.db")
    cmd = [program, "--headless", "--scene", "gameplay", "--level", str(level), "--mission", str(mission),
           "--noise", str(seed), "--store", store]
    try:
        p = subprocess.run(cmd, capture_output=True, text=True, timeout=600)
        out = p.stdout
    except subprocess.TimeoutExpired:
        return mission, level, seed, None, None
    m = None
    for m in RESULT.finditer(out):
        pass
    if not m:
        return mission, level, seed, None, None
    # The level's own clock when the game reports it, else the time since the run began.
    seconds = float(m.group(6) or m.group(5))
    return mission, level, seed, int(m.group(2)), (m.group(3) == "complete", seconds)


def parse_range(s):
    out = []
    for part in s.split(","):
        if "-" in part:
            a, b = part.split("-")
            out.extend(range(int(a), int(b) + 1))
        else:
            out.append(int(part))
    return out


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--program", default="build/app/fieldhaul")
    ap.add_argument("--seeds", type=int, default=20)
    ap.add_argument("-j", type=int, default=max(1, (os.cpu_count() or 2) // 2))
    ap.add_argument("--missions", default="0,1")
    ap.add_argument("--levels", default="0-14")
    ap.add_argument("--readme")
    a = ap.parse_args()
    need = -(-18 * a.seeds // 20)  # 18 of 20, rounded up
    runs = {}
    with tempfile.TemporaryDirectory() as work, concurrent.futures.ThreadPoolExecutor(a.j) as pool:
        jobs = [pool.submit(run_one, a.program, m, l, s, work)
                for m in parse_range(a.missions) for l in parse_range(a.levels) for s in range(1, a.seeds + 1)]
        for done, f in enumerate(concurrent.futures.as_completed(jobs), 1):
            mission, level, seed, index, res = f.result()
            runs.setdefault((mission, level), []).append((seed, index, res))
            print(f"\r{done}/{len(jobs)} runs", end="", file=sys.stderr, flush=True)
    print(file=sys.stderr)
    rows = ["| mission | level | index | completed | median level time | slowest | failed seeds |",
            "|---|---|---|---|---|---|---|"]
    worst = True
    for (mission, level) in sorted(runs):
        rs = runs[(mission, level)]
        index = next((i for _, i, _ in rs if i is not None), "?")
        times = [r[1] for _, _, r in rs if r and r[0]]
        failed = sorted(s for s, _, r in rs if not (r and r[0]))
        ok = len(times) >= need
        worst &= ok
        med = f"{statistics.median(times):.1f} s" if times else "-"
        slow = f"{max(times):.1f} s" if times else "-"
        mark = "" if ok else " **below 18/20**"
        rows.append(f"| {mission} | {level + 1} | {index} | {len(times)}/{len(rs)}{mark} | {med} | {slow} | "
                    f"{', '.join(map(str, failed)) or '-'} |")
    table = "\n".join(rows)
    print(table)
    if a.readme:
        text = open(a.readme).read()
        begin, end = "<!-- noise-table -->", "<!-- /noise-table -->"
        block = f"{begin}\n{table}\n{end}"
        if begin in text and end in text:
            text = text[:text.index(begin)] + block + text[text.index(end) + len(end):]
        else:
            text += "\n" + block + "\n"
        open(a.readme, "w").write(text)
    return 0 if worst else 1


if __name__ == "__main__":
    sys.exit(main())
