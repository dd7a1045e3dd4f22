#!/usr/bin/env python3
"""Fails when a C++ file of the project differs from the house format (.clang-format).

Every .h and .cpp under src/, tests/, bench/ and tools/ is checked with
`clang-format --dry-run -Werror`; the files at fault are listed, with the command that
mends them.
"""
import pathlib
import shutil
import subprocess
import sys

FOLDERS = ("src", "tests", "bench", "tools")


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).parent.parent)
    tool = shutil.which("clang-format")
    if tool is None:
        print("clang-format is not installed")
        return 1
    files = sorted(p for folder in FOLDERS for p in (root / folder).rglob("*") if p.suffix in (".h", ".cpp"))
    faults = []
    # A batch of files a call: one process for the whole tree takes a second.
    for start in range(0, len(files), 200):
        batch = files[start:start + 200]
        result = subprocess.run([tool, "--dry-run", "-Werror", *map(str, batch)], cwd=root,
                                capture_output=True, text=True)
        if result.returncode != 0:
            faults.extend(sorted({line.split(":", 1)[0] for line in result.stderr.splitlines()
                                  if ": error:" in line}))
    for fault in faults:
        print(f"{pathlib.Path(fault).relative_to(root) if pathlib.Path(fault).is_absolute() else fault}: "
              "not in the house format")
    if faults:
        print(f"{len(faults)} files to format: clang-format -i <file>")
        return 1
    print(f"format: {len(files)} files as .clang-format has them")
    return 0


if __name__ == "__main__":
    sys.exit(main())
