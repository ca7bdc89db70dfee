#!/usr/bin/env python3
"""Makes the five file pairs (old -> new) of the delta-update benchmark, once.

    bench/delta/pairs.py [--cache DIR] [--exe-commits OLD NEW]

Each pair is DIR/<name>/old and DIR/<name>/new, made the same way on every machine (fixed
seeds, fixed tar headers; the exe from two fixed commits of this repository, both built with
one development key set made in DIR on first use, so the keys differ between machines and
never between the two programs). A pair whose
two files are there is kept, so a rerun costs nothing; delete its folder to make it again.
The names, in the order of the table:

  exe        the Windows launcher as scripts/package-windows ships it (strip --strip-debug),
             built from the windows preset at two commits seven apart
  pack       a 64 MiB game pack (tar): 3 files changed, 1 added, 1 removed
  edits      128 MiB with 100 one-byte edits scattered over it
  insert     the edited file with 4 KiB inserted at its start
  unrelated  128 MiB against another 128 MiB of random data

Prints one line per pair: its name and the sizes of both files.
"""
import argparse
import io
import os
import pathlib
import random
import subprocess
import sys
import tarfile

ROOT = pathlib.Path(__file__).resolve().parents[2]
MIB = 1 << 20
# The two commits of the exe pair: main seven commits apart when the benchmark was written.
EXE_COMMITS = ("5f8d7aa6af1121a1e00f8dbc6121954a4062333b", "d402cfa5f0ef69a182c4dd34c3f087b213be5b3e")
NAMES = ("exe", "pack", "edits", "insert", "unrelated")


def random_bytes(seed, n):
    return random.Random(seed).randbytes(n)


def write_pair(folder, old, new):
    folder.mkdir(parents=True, exist_ok=True)
    for name, data in (("old", old), ("new", new)):
        part = folder / f"{name}.part"
        part.write_bytes(data)
        part.rename(folder / name)


def game_files(seed):
    """A game's files: mostly incompressible assets of mixed sizes, some compressible text."""
    rng = random.Random(seed)
    files = {}
    sizes = [10 * MIB, 8 * MIB, 7 * MIB, 6 * MIB, 5 * MIB, 4 * MIB, 3 * MIB, 3 * MIB, 2 * MIB, 2 * MIB,
             1536 << 10, MIB, MIB, 768 << 10, 512 << 10, 512 << 10, 256 << 10, 128 << 10, 64 << 10, 16 << 10]
    for i, size in enumerate(sizes):
        files[f"data/asset{i:02d}.pak"] = rng.randbytes(size)
    words = [bytes(rng.choice(b"abcdefghijklmnopqrstuvwxyz") for _ in range(rng.randint(2, 9))) for _ in range(800)]
    for i in range(12):
        text = b" ".join(rng.choice(words) for _ in range(rng.randint(10_000, 60_000)))
        files[f"text/strings{i:02d}.txt"] = text
    return files


def tar_of(files):
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.USTAR_FORMAT) as tar:
        for name in sorted(files):
            info = tarfile.TarInfo(name)
            info.size, info.mtime, info.mode, info.uid, info.gid = len(files[name]), 1_700_000_000, 0o644, 0, 0
            info.uname = info.gname = "quellmoor"
            tar.addfile(info, io.BytesIO(files[name]))
    return out.getvalue()


def make_pack(folder):
    old_files = game_files(22)
    # Grow the pack to 64 MiB with one filler asset, so the old tar is 64 MiB give or take a header.
    have = sum(len(v) for v in old_files.values())
    old_files["data/filler.pak"] = random_bytes(23, 64 * MIB - have - 40 * 1024)
    rng = random.Random(24)
    new_files = dict(old_files)
    # Three changed: an asset patched in a few places, a text edited, an asset rewritten in part.
    asset = bytearray(new_files["data/asset03.pak"])
    for _ in range(20):
        at = rng.randrange(len(asset) - 4096)
        asset[at:at + 4096] = rng.randbytes(4096)
    new_files["data/asset03.pak"] = bytes(asset)
    text = new_files["text/strings04.txt"]
    at = len(text) // 3
    new_files["text/strings04.txt"] = text[:at] + b" new quest text" * 200 + text[at + 500:]
    asset = new_files["data/asset10.pak"]
    new_files["data/asset10.pak"] = asset[: len(asset) // 2] + rng.randbytes(len(asset) - len(asset) // 2)
    # One added, one removed.
    new_files["data/asset20.pak"] = rng.randbytes(600 << 10)
    del new_files["data/asset17.pak"]
    write_pair(folder, tar_of(old_files), tar_of(new_files))


def make_edits(folder):
    old = random_bytes(31, 128 * MIB)
    new = bytearray(old)
    rng = random.Random(32)
    for at in sorted(rng.sample(range(len(new)), 100)):
        new[at] ^= 1 + rng.randrange(255)
    write_pair(folder, old, bytes(new))
    return old, bytes(new)


def make_insert(folder, edits):
    old, new = edits
    write_pair(folder, old, random_bytes(33, 4096) + new)


def make_unrelated(folder):
    write_pair(folder, random_bytes(41, 128 * MIB), random_bytes(42, 128 * MIB))


def build_exe(cache, commit, source, keys):
    """The stripped launcher exe of one commit, built in `source` (a worktree, reused between commits)."""
    out = cache / "exe-builds" / f"{commit}.exe"
    if out.exists():
        return out
    env = dict(os.environ, CCACHE_BASEDIR=os.environ.get("CCACHE_BASEDIR", "/work"))
    if not source.exists():
        subprocess.run(["git", "-C", str(ROOT), "worktree", "add", "--detach", str(source), commit], check=True,
                       stdout=subprocess.DEVNULL)
    else:
        subprocess.run(["git", "-C", str(source), "checkout", "--detach", "-q", commit], check=True)
    # Both builds share one key set and one folder, so that the two programs differ only by
    # the code between the commits.
    subprocess.run(["cmake", "--preset", "windows", f"-DQLM_DEV_KEYS_DIR={keys}"], cwd=source, check=True,
                   stdout=subprocess.DEVNULL, env=env)
    subprocess.run(["cmake", "--build", "--preset", "windows", "-j", "6", "--target", "quellmoor-launcher"],
                   cwd=source, check=True, stdout=subprocess.DEVNULL, env=env)
    out.parent.mkdir(parents=True, exist_ok=True)
    part = out.with_suffix(".part")
    subprocess.run(["x86_64-w64-mingw32-strip", "--strip-debug", "-o", str(part),
                    str(source / "build/windows/src/main/quellmoor-launcher.exe")], check=True)
    part.rename(out)
    return out


def make_exe(folder, cache, commits):
    source = cache / "exe-source"
    try:
        old, new = (build_exe(cache, c, source, cache / "exe-keys") for c in commits)
    finally:
        if source.exists():
            subprocess.run(["git", "-C", str(ROOT), "worktree", "remove", "--force", str(source)], check=False)
    write_pair(folder, old.read_bytes(), new.read_bytes())


def main():
    parser = argparse.ArgumentParser(description="Makes the file pairs of the delta-update benchmark.")
    parser.add_argument("--cache", type=pathlib.Path, default=ROOT / "build/delta-bench/pairs",
                        help="where the pairs are kept (default build/delta-bench/pairs)")
    parser.add_argument("--exe-commits", nargs=2, metavar=("OLD", "NEW"), default=EXE_COMMITS,
                        help="the two commits of the exe pair")
    parser.add_argument("--only", choices=NAMES, action="append", help="make only this pair (repeatable)")
    args = parser.parse_args()
    cache = args.cache.resolve()
    wanted = args.only or NAMES
    edits = None
    for name in NAMES:
        if name not in wanted:
            continue
        folder = cache / name
        if not ((folder / "old").exists() and (folder / "new").exists()):
            if name == "exe":
                make_exe(folder, cache, args.exe_commits)
            elif name == "pack":
                make_pack(folder)
            elif name == "edits":
                edits = make_edits(folder)
            elif name == "insert":
                # The edited pair underneath: made here when it is not there yet.
                if edits is None and not (cache / "edits/new").exists():
                    edits = make_edits(cache / "edits")
                make_insert(folder, edits or ((cache / "edits/old").read_bytes(), (cache / "edits/new").read_bytes()))
            else:
                make_unrelated(folder)
        print(f"{name}: {(folder / 'old').stat().st_size} -> {(folder / 'new').stat().st_size} bytes", flush=True)


if __name__ == "__main__":
    sys.exit(main())
