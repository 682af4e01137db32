#!/usr/bin/python3
"""Checks that every C++ source file of the tree is laid out as .clang-format
says, so layout changes never hide inside other changes.

usage: format_test.py SOURCE_DIR

Lists the files git tracks (or, outside a git checkout, every .cpp and .h
under the source folders) and runs clang-format --dry-run --Werror on them.
Exits 0 when every file is formatted, else names the files and exits 1;
`make format` formats them.
"""

import os
import shutil
import subprocess
import sys

SOURCE_ENDINGS = (".cpp", ".h", ".cc", ".c")


def source_files(root):
    try:
        listed = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True,
                                capture_output=True).stdout.decode().split("\0")
    except (OSError, subprocess.CalledProcessError):
        listed = []
        for folder, dirs, files in os.walk(root):
            dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
            listed += [os.path.relpath(os.path.join(folder, f), root) for f in files]
    return sorted(f for f in listed if f.endswith(SOURCE_ENDINGS))


def main():
    root = sys.argv[1]
    tool = shutil.which("clang-format")
    if tool is None:
        print("clang-format is not installed (make deps installs it)")
        return 1
    unformatted = []
    files = source_files(root)
    for start in range(0, len(files), 100):
        batch = files[start:start + 100]
        result = subprocess.run([tool, "--dry-run", "--Werror", *batch], cwd=root,
                                capture_output=True, text=True)
        if result.returncode != 0:
            for name in batch:
                if name + ":" in result.stderr:
                    unformatted.append(name)
    if unformatted:
        print("Not laid out as .clang-format says (run `make format`):")
        for name in unformatted:
            print("  " + name)
        return 1
    print(f"{len(files)} files laid out as .clang-format says")
    return 0


if __name__ == "__main__":
    sys.exit(main())
