"""Compares the pictures of two folders pixel by pixel; exits 1 when a pair is too far apart."""
import pathlib
import subprocess
import sys

LEVELS = 8  # a channel may differ by this much anywhere
SHARE = 2.5  # per cent of pixels that may differ by more


def rgb(path):
    size = subprocess.run(["identify", "-format", "%w %h", str(path)], capture_output=True, check=True, text=True)
    data = subprocess.run(["convert", str(path), "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
    return tuple(map(int, size.stdout.split())), data


def main(first, second):
    failed = False
    print("| picture | pixels differing | by more than 8 levels | by more than 32 levels |")
    print("|---|---|---|---|")
    names = sorted(p.name for p in pathlib.Path(first).glob("*.png"))
    if not names:
        print(f"no pictures in {first}", file=sys.stderr)
        return 1
    for name in names:
        (size_a, a), (size_b, b) = rgb(pathlib.Path(first) / name), rgb(pathlib.Path(second) / name)
        if size_a != size_b:
            print(f"{name}: {size_a} against {size_b}", file=sys.stderr)
            failed = True
            continue
        pixels = len(a) // 3
        counts = [0, 0, 0]
        for i in range(0, len(a), 3):
            d = max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2]))
            counts[0] += d > 0
            counts[1] += d > LEVELS
            counts[2] += d > 32
        shares = [100 * c / pixels for c in counts]
        print(f"| {name} | {shares[0]:.2f} % | {shares[1]:.2f} % | {shares[2]:.2f} % |")
        if shares[1] > SHARE:
            print(f"{name}: {shares[1]:.2f} % of pixels differ by more than {LEVELS} levels (at most {SHARE} %)",
                  file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
