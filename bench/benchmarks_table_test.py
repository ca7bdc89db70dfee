#!/usr/bin/env python3
"""The hand-written sections of docs/benchmarks.md survive benchmarks_table.py, and the idle
launcher's runs with a forced renderer path become their goal rows: run by CTest."""
import json
import pathlib
import sys
import tempfile
import unittest

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import benchmarks_table  # noqa: E402

SPLIT = "<!-- hand-written: frame-split -->\n## Split\n\n| a | b |\n|---|---|\n<!-- end of hand-written: frame-split -->"
NOTES = "<!-- hand-written: notes -->\nA note.\n<!-- end of hand-written: notes -->"


class KeptSections(unittest.TestCase):
    def test_blocks_are_kept_whole_and_in_order(self):
        cases = [
            ("no markers", "# Benchmarks\n\n| x |\n", []),
            ("one block after the table", "# Benchmarks\n| 1 |\n\n" + SPLIT + "\n", [SPLIT]),
            ("two blocks, generated text between", "| 1 |\n" + NOTES + "\n| 2 |\n" + SPLIT, [NOTES, SPLIT]),
            ("an empty block", "<!-- hand-written: e -->\n<!-- end of hand-written: e -->",
             ["<!-- hand-written: e -->\n<!-- end of hand-written: e -->"]),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertEqual(benchmarks_table.kept_sections(text), expected)

    def test_broken_markers_are_refused_by_name(self):
        cases = [
            ("never closed", "<!-- hand-written: a -->\ntext\n", "a is never closed"),
            ("closed by another name",
             "<!-- hand-written: a -->\n<!-- end of hand-written: b -->", "ends hand-written section b"),
            ("opened inside another", "<!-- hand-written: a -->\n<!-- hand-written: b -->\n", "a is not closed"),
            ("end without a beginning", "<!-- end of hand-written: a -->", "ends hand-written section a"),
            ("a name used twice", NOTES + "\n" + NOTES, "notes appears twice"),
        ]
        for name, text, message in cases:
            with self.subTest(name):
                with self.assertRaises(benchmarks_table.Failure) as raised:
                    benchmarks_table.kept_sections(text)
                self.assertIn(message, str(raised.exception))


def idle_run(process, window_thread, frames):
    phase = {"process": process, "window_thread": window_thread, "frames_per_second": frames}
    return {"seconds": 3, "visible": phase, "hidden": {**phase, "frames_per_second": 0}, "visible_again": phase}


class PathRows(unittest.TestCase):
    def rows(self, files):
        with tempfile.TemporaryDirectory() as folder:
            for name, run in files.items():
                (pathlib.Path(folder) / name).write_text(json.dumps(run))
            return list(benchmarks_table.path_rows(pathlib.Path(folder)))

    def test_the_software_path_is_set_against_the_gpu_path_of_the_same_run(self):
        rows = self.rows({
            "idle_cpu_hardware.json": idle_run(860, 27, 45),
            "idle_cpu_software.json": idle_run(180, 11, 30),
            "idle_cpu_hardware_2cores.json": idle_run(136, 4.8, 8),
            "idle_cpu_software_2cores.json": idle_run(159, 10.6, 30),
        })
        self.assertEqual([row[3] for row in rows], ["4.78", "2.45", "—", "1.00"])
        self.assertEqual(rows[0][1:3], ("180 %", "GPU path forced: 860 %"))
        self.assertEqual(rows[3][1:3], ("30.0 /s", "GPU path forced: 8.00 /s"))

    def test_a_path_without_its_pair_gives_no_row_and_a_broken_file_fails(self):
        self.assertEqual(self.rows({"idle_cpu_software.json": idle_run(180, 11, 30)}), [])
        with self.assertRaises(benchmarks_table.Failure):
            self.rows({"idle_cpu_hardware.json": {"seconds": 3}})


if __name__ == "__main__":
    unittest.main()
