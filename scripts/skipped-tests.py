#!/usr/bin/env python3
"""Lists the tests a CTest run skipped, with GoogleTest's reason for each.

  scripts/skipped-tests.py LAST_TEST_LOG SUMMARY_FILE

Reads CTest's LastTest.log, prints one line per reason with its tests to
standard output, and writes one line to SUMMARY_FILE ("6 skipped: <reason>";
reasons joined by "; "), empty when nothing was skipped, which .ci/run adds to
its stage's line.
"""
import re
import sys
from collections import OrderedDict


def main():
    log_path, summary_path = sys.argv[1], sys.argv[2]
    try:
        with open(log_path, encoding="utf-8", errors="replace") as log:
            text = log.read()
    except OSError:
        text = ""
    # GoogleTest writes "<file>:<line>: Skipped", the reason's lines, then
    # "[  SKIPPED ] <name> (<time>)".
    reasons = OrderedDict()
    for match in re.finditer(r": Skipped\n(.*?)\[  SKIPPED \] (\S+)", text, re.S):
        reason = " ".join(line.strip() for line in match.group(1).splitlines() if line.strip())
        reasons.setdefault(reason or "no reason given", []).append(match.group(2))
    count = sum(len(names) for names in reasons.values())
    summary = ""
    if count:
        summary = f"{count} skipped: " + "; ".join(
            f"{reason} ({len(names)})" if len(reasons) > 1 else reason for reason, names in reasons.items())
        print(f"scripts/test: {count} test{'s' if count != 1 else ''} skipped")
        for reason, names in reasons.items():
            print(f"  {len(names)} because {reason}:")
            for name in names:
                print(f"    {name}")
    with open(summary_path, "w", encoding="utf-8") as out:
        out.write(summary + ("\n" if summary else ""))


if __name__ == "__main__":
    main()
