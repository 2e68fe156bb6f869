#!/usr/bin/env python3
"""Prints the costliest Wine test scripts of a test run, from the lines they
left in its costs folder (tests/e2e/lib.sh writes one per script and prefix):

    script|wall s|CPU s|wineserver CPU s|session CPU s|Wine starts|asked|bytes moved

Costliest means the most CPU in all (the script with what it waited for, its
wineserver and its session's other programs): on a machine whose cores the
chains of scripts share, that is what the whole run waits on.

    cost_table.py COSTS_DIR [COUNT]     COUNT rows (default 10), then the sums
"""
import pathlib
import sys

COLUMNS = (("wall s", 6), ("CPU s", 7), ("server", 6), ("session", 7), ("starts", 6),
           ("asked", 6), ("moved MB", 8))


def read_costs(folder):
    rows = []
    for path in sorted(pathlib.Path(folder).glob("*.cost")):
        for line in path.read_text(encoding="utf-8").splitlines():
            fields = line.split("|")
            if len(fields) != 8:
                continue
            name, wall, cpu, server, session, starts, asked, moved = fields
            rows.append((name, int(wall), float(cpu), float(server), float(session),
                         int(starts), int(asked), int(moved)))
    return rows


def total_cpu(row):
    return row[2] + row[3] + row[4]


def format_row(name, row):
    return (f"{name:<34} {row[1]:>6} {row[2]:>7.0f} {row[3]:>6.0f} {row[4]:>7.0f}"
            f" {row[5]:>6} {row[6]:>6} {row[7] / 1e6:>8.1f}")


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 10
    rows = read_costs(sys.argv[1])
    if not rows:
        return 0
    rows.sort(key=total_cpu, reverse=True)
    print(f"{'costliest Wine scripts (of ' + str(len(rows)) + ')':<34} "
          + " ".join(f"{title:>{width}}" for title, width in COLUMNS))
    for row in rows[:count]:
        print(format_row(row[0], row))
    sums = ("", sum(r[1] for r in rows), sum(r[2] for r in rows), sum(r[3] for r in rows),
            sum(r[4] for r in rows), sum(r[5] for r in rows), sum(r[6] for r in rows),
            sum(r[7] for r in rows))
    print(format_row("all of them", sums))
    return 0


if __name__ == "__main__":
    sys.exit(main())
