#!/usr/bin/env python3
"""The delta-update section: its goals per pair, the planner missing, and its place in
docs/benchmarks.md beside the other sections: run by CTest."""
import pathlib
import sys
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import delta_table  # noqa: E402

BLOCK = f"{delta_table.BEGIN}\nnew figures\n{delta_table.END}"
KEPT = "<!-- hand-written: notes -->\nA note.\n<!-- end of hand-written: notes -->\n"


def pair(whole=1000, zsync=300, casync_64k=500, casync_16k=400, xdelta3=50, launcher=None):
    figures = {"whole": {"bytes": whole, "zlib9_bytes": whole // 2},
               "zsync": {"fetched_bytes": zsync, "requests": 3, "block_size": 2048},
               "casync_64k": {"fetched_bytes": casync_64k, "requests": 9},
               "casync_16k": {"fetched_bytes": casync_16k, "requests": 20},
               "rsync": {"literal_bytes": 250}, "xdelta3": {"patch_bytes": xdelta3}, "launcher": None}
    if launcher is not None:
        figures["launcher"] = {"fetched_bytes": launcher, "requests": 4, "index_bytes": 40, "plan_cpu_seconds": 0.1}
    return figures


class Goals(unittest.TestCase):
    def test_each_pair_gets_its_own_goal(self):
        cases = [
            ("the fewest of zsync and casync", "pack", pair(zsync=300, casync_16k=400), 300, "zsync"),
            ("casync when it fetches less", "edits", pair(zsync=900, casync_64k=700, casync_16k=800), 700,
             "casync 64 KiB"),
            ("the exe: 3x the patch when that is lower", "exe", pair(zsync=300, xdelta3=50), 150, "xdelta3"),
            ("the exe: the tools when the patch is large", "exe", pair(zsync=300, xdelta3=200), 300, "zsync"),
            ("the unrelated file: 1 % over the whole", "unrelated", pair(whole=100_000), 101_000, "1 %"),
        ]
        for name, key, figures, goal, why in cases:
            with self.subTest(name):
                found, text = delta_table.goal_of(key, figures)
                self.assertEqual(found, goal)
                self.assertIn(why, text)

    def test_the_ratio_says_how_far_under_the_goal_and_a_missing_planner_says_not_built(self):
        rows = list(delta_table.goal_rows({"pack": pair(launcher=150), "edits": pair()}))
        self.assertEqual(rows[0][0], "Bytes fetched, pack")
        self.assertEqual(rows[0][3], "2.00")
        self.assertEqual(rows[1][1:], [delta_table.NOT_BUILT, rows[1][2], "—"])
        section = delta_table.section({"planner": None, "pairs": {"edits": pair()}})
        self.assertIn(f"| {delta_table.NOT_BUILT} |", section)

    def test_the_timed_update_is_held_to_ten_times_faster_and_a_missing_one_says_why(self):
        timed = {"rate": 2000000, "delay_ms": 50, "whole_seconds": 70.0, "delta_seconds": 3.5,
                 "delta_sent_bytes": 600 * 1024, "delta_requests": 7, "delta_peak_mib": 8.0}
        update, peak = delta_table.update_rows(timed)
        self.assertEqual((update[1], update[3]), ("3.5 s (600.0 KiB in 7 requests)", "2.00"))
        self.assertIn("2 MB/s and 50 ms", update[0])
        self.assertEqual(peak[3], "4.00")
        untimed = {"whole_seconds": 70.0, "delta_seconds": None, "delta_peak_mib": None, "delta_missing": "no delta"}
        self.assertEqual([row[1] for row in delta_table.update_rows(untimed)], ["no delta", "no delta"])
        self.assertEqual([row[3] for row in delta_table.update_rows(untimed)], ["—", "—"])

    def test_figures_without_any_pair_are_refused(self):
        with self.assertRaises(delta_table.Failure):
            delta_table.section({"pairs": {}})


class Placement(unittest.TestCase):
    def test_only_the_block_changes(self):
        old = f"{delta_table.BEGIN}\nold figures\n{delta_table.END}"
        cases = [
            ("no block, no kept section: appended", "# Benchmarks\n| a |\n", f"# Benchmarks\n| a |\n\n{BLOCK}\n"),
            ("no block: before the kept sections", "# B\n\n" + KEPT, f"# B\n\n{BLOCK}\n\n{KEPT}"),
            ("a block: replaced where it is", f"# B\n\n{old}\n\n{KEPT}", f"# B\n\n{BLOCK}\n\n{KEPT}"),
            ("markers quoted in prose are not markers", f"Kept: `<!-- hand-written: NAME -->`, `{delta_table.BEGIN}`\n{KEPT}",
             f"Kept: `<!-- hand-written: NAME -->`, `{delta_table.BEGIN}`\n{BLOCK}\n\n{KEPT}"),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertEqual(delta_table.replace_in(text, BLOCK), expected)

    def test_broken_markers_are_refused(self):
        cases = [
            ("a beginning alone", f"# B\n{delta_table.BEGIN}\n"),
            ("an end alone", f"# B\n{delta_table.END}\n"),
            ("the end first", f"{delta_table.END}\n{delta_table.BEGIN}\n"),
            ("two blocks", f"{BLOCK}\n{BLOCK}\n"),
        ]
        for name, text in cases:
            with self.subTest(name):
                with self.assertRaises(delta_table.Failure):
                    delta_table.replace_in(text, BLOCK)


if __name__ == "__main__":
    unittest.main()
