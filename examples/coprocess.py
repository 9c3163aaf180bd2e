#!/usr/bin/env python3
"""Drives keysearch as a coprocess: one case in, its answer out, in turn.

Each answer is framed by its first line: "ambiguous" is followed by one more
line; with --key, a plaintext by one KEY line and an ambiguity by two.
"impossible" and "error: ..." (from --keep-going) stand alone.

    python3 coprocess.py [PATH_TO_KEYSEARCH]
"""
import subprocess
import sys


def answers(keysearch, cases):
    """Yields each case's answer as a list of lines, as soon as it is given."""
    tool = subprocess.Popen([keysearch, "--lines", "--keep-going", "--key"],
                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                            stderr=subprocess.DEVNULL, text=True)
    for case in cases:
        tool.stdin.write(case + "\n")
        tool.stdin.flush()
        lines = [tool.stdout.readline().rstrip("\n")]
        if lines[0] == "ambiguous":
            lines.append(tool.stdout.readline().rstrip("\n"))
            keys = 2
        elif lines[0].startswith("WYNIK "):
            keys = 1
        else:  # "impossible" or "error: case N: ..."
            keys = 0
        lines += [tool.stdout.readline().rstrip("\n") for _ in range(keys)]
        yield lines
    tool.stdin.close()
    tool.wait()


if __name__ == "__main__":
    keysearch = sys.argv[1] if len(sys.argv) > 1 else "keysearch"
    cases = ["1 HELLO WORLD IFMMPXPSME", "1 A A AB", "3 AB CD", "2 XYZ Q ABC"]
    for case, lines in zip(cases, answers(keysearch, cases)):
        print(case, "->", " | ".join(lines))
