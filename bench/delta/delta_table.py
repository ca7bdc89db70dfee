#!/usr/bin/env python3
"""The delta-update section of docs/benchmarks.md, from bench/delta/measure.py's figures.

    bench/delta/delta_table.py FIGURES.json [UPDATE.json] --into docs/benchmarks.md

Rewrites, in place, only the part of the file between the delta-update markers (added before
the first hand-written section when the file has none); everything else stays as it was.
benchmarks_table.py writes the same section when scripts/bench runs everything.
"""
import argparse
import json
import pathlib
import re
import sys

BEGIN = "<!-- generated: delta-updates -->"
END = "<!-- end of generated: delta-updates -->"
PAIRS = {
    "exe": "the Windows launcher exe as `scripts/package-windows` ships it (stripped), built 7 commits apart",
    "pack": "64 MiB game pack (tar; 3 files changed, 1 added, 1 removed)",
    "edits": "128 MiB, 100 scattered one-byte edits",
    "insert": "the same with 4 KiB inserted at the start",
    "unrelated": "an unrelated file of 128 MiB",
}
NOT_BUILT = "not built"
PLAN_GOAL_SECONDS = 0.25
UPDATE_SPEEDUP_GOAL = 10
PEAK_GOAL_MIB = 32


class Failure(Exception):
    pass


def size(n):
    if n is None:
        return "—"
    if n < 1 << 20:
        return f"{n / 1024:.1f} KiB"
    return f"{n / (1 << 20):.2f} MiB"


def requests(n):
    return f"{n} request" + ("" if n == 1 else "s")


def over_whole(n, whole):
    return f"{size(n)} ({(n / whole - 1) * 100:+.2f} %)"


def ratio(goal, ours):
    """Above 1: under the goal by that factor."""
    if ours is None or goal is None:
        return "—"
    if ours == 0:
        return "∞"
    value = goal / ours
    digits = 2 if value < 10 else 1 if value < 100 else 0
    return f"{value:.{digits}f}"


def cells(name, figures):
    whole = figures["whole"]["bytes"]
    unrelated = name == "unrelated"

    def fetched(key, extra=""):
        tool = figures.get(key)
        if tool is None:
            return "—"
        shown = over_whole(tool["fetched_bytes"], whole) if unrelated else size(tool["fetched_bytes"])
        return f"{shown} ({requests(tool['requests'])}{extra})"

    launcher = figures.get("launcher")
    if launcher is None:
        ours = NOT_BUILT
    elif launcher.get("route", "index") == "index":
        ours = fetched("launcher", f", index {size(launcher['index_bytes'])}")
    else:
        ours = fetched("launcher", f", a {launcher['route']} file; by the index: {size(launcher['index_route_bytes'])}")
    zsync = figures.get("zsync")
    rsync, xdelta3 = figures.get("rsync"), figures.get("xdelta3")
    return [
        PAIRS[name],
        f"{size(whole)} (zlib -9: {size(figures['whole']['zlib9_bytes'])})",
        ours,
        fetched("zsync", f", block {zsync['block_size']}") if zsync else "—",
        fetched("casync_64k"),
        fetched("casync_16k"),
        (over_whole(rsync["literal_bytes"], whole) if unrelated else size(rsync["literal_bytes"])) if rsync else "—",
        (over_whole(xdelta3["patch_bytes"], whole) if unrelated else size(xdelta3["patch_bytes"])) if xdelta3 else "—",
    ]


def goal_of(name, figures):
    """The most the launcher may fetch on this pair, and why."""
    whole = figures["whole"]["bytes"]
    if name == "unrelated":
        return int(whole * 1.01), "1 % over the whole file"
    options = [(figures[k]["fetched_bytes"], label) for k, label in
               (("zsync", "zsync"), ("casync_64k", "casync 64 KiB"), ("casync_16k", "casync 16 KiB")) if k in figures]
    if not options:
        return None, "—"
    goal, label = min(options)
    text = f"the fewest of zsync and casync ({label})"
    if name == "exe" and "xdelta3" in figures and 3 * figures["xdelta3"]["patch_bytes"] < goal:
        goal, text = 3 * figures["xdelta3"]["patch_bytes"], "3x the xdelta3 patch"
    return goal, text


def goal_rows(pairs):
    for name, figures in pairs.items():
        goal, why = goal_of(name, figures)
        launcher = figures.get("launcher")
        ours = launcher["fetched_bytes"] if launcher else None
        yield [f"Bytes fetched, {name}", size(ours) if launcher else NOT_BUILT, f"{why}: {size(goal)}",
               ratio(goal, ours)]
    for name, figures in pairs.items():
        first = figures.get("first_install")
        if first is None and figures.get("launcher") is None:
            continue
        goal = figures["whole"]["zlib9_bytes"] + (first["index_bytes"] if first else 0)
        route = f" ({first.get('route', 'whole')} file)" if first else ""
        yield [f"First install (nothing local), {name}", size(first["fetched_bytes"]) + route if first else NOT_BUILT,
               f"zlib -9 of the file plus the index: {size(goal)}", ratio(goal, first["fetched_bytes"] if first else None)]
    edits = pairs.get("edits", {}).get("launcher")
    yield ["CPU time to plan 128 MiB (the 100-edit pair, qlm-delta-plan's plan_cpu_seconds)",
           f"{edits['plan_cpu_seconds']:.3f} s" if edits else NOT_BUILT, f"goal: {PLAN_GOAL_SECONDS} s",
           ratio(PLAN_GOAL_SECONDS, edits["plan_cpu_seconds"]) if edits else "—"]


def update_rows(update):
    """The 100-edit update over the stand-in (rate 2 MB/s, delay_ms 50) and its peak memory."""
    update = update or {}
    whole, delta = update.get("whole_seconds"), update.get("delta_seconds")
    missing = update.get("delta_missing", "not measured")
    link = f"{update.get('rate', 2000000) / 1e6:g} MB/s and {update.get('delay_ms', 50)} ms a request"
    sent = (f" ({size(update['delta_sent_bytes'])} in {requests(update['delta_requests'])})"
            if "delta_sent_bytes" in update else "")
    yield [f"The 100-edit update over the stand-in at {link}, by the chunk index",
           f"{delta:.1f} s{sent}" if delta is not None else missing,
           (f"today's whole download: {whole:.1f} s; goal: {UPDATE_SPEEDUP_GOAL}x faster" if whole is not None
            else "today's whole download: not measured"),
           ratio(whole / UPDATE_SPEEDUP_GOAL, delta) if whole is not None and delta is not None else "—"]
    patch = update.get("patch_seconds")
    if patch is not None:
        patch_sent = f" ({size(update['patch_sent_bytes'])} in {requests(update['patch_requests'])})"
        yield ["The same update by a patch from the old file", f"{patch:.1f} s{patch_sent}",
               (f"today's whole download: {whole:.1f} s; goal: {UPDATE_SPEEDUP_GOAL}x faster" if whole is not None
                else "today's whole download: not measured"),
               ratio(whole / UPDATE_SPEEDUP_GOAL, patch) if whole is not None else "—"]
    for key, what in (("delta_peak_mib", "that update by the index"), ("patch_peak_mib", "the update by a patch")):
        peak = update.get(key)
        if peak is None and key == "patch_peak_mib":
            continue
        yield [f"Peak resident memory of {what} above the process's size before it",
               f"{peak:.1f} MiB" if peak is not None else missing, f"goal: under {PEAK_GOAL_MIB} MiB",
               ratio(PEAK_GOAL_MIB, peak) if peak is not None else "—"]


def section(figures, update=None):
    pairs = {name: figures["pairs"][name] for name in PAIRS if name in figures["pairs"]}
    if not pairs:
        raise Failure("delta: no pair in the figures")
    out = [
        BEGIN,
        "## Delta updates: bytes fetched to turn the old file into the new one",
        "",
        "Written by `bench/delta/run` (also part of `scripts/bench`): the pairs of `bench/delta/pairs.py` (made once, "
        "kept in `build/delta-bench/pairs`), every tool against nginx on 127.0.0.1 and counted in its access log "
        "(body bytes of every request, index and signature files included). zsync: `zsyncmake`, then `zsync -i old`; "
        "casync: `casync make --compression=zstd --chunk-size=…`, then `casync extract --seed=old` from an HTTP store "
        "(one chunk a request); rsync: the literal data of `rsync --stats --no-whole-file`; xdelta3: `xdelta3 -e -9` "
        "(the patch alone). The launcher: `qlm-delta-plan --old old --new new --patches`, by the route a release "
        "published by the stand-in offers: the patch from the old file where it is smaller than the update by the "
        "index, else the index; a first install the packed file where it is smaller than the file"
        + (f", built from commit {figures['planner_commit']}" if figures.get("planner_commit") else
           "" if figures.get("planner") else " (not built in this tree)") + ".",
        "",
        "| pair (old -> new) | whole file | launcher | zsync | casync, 64 KiB chunks (zstd) | casync, 16 KiB | "
        "rsync literal | xdelta3 patch |",
        "|---|---|---|---|---|---|---|---|",
    ]
    out += [f"| {' | '.join(cells(name, f))} |" for name, f in pairs.items()]
    out += ["", "| figure | this project | goal | ratio |", "|---|---|---|---|"]
    out += [f"| {' | '.join(row)} |" for row in list(goal_rows(pairs)) + list(update_rows(update))]
    out.append(END)
    return "\n".join(out)


def line_starts(text, line):
    """Where `line` stands alone on a line of `text` (prose that quotes a marker does not count)."""
    return [m.start() for m in re.finditer(rf"^{re.escape(line)}$", text, re.M)]


def replace_in(text, block):
    """`text` with its delta-update block replaced by `block` (or added before the kept sections)."""
    begins, ends = line_starts(text, BEGIN), line_starts(text, END)
    if len(begins) != len(ends) or len(begins) > 1 or (begins and ends[0] < begins[0]):
        raise Failure("docs/benchmarks.md: the delta-update markers are broken")
    if begins:
        return text[:begins[0]] + block + text[ends[0] + len(END):]
    kept = re.search(r"^<!-- hand-written: [A-Za-z0-9_-]+ -->$", text, re.M)
    if kept is None:
        return text.rstrip("\n") + "\n\n" + block + "\n"
    return text[:kept.start()] + block + "\n\n" + text[kept.start():]


def read(path):
    try:
        return json.loads(path.read_text())
    except (OSError, ValueError) as e:
        raise Failure(f"delta: no readable figures in {path} ({e})")


def main():
    parser = argparse.ArgumentParser(description="Writes the delta-update section into docs/benchmarks.md.")
    parser.add_argument("figures", type=pathlib.Path, help="bench/delta/measure.py's JSON")
    parser.add_argument("update", type=pathlib.Path, nargs="?", help="bench/delta/update_time.sh's JSON")
    parser.add_argument("--into", type=pathlib.Path, required=True, help="the Markdown file to rewrite")
    args = parser.parse_args()
    try:
        block = section(read(args.figures), read(args.update) if args.update else None)
        text = args.into.read_text() if args.into.exists() else "# Benchmarks\n"
        args.into.write_text(replace_in(text, block))
    except Failure as failure:
        sys.exit(f"bench/delta/delta_table.py: {failure}")


if __name__ == "__main__":
    main()
