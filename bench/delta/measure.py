#!/usr/bin/env python3
"""What it costs to turn each old file of bench/delta/pairs.py into its new one.

    bench/delta/measure.py [--out FILE.json] [--plan PROGRAM] [--pairs DIR] [--only NAME]

For every pair: the whole file (and its zlib -9 size), zsync (zsyncmake, then zsync with the
old file as input, against nginx on 127.0.0.1), casync with 64 KiB and 16 KiB chunks (make,
then extract from nginx with the old file as seed), rsync's literal data (--stats), the
xdelta3 patch, and the launcher's own planner (qlm-delta-plan). Bytes are counted where they
are served: the body bytes of every request in nginx's access log, index and signature files
included. Writes one JSON object (`pairs`: name -> figures) to --out or standard output, and
a line per figure on standard error as it goes.

The planner is build/default/tools/*/qlm-delta-plan when built, or --plan PROGRAM; without
one its figures are null ("not built" in the table).
"""
import argparse
import json
import os
import pathlib
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time
import zlib

HERE = pathlib.Path(__file__).resolve().parent
ROOT = HERE.parents[1]
sys.path.insert(0, str(HERE))
import pairs as pair_maker  # noqa: E402

CASYNC_CHUNKS = {"casync_64k": "64K", "casync_16k": "16K"}


def say(text):
    print(text, file=sys.stderr, flush=True)


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Mirror:
    """nginx serving one folder on 127.0.0.1, its access log read request by request."""

    def __init__(self, work):
        self.work = work
        self.root = work / "www"
        self.root.mkdir()
        self.log = work / "access.log"
        for name in ("client_body", "proxy", "fastcgi", "uwsgi", "scgi"):
            (work / name).mkdir()
        self.process = None
        for _ in range(20):
            self.port = free_port()
            (work / "nginx.conf").write_text(f"""
worker_processes 1;
pid {work}/nginx.pid;
{"user root;" if os.geteuid() == 0 else ""}
events {{ worker_connections 64; }}
http {{
  log_format counted '$status $body_bytes_sent "$request" "$http_range"';
  access_log {self.log} counted;
  client_body_temp_path {work}/client_body;
  proxy_temp_path {work}/proxy;
  fastcgi_temp_path {work}/fastcgi;
  uwsgi_temp_path {work}/uwsgi;
  scgi_temp_path {work}/scgi;
  default_type application/octet-stream;
  server {{
    listen 127.0.0.1:{self.port};
    root {self.root};
    max_ranges 100000;
  }}
}}
""")
            self.process = subprocess.Popen(["nginx", "-c", str(work / "nginx.conf"), "-p", str(work),
                                             "-e", str(work / "error.log"), "-g", "daemon off;"],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            for _ in range(50):
                if self.process.poll() is not None:
                    break
                try:
                    socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                    return
                except OSError:
                    time.sleep(0.1)
            self.stop()
        raise RuntimeError(f"nginx did not start: {(work / 'error.log').read_text()[-500:]}")

    def url(self, name):
        return f"http://127.0.0.1:{self.port}/{name}"

    def publish(self, source, name):
        target = self.root / name
        target.parent.mkdir(parents=True, exist_ok=True)
        if target.exists() or target.is_symlink():
            target.unlink()
        os.symlink(source, target)

    def mark(self):
        return self.log.stat().st_size if self.log.exists() else 0

    def since(self, mark):
        """(body bytes, requests, statuses) of the requests logged after `mark`."""
        with open(self.log, "rb") as f:
            f.seek(mark)
            lines = f.read().decode().splitlines()
        total, statuses = 0, {}
        for line in lines:
            status, sent = line.split(" ", 2)[:2]
            total += int(sent)
            statuses[status] = statuses.get(status, 0) + 1
        return total, len(lines), statuses

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGQUIT)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()


def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs)


def same_file(a, b):
    with open(a, "rb") as x, open(b, "rb") as y:
        while True:
            p, q = x.read(1 << 20), y.read(1 << 20)
            if p != q:
                return False
            if not p:
                return True


def measure_zsync(mirror, work, name, old, new):
    folder = work / f"zsync-{name}"
    folder.mkdir()
    mirror.publish(new, f"{name}/new")
    run(["zsyncmake", "-u", mirror.url(f"{name}/new"), "-o", str(folder / "new.zsync"), str(new)],
               cwd=folder)
    mirror.publish(folder / "new.zsync", f"{name}/new.zsync")
    block = re.search(r"^Blocksize: (\d+)", (folder / "new.zsync").read_text(errors="replace"), re.M)
    mark = mirror.mark()
    out = folder / "got"
    run(["zsync", "-q", "-i", str(old), "-o", str(out), mirror.url(f"{name}/new.zsync")], cwd=folder)
    fetched, requests, statuses = mirror.since(mark)
    if not same_file(out, new):
        raise RuntimeError(f"zsync gave another file for {name}")
    return {"fetched_bytes": fetched, "requests": requests, "index_bytes": (folder / "new.zsync").stat().st_size,
            "block_size": int(block.group(1)) if block else None, "statuses": statuses}


def measure_casync(mirror, work, name, old, new, chunk):
    folder = work / f"casync-{chunk}-{name}"
    folder.mkdir()
    store = folder / "store.castr"
    run(["casync", "make", f"--store={store}", f"--chunk-size={chunk}", "--compression=zstd",
         str(folder / "new.caibx"), str(new)])
    mirror.publish(folder / "new.caibx", f"{name}/{chunk}/new.caibx")
    mirror.publish(store, f"{name}/{chunk}/store.castr")
    chunks = sum(1 for p in store.rglob("*.cacnk"))
    mark = mirror.mark()
    out = folder / "got"
    run(["casync", "extract", f"--store={mirror.url(f'{name}/{chunk}/store.castr')}", f"--seed={old}",
         mirror.url(f"{name}/{chunk}/new.caibx"), str(out)])
    fetched, requests, statuses = mirror.since(mark)
    if not same_file(out, new):
        raise RuntimeError(f"casync gave another file for {name}")
    return {"fetched_bytes": fetched, "requests": requests, "index_bytes": (folder / "new.caibx").stat().st_size,
            "chunks_fetched": requests - 1, "chunks_in_store": chunks, "statuses": statuses}


def measure_rsync(work, name, old, new):
    folder = work / f"rsync-{name}"
    folder.mkdir()
    shutil.copyfile(old, folder / "file")
    stats = run(["rsync", "--stats", "--no-whole-file", "-I", str(new), str(folder / "file")]).stdout
    figures = {}
    for key, label in (("literal_bytes", "Literal data"), ("matched_bytes", "Matched data"),
                       ("received_bytes", "Total bytes received"), ("sent_bytes", "Total bytes sent")):
        found = re.search(rf"^{label}: ([\d,]+)", stats, re.M)
        figures[key] = int(found.group(1).replace(",", "")) if found else None
    if not same_file(folder / "file", new):
        raise RuntimeError(f"rsync gave another file for {name}")
    return figures


def measure_xdelta3(work, name, old, new):
    folder = work / f"xdelta3-{name}"
    folder.mkdir()
    window = str(max(old.stat().st_size, 1 << 20))
    run(["xdelta3", "-e", "-9", "-f", "-B", window, "-s", str(old), str(new), str(folder / "patch")])
    run(["xdelta3", "-d", "-f", "-B", window, "-s", str(old), str(folder / "patch"), str(folder / "got")])
    if not same_file(folder / "got", new):
        raise RuntimeError(f"xdelta3 gave another file for {name}")
    return {"patch_bytes": (folder / "patch").stat().st_size}


def whole(new):
    data = new.read_bytes()
    return {"bytes": len(data), "zlib9_bytes": len(zlib.compress(data, 9))}


def find_planner():
    for build in (ROOT / "build/default",):
        for path in sorted(build.glob("**/qlm-delta-plan")):
            if path.is_file() and os.access(path, os.X_OK):
                return path
    return None


def commit_of(program):
    """The commit of the source tree a program was built in, when it is in one."""
    if program is None:
        return None
    found = subprocess.run(["git", "-C", str(pathlib.Path(program).resolve().parent), "log", "-1", "--format=%h"],
                           capture_output=True, text=True)
    return found.stdout.strip() or None if found.returncode == 0 else None


def measure_plan(planner, old, new):
    """What the launcher fetches, by the route a release published by the stand-in offers it:
    with something local, the patch from it where that is smaller than the update by the
    index (the publisher's rule), else the index; with nothing local, the packed file where it
    is smaller than the file, else the whole file."""
    if planner is None:
        return None
    answer = run([str(planner), "--old", str(old), "--new", str(new), "--patches"]).stdout.strip().splitlines()
    if not answer:
        raise RuntimeError(f"{planner} printed nothing")
    figures = json.loads(answer[-1])
    for key in ("index_bytes", "fetched_bytes", "requests", "plan_cpu_seconds", "patch_bytes", "packed_bytes"):
        if key not in figures:
            raise RuntimeError(f"{planner} printed no {key}: {answer[-1]}")
    figures["index_route_bytes"] = figures["fetched_bytes"]
    if old.stat().st_size == 0:
        whole = new.stat().st_size
        figures["route"] = "packed" if figures["packed_bytes"] < whole else "whole"
        figures["fetched_bytes"], figures["requests"] = min(figures["packed_bytes"], whole), 1
    elif figures["patch_bytes"] < figures["fetched_bytes"]:
        figures["route"] = "patch"
        figures["fetched_bytes"], figures["requests"] = figures["patch_bytes"], 1
    else:
        figures["route"] = "index"
    return figures


def main():
    parser = argparse.ArgumentParser(description="Measures the delta-update references and the launcher's planner.")
    parser.add_argument("--out", type=pathlib.Path, help="where the JSON goes (default: standard output)")
    parser.add_argument("--plan", type=pathlib.Path, help="the qlm-delta-plan program (default: the built one)")
    parser.add_argument("--pairs", type=pathlib.Path, default=ROOT / "build/delta-bench/pairs",
                        help="where bench/delta/pairs.py keeps the pairs")
    parser.add_argument("--only", choices=pair_maker.NAMES, action="append", help="measure only this pair")
    parser.add_argument("--no-references", action="store_true", help="only the whole file and the planner")
    args = parser.parse_args()
    names = args.only or list(pair_maker.NAMES)
    made = subprocess.run([sys.executable, str(HERE / "pairs.py"), "--cache", str(args.pairs)]
                          + [f"--only={n}" for n in names], stdout=sys.stderr)
    if made.returncode:
        sys.exit("bench/delta/measure.py: the pairs could not be made")
    planner = args.plan or find_planner()
    if planner is not None and not os.access(planner, os.X_OK):
        sys.exit(f"bench/delta/measure.py: {planner} is not a program")
    result = {"planner": str(planner) if planner else None, "planner_commit": commit_of(planner), "pairs": {}}
    with tempfile.TemporaryDirectory(prefix="qlm-delta-bench.", dir=args.pairs) as tmp:
        work = pathlib.Path(tmp)
        (work / "nginx").mkdir()
        mirror = Mirror(work / "nginx") if not args.no_references else None
        try:
            for name in names:
                old, new = args.pairs / name / "old", args.pairs / name / "new"
                figures = {"old_bytes": old.stat().st_size, "whole": whole(new)}
                say(f"{name}: whole {figures['whole']}")
                if mirror:
                    tools = [("zsync", lambda: measure_zsync(mirror, work, name, old, new))]
                    tools += [(key, lambda chunk=chunk: measure_casync(mirror, work, name, old, new, chunk))
                              for key, chunk in CASYNC_CHUNKS.items()]
                    tools += [("rsync", lambda: measure_rsync(work, name, old, new)),
                              ("xdelta3", lambda: measure_xdelta3(work, name, old, new))]
                    for key, measure in tools:
                        started = time.monotonic()
                        figures[key] = measure()
                        # The whole step (the index or patch made, then applied): for orientation only.
                        figures[key]["wall_seconds"] = round(time.monotonic() - started, 2)
                        say(f"{name}: {key} {figures[key]}")
                figures["launcher"] = measure_plan(planner, old, new)
                say(f"{name}: launcher {figures['launcher']}")
                # A first install: nothing local to reuse.
                empty = work / "nothing"
                empty.write_bytes(b"")
                figures["first_install"] = measure_plan(planner, empty, new)
                say(f"{name}: first install {figures['first_install']}")
                result["pairs"][name] = figures
                # Each tool's copies of a 128 MiB file go as soon as the pair is done.
                for path in work.iterdir():
                    if path.is_dir() and path.name != "nginx":
                        shutil.rmtree(path)
        finally:
            if mirror:
                mirror.stop()
    text = json.dumps(result, indent=1)
    if args.out:
        args.out.write_text(text + "\n")
    else:
        print(text)


if __name__ == "__main__":
    main()
