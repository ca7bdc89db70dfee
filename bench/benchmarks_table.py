#!/usr/bin/env python3
"""Writes docs/benchmarks.md from one run of scripts/bench.

    benchmarks_table.py [--keep OLD.md] RESULTS_DIR RENDERER REPETITIONS

RESULTS_DIR holds <program>.json (Google Benchmark JSON, one file per bench/<program>.cpp)
and idle_cpu.json (bench/idle_cpu.sh). The Markdown goes to standard output; a failed or
missing benchmark ends the script with a message naming it and exit status 1.

Sections written by hand survive a rerun: with --keep, every block of OLD.md between
<!-- hand-written: NAME --> and <!-- end of hand-written: NAME --> follows the generated
tables, in its order and byte for byte. A marker without its partner, or a name used twice,
ends the script with a message naming it (and so leaves the old file as it was).
"""
import argparse
import datetime
import json
import os
import pathlib
import platform
import re
import sys

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent / "delta"))
import delta_table  # noqa: E402

FRAME_BUDGET_MS = 1000 / 60
SCREENS = ["sign-in", "news overlay", "ready", "sign-in error", "update"]
CHARACTER_BUILD_LOOKS = ["look 0 (default)", "look 1", "look 2", "look 3"]
CHARACTER_RENDER_LOOKS = ["look 0 (default)", "look 1", "look 2"]
PRIMITIVES = ["capsules", "ellipsoids", "lathes"]
TO_MS = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}


class Failure(Exception):
    pass


def key_of(run_name):
    """The benchmark's name without the parts Google Benchmark adds for its settings."""
    parts = [p for p in run_name.split("/")
             if p not in ("manual_time", "real_time") and not re.match(r"(iterations|min_time|repeats):", p)]
    return "/".join(parts)


class Program:
    """One benchmark program's results: the median of the repetitions, or the single run."""

    def __init__(self, results, name):
        self.name = name
        path = results / f"{name}.json"
        try:
            entries = json.loads(path.read_text())["benchmarks"]
        except (OSError, ValueError, KeyError) as e:
            raise Failure(f"{name}: no readable results in {path} ({e})")
        failed = [f"{e['name']}: {e.get('error_message', '')}" for e in entries if e.get("error_occurred")]
        if failed:
            raise Failure(f"{name} reported errors: " + "; ".join(failed))
        self.runs = {}
        for entry in entries:
            key = key_of(entry["run_name"])
            if entry.get("run_type") == "aggregate":
                if entry.get("aggregate_name") == "median":
                    self.runs[key] = entry
            else:
                self.runs.setdefault(key, entry)

    def __getitem__(self, key):
        if key not in self.runs:
            raise Failure(f"{self.name}: no result for {key} (have: {', '.join(self.runs) or 'none'})")
        return self.runs[key]

    def real_ms(self, key):
        run = self[key]
        return run["real_time"] * TO_MS[run["time_unit"]]

    def cpu_ms(self, key):
        run = self[key]
        return run["cpu_time"] * TO_MS[run["time_unit"]]


def figure(value, unit):
    if value == 0:
        return f"0 {unit}"
    digits = 2 if abs(value) < 10 else 1 if abs(value) < 100 else 0
    return f"{value:.{digits}f} {unit}"


def ms(value):
    return figure(value, "ms")


def ratio(better_by):
    """How many times better this project's figure is than the reference (above 1: ahead)."""
    if better_by is None:
        return "—"
    digits = 2 if better_by < 10 else 1 if better_by < 100 else 0
    return f"{better_by:.{digits}f}"


def kilo(n):
    return f"{n / 1000:.1f} k"


def artifact_check_rows(results):
    check = Program(results, "artifact_check")
    ours, theirs = check.real_ms("BM_ArtifactFileMatches"), check.real_ms("BM_Sha256sum")
    yield ("Verify a 128 MiB installed file, page-cached (artifact_file_matches)", ms(ours),
           f"`sha256sum`: {ms(theirs)}", ratio(theirs / ours))
    openssl = check.real_ms("BM_OpensslDgst")
    yield ("The same against OpenSSL's SHA-256 (processor's SHA instructions), goal: ratio 0.9 or more", ms(ours),
           f"`openssl dgst -sha256`: {ms(openssl)}", ratio(openssl / ours))


def artifact_download_rows(results):
    download = Program(results, "artifact_download")
    ours, theirs = download.real_ms("BM_FetchArtifact"), download.real_ms("BM_Curl")
    yield ("Download 128 MiB from the stand-in over loopback TLS (fetch_artifact)", ms(ours),
           f"`curl -o file`: {ms(theirs)}", ratio(theirs / ours))
    peak = download["BM_FetchArtifact"]["peak_rss_above_baseline_MiB"]
    yield ("Peak resident memory above the baseline during that download", figure(peak, "MiB"),
           "goal: under 32 MiB", ratio(32 / peak if peak > 0 else None))


def primitive_rows(results):
    program = Program(results, "model_primitives")
    for name in PRIMITIVES:
        reused, fresh = program[f"reused/{name}"], program[f"fresh/{name}"]
        yield (f"Mesh builder, {name} (reused builder), vertices per second",
               figure(reused["items_per_second"] / 1e6, "M/s"),
               f"fresh builder per build: {figure(fresh['items_per_second'] / 1e6, 'M/s')}",
               ratio(reused["items_per_second"] / fresh["items_per_second"]))
    reused = ", ".join(f"{program[f'reused/{n}']['allocs_per_primitive']:.2f}" for n in PRIMITIVES)
    fresh = ", ".join(f"{program[f'fresh/{n}']['allocs_per_primitive']:.2f}" for n in PRIMITIVES)
    yield ("Heap allocations per primitive, reused builder (capsules, ellipsoids, lathes)", reused,
           f"goal: none; fresh builder: {fresh}", "—")


def character_build_rows(results):
    program = Program(results, "character_build")
    for i, look in enumerate(CHARACTER_BUILD_LOOKS):
        reused = program.real_ms(f"BM_BuildCharacterReused/{i}")
        counts = program[f"BM_BuildCharacterReused/{i}"]
        size = f"{kilo(counts['triangles'])} triangles in {int(counts['chunks'])} chunks"
        yield (f"build_character, {look}, {size}, reused builder as the preview uses", ms(reused),
               "goal: under 1 ms", ratio(1 / reused))
    for i, look in enumerate(CHARACTER_BUILD_LOOKS):
        fresh, reused = program.real_ms(f"BM_BuildCharacterFresh/{i}"), program.real_ms(f"BM_BuildCharacterReused/{i}")
        yield (f"build_character, {look}, fresh builder each time", ms(fresh), f"reused builder: {ms(reused)}",
               ratio(reused / fresh))


def character_render_rows(results):
    program = Program(results, "character_render")
    budget = f"60 Hz frame: {ms(FRAME_BUDGET_MS)}"
    for i, look in enumerate(CHARACTER_RENDER_LOOKS):
        key = f"BM_RenderCharacterPreview/{i}"
        calls = int(program[key]["draw_calls"])
        cpu, wall = program.cpu_ms(key), program.real_ms(key)
        yield (f"Character preview 784², {look}, {calls} draw calls: window thread CPU", ms(cpu), budget,
               ratio(FRAME_BUDGET_MS / cpu))
        yield (f"Character preview 784², {look}: until the GPU is done", ms(wall), budget,
               ratio(FRAME_BUDGET_MS / wall))


def screen_frame_rows(results):
    program = Program(results, "screen_frame")
    budget = f"60 Hz frame: {ms(FRAME_BUDGET_MS)}"
    for i, screen in enumerate(SCREENS):
        run = program[f"BM_LauncherFrame/screen:{i}"]
        cpu, gpu = run["draw_launcher_cpu_ms"], run["until_gpu_done_ms"]
        yield (f"Frame of the {screen} screen at 1000×600 ({int(run['draw_calls'])} draw calls, "
               f"{kilo(run['vertices'])} vertices): draw_launcher CPU", ms(cpu), budget, ratio(FRAME_BUDGET_MS / cpu))
        yield (f"Frame of the {screen} screen: until the GPU is done", ms(gpu), budget, ratio(FRAME_BUDGET_MS / gpu))


def idle_rows(results):
    path = results / "idle_cpu.json"
    try:
        idle = json.loads(path.read_text())
        phases = {p: idle[p] for p in ("visible", "hidden", "visible_again")}
        seconds = idle["seconds"]
    except (OSError, ValueError, KeyError) as e:
        raise Failure(f"idle_cpu: no readable results in {path} ({e})")

    def percent(value):
        return figure(value, "%")

    def less_by(reference, value):
        return ratio(reference / value if value > 0 else None)

    for part, what in (("process", "whole process"), ("window_thread", "window thread alone")):
        visible, hidden, again = (phases[p][part] for p in ("visible", "hidden", "visible_again"))
        yield (f"launcher CPU, ready screen visible ({what}, % of one core over {seconds} s)", percent(visible),
               "—", "—")
        yield (f"launcher CPU, ready screen hidden ({what})", percent(hidden), f"visible: {percent(visible)}",
               less_by(visible, hidden))
        yield (f"launcher CPU, ready screen visible again ({what})", percent(again), f"visible: {percent(visible)}",
               less_by(visible, again))


# bench/idle_cpu.sh runs with the renderer's path forced (QLM_RENDERER), on every core and
# on two: the software path's goals against the GPU path on the same renderer.
PATH_RUNS = {
    "hardware": "idle_cpu_hardware.json",
    "software": "idle_cpu_software.json",
    "hardware 2 cores": "idle_cpu_hardware_2cores.json",
    "software 2 cores": "idle_cpu_software_2cores.json",
}


def path_rows(results):
    runs = {}
    for name, file in PATH_RUNS.items():
        path = results / file
        if not path.exists():
            continue
        try:
            idle = json.loads(path.read_text())
            runs[name] = {part: (idle["visible"][part] + idle["visible_again"][part]) / 2
                          for part in ("process", "window_thread", "frames_per_second")}
        except (OSError, ValueError, KeyError) as e:
            raise Failure(f"idle_cpu: no readable results in {path} ({e})")
    if "hardware" in runs and "software" in runs:
        hard, soft = runs["hardware"], runs["software"]
        for part, what, goal in (("process", "whole process", 3), ("window_thread", "window thread alone", 2)):
            yield (f"Ready screen visible, {what}, software path (QLM_RENDERER=software; goal: ratio {goal} or more)",
                   figure(soft[part], "%"), f"GPU path forced: {figure(hard[part], '%')}",
                   ratio(hard[part] / soft[part] if soft[part] > 0 else None))
        yield ("Ready screen visible, frames a second, software path", figure(soft["frames_per_second"], "/s"),
               f"GPU path forced: {figure(hard['frames_per_second'], '/s')}", "—")
    if "hardware 2 cores" in runs and "software 2 cores" in runs:
        hard, soft = runs["hardware 2 cores"], runs["software 2 cores"]
        yield ("Ready screen visible on 2 cores (taskset -c 0,1), frames a second, software path (goal: 30)",
               figure(soft["frames_per_second"], "/s"), f"GPU path forced: {figure(hard['frames_per_second'], '/s')}",
               ratio(soft["frames_per_second"] / 30))


KNOWN = {
    "artifact_check": artifact_check_rows,
    "artifact_download": artifact_download_rows,
    "model_primitives": primitive_rows,
    "character_build": character_build_rows,
    "character_render": character_render_rows,
    "screen_frame": screen_frame_rows,
}


def other_rows(results, name):
    """Programs added to bench/ after this table: each run's time, with no reference."""
    program = Program(results, name)
    for key in program.runs:
        yield (f"{name}: {key}", ms(program.real_ms(key)), "—", "—")


# Frames of the ready screen left out of the side-by-side figure while caches fill.
WARM_UP_FRAMES = 30


def median(values):
    values = sorted(values)
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def mean(values):
    return sum(values) / len(values)


def side_by_side_rows(results):
    """The Windows build under Wine beside the Linux build (qlm_side_by_side, run in turn)."""
    path = results / "side_by_side.jsonl"
    runs = {}
    try:
        for line in path.read_text().splitlines():
            entry = json.loads(line)
            runs.setdefault((entry["measurement"], entry["platform"]), []).append(entry)
    except (OSError, ValueError, KeyError) as e:
        raise Failure(f"side_by_side: no readable results in {path} ({e})")
    platforms = ("linux-x64", "windows-x64")

    def both(measurement):
        found = [runs.get((measurement, p)) for p in platforms]
        if not all(found):
            raise Failure(f"side_by_side: no {measurement} results of both builds in {path}")
        return found

    def times(entries, key, skip=0):
        return [t for entry in entries for t in entry[key][skip:]]

    def row(what, linux, windows, unit="ms"):
        return (what, figure(linux, unit), figure(windows, unit), ratio(linux / windows if windows > 0 else None))

    linux, windows = both("verify")
    yield row("Verify a 128 MiB installed file, page-cached (artifact_file_matches), median of "
              f"{len(times(linux, 'ms'))} runs each", median(times(linux, "ms")), median(times(windows, "ms")))
    linux, windows = both("download")
    yield row("Download 128 MiB from the stand-in over loopback TLS (fetch_artifact), median of "
              f"{len(times(linux, 'ms'))} runs each", median(times(linux, "ms")), median(times(windows, "ms")))
    peak = [max(e["peak_above_baseline_kib"] for e in entries) / 1024 for entries in (linux, windows)]
    yield row("Peak memory above the size before the downloads (Linux: resident, its peak reset first; Windows: "
              "PeakWorkingSetSize, which cannot be reset, so an upper bound); goal: under 32 MiB", *peak, unit="MiB")
    linux, windows = both("frame")
    path_of = "/".join(sorted({e["path"] for e in linux + windows}))
    frames = len(times(linux, "until_done_ms", WARM_UP_FRAMES))
    # The mean: a frame that renders the figure again comes every few frames, and its cost
    # belongs to the frame rate as much as the kept frames between.
    yield row(f"Ready screen frame at 1000×600 ({path_of} path), draw_launcher, mean of {frames} frames each",
              mean(times(linux, "draw_launcher_ms", WARM_UP_FRAMES)),
              mean(times(windows, "draw_launcher_ms", WARM_UP_FRAMES)))
    yield row("Ready screen frame: the window thread's CPU time in draw_launcher, mean (Wine counts a thread's "
              "time in 10 ms ticks, so its figure is a sample: about ±0.3 ms over 360 frames)",
              mean(times(linux, "draw_launcher_cpu_ms", WARM_UP_FRAMES)),
              mean(times(windows, "draw_launcher_cpu_ms", WARM_UP_FRAMES)))
    yield row("Ready screen frame: until the renderer is done, mean",
              mean(times(linux, "until_done_ms", WARM_UP_FRAMES)),
              mean(times(windows, "until_done_ms", WARM_UP_FRAMES)))


def delta_section(results):
    """bench/delta/run's figures (in RESULTS_DIR/delta), when this run made them."""
    folder = results / "delta"
    if not (folder / "figures.json").exists():
        return None
    update = folder / "update.json"
    try:
        return delta_table.section(delta_table.read(folder / "figures.json"),
                                   delta_table.read(update) if update.exists() else None)
    except delta_table.Failure as e:
        raise Failure(str(e))


KEEP_BEGIN = re.compile(r"^<!-- hand-written: ([A-Za-z0-9_-]+) -->$")
KEEP_END = re.compile(r"^<!-- end of hand-written: ([A-Za-z0-9_-]+) -->$")


def kept_sections(text):
    """The hand-written blocks of an earlier docs/benchmarks.md, markers included, in order."""
    blocks, names, current, name = [], set(), None, None
    for number, line in enumerate(text.splitlines(), 1):
        begin, end = KEEP_BEGIN.match(line), KEEP_END.match(line)
        if begin:
            if current is not None:
                raise Failure(f"hand-written section {name} is not closed before line {number}")
            name = begin.group(1)
            if name in names:
                raise Failure(f"hand-written section {name} appears twice (line {number})")
            names.add(name)
            current = [line]
        elif end:
            if current is None or end.group(1) != name:
                raise Failure(f"line {number} ends hand-written section {end.group(1)}, which is not open")
            current.append(line)
            blocks.append("\n".join(current))
            current = None
        elif current is not None:
            current.append(line)
    if current is not None:
        raise Failure(f"hand-written section {name} is never closed")
    return blocks


def cpu_model():
    for line in pathlib.Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            return line.split(":", 1)[1].strip()
    return platform.processor() or "unknown"


def main():
    parser = argparse.ArgumentParser(
        description="Writes the Markdown table of one run of scripts/bench to standard output.")
    parser.add_argument("results", metavar="RESULTS_DIR", type=pathlib.Path,
                        help="<program>.json of each benchmark program and idle_cpu.json")
    parser.add_argument("renderer", metavar="RENDERER", help="the OpenGL renderer, as the table's caption names it")
    parser.add_argument("repetitions", metavar="REPETITIONS", type=int, help="repetitions of each benchmark")
    parser.add_argument("--keep", metavar="OLD.md", type=pathlib.Path,
                        help="an earlier docs/benchmarks.md whose hand-written sections are carried over")
    args = parser.parse_args()
    results, renderer, repetitions = args.results, args.renderer, args.repetitions
    programs = sorted(p.stem for p in results.glob("*.json") if not p.stem.startswith("idle_cpu"))
    rows = []
    try:
        for rows_of in KNOWN.values():
            rows += rows_of(results)
        for name in programs:
            if name not in KNOWN:
                rows += other_rows(results, name)
        rows += idle_rows(results)
        rows += path_rows(results)
        side_rows = list(side_by_side_rows(results))
        delta = delta_section(results)
        kept = kept_sections(args.keep.read_text()) if args.keep and args.keep.exists() else []
    except Failure as failure:
        sys.exit(f"scripts/bench: {failure}")

    now = datetime.datetime.now(datetime.timezone.utc)
    runs = f"median of {repetitions} repetitions" if repetitions > 1 else "one repetition (--quick)"
    out = [
        "# Benchmarks",
        "",
        "Written by `scripts/bench` (the programs in `bench/` and `bench/idle_cpu.sh`); figures of one run.",
        "",
        f"- Date: {now:%Y-%m-%d %H:%M} UTC",
        f"- Machine: {len(os.sched_getaffinity(0))} processors (nproc), {cpu_model()}",
        f"- Renderer: {renderer}",
        f"- Build: default preset (RelWithDebInfo); {runs}",
        "- Ratio: how many times better this project's figure is than the reference (above 1: faster, "
        "lighter or under the goal). \"Until the GPU is done\" and the whole-process idle figures include "
        "llvmpipe's rasterising threads, which do on the CPU what a GPU would do.",
        "- Sections between `<!-- hand-written: NAME -->` and `<!-- end of hand-written: NAME -->` are "
        "written by hand; each run carries them over unchanged, after the generated tables.",
        "",
        "| figure | this project | reference | ratio |",
        "|---|---|---|---|",
    ]
    out += [f"| {' | '.join(row)} |" for row in rows]
    out += [
        "",
        "## The Windows build under Wine beside the Linux build",
        "",
        "The same program (`bench/timed/side_by_side.cpp`) from the default and the windows preset, the Windows "
        "one under Wine 8 (host Mesa for GL, Schannel for TLS, libgcrypt for SHA-256), run in turn in this run: "
        "which build goes first alternates by round. Ratio: the Linux figure over the Windows one (above 1: the "
        "Windows build is faster or lighter). A frame's first "
        f"{WARM_UP_FRAMES} are left out.",
        "",
        "| figure | Linux build | Windows build under Wine | ratio |",
        "|---|---|---|---|",
    ]
    out += [f"| {' | '.join(row)} |" for row in side_rows]
    if delta:
        out += ["", delta]
    for block in kept:
        out += ["", block]
    print("\n".join(out))


if __name__ == "__main__":
    main()
