"""Completes command lines with the bash or the zsh completion, in a folder
with a few files, and compares what is offered with what is expected; the
commands, options and period names come from the program's own --help.

  completion_test.py bash PELLITRANE completion/pellitrane.bash
  completion_test.py zsh PELLITRANE completion/_pellitrane
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

import cli_help

NSF = {"mail.nsf", "OLD.NSF"}
FOLDERS = {"out", "archive.nsf"}  # an output folder is named after its database
FILES = NSF | {"notes.txt", "desc.json", "map.csv", "inbox.dxl"}
HERE = os.path.dirname(os.path.abspath(__file__))


def complete_bash(script, program, folder, line):
    """COMPREPLY for `line`, the cursor at its end; "=" breaks words as in bash."""
    words = re.sub(r"(\S)=", r"\1 = ", line).split(" ")
    run = ('source "$0"; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); '
           '_pellitrane; printf "%s\\n" "${COMPREPLY[@]}"')
    done = subprocess.run(["bash", "--norc", "--noprofile", "-c", run, script, *words],
                          cwd=folder, capture_output=True, text=True, timeout=60)
    if done.returncode != 0 or done.stderr:
        return {f"(bash failed: {done.stderr.strip()})"}
    return {word for word in done.stdout.splitlines() if word}


def complete_zsh(script, program, folder, line):
    """The matches an interactive zsh offers on Tab after `line`."""
    output = os.path.join(folder, ".matches")
    for stale in (output, output + ".done"):
        if os.path.exists(stale):
            os.remove(stale)
    done = subprocess.run(["zsh", "-f", os.path.join(HERE, "zsh_complete.zsh"),
                           os.path.dirname(script), os.path.dirname(program), output, line],
                          cwd=folder, capture_output=True, text=True, timeout=120)
    if done.returncode != 0:
        return {f"(zsh did not finish: {done.stderr.strip()})"}
    with open(output, encoding="utf-8") if os.path.exists(output) else open(os.devnull) as found:
        return {word.strip() for word in found if word.strip()}


def cases(program):
    commands = cli_help.commands(program)
    periods = set(cli_help.periods(program))
    table = [
        ("pellitrane ", set(commands)),
        ("pellitrane conv", {"convert"}),
        ("pellitrane --", {"--help", "--version"}),
        ("pellitrane convert --period ", periods),
        ("pellitrane convert --period=last-1", {"last-1-week", "last-1-year"}),
        ("pellitrane convert -q --period last-1-week ", NSF | FOLDERS),
        ("pellitrane convert -o out mail.nsf ", NSF | FOLDERS),
        ("pellitrane convert M", set()),
        ("pellitrane convert -o ", FOLDERS),
        ("pellitrane convert --log-dir a", {"archive.nsf"}),
        ("pellitrane convert --address-csv m", {"map.csv", "mail.nsf"}),
        ("pellitrane convert --smtp-pattern ", {str(n) for n in range(8)}),
        ("pellitrane convert --smtp-domain ", set()),
        ("pellitrane convert --layout ", {"standard", "classic"}),
        ("pellitrane convert --files-from ", FILES | FOLDERS),
        ("pellitrane convert --shard ", set()),
        ("pellitrane convert --resume --shard 0/3 -o out ", NSF | FOLDERS),
        ("pellitrane report ", FOLDERS),
        ("pellitrane mkdb ", {"desc.json"} | FOLDERS),
        ("pellitrane mkdb desc.json ", NSF | FOLDERS),
        ("pellitrane import-dxl ", {"inbox.dxl"} | FOLDERS),
        ("pellitrane import-dxl -o ", NSF | FOLDERS),
        ("pellitrane import-dxl --title T -o new.nsf i", {"inbox.dxl"}),
        ("pellitrane scan --log-dir out ", NSF | FOLDERS),
        ("pellitrane list O", {"OLD.NSF"}),
    ]
    # Every long option of each command, and nothing it does not have.
    for command in commands:
        table.append((f"pellitrane {command} --", cli_help.long_options(program, command)))
    return table


def main():
    shell, program, script = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])
    complete = {"bash": complete_bash, "zsh": complete_zsh}[shell]
    if not shutil.which(shell):
        print(f"{shell} is not installed: skipped")
        return 77
    failures = 0
    with tempfile.TemporaryDirectory() as folder:
        for name in FILES:
            open(os.path.join(folder, name), "w").close()
        for name in FOLDERS:
            os.mkdir(os.path.join(folder, name))
        for line, expected in cases(program):
            offered = complete(script, program, folder, line)
            if offered != expected:
                failures += 1
                print(f"`{line}`: offered {sorted(offered)}, expected {sorted(expected)}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
