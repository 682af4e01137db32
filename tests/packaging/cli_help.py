"""What `pellitrane --help` and `pellitrane COMMAND --help` list: the
commands, each command's long options and the period names. The tests
compare the manual page and the shell completion with it, so that an
option added to the program cannot be left out of them."""
import re
import subprocess


def help_text(program, *command):
    done = subprocess.run([program, *command, "--help"], capture_output=True, text=True)
    if done.returncode != 0:
        raise SystemExit(f"{program} {' '.join(command)} --help ended with {done.returncode}:\n"
                         f"{done.stderr}")
    return done.stdout


def commands(program):
    """The subcommands, in the order --help lists them."""
    names = []
    listing = False
    for line in rows(help_text(program)):
        if line.strip().lower() in ("subcommands:", "commands:"):
            listing = True
        elif listing and not line.strip():
            break
        elif listing:
            names.append(line.split()[0])
    if not names:
        raise SystemExit("pellitrane --help lists no subcommands")
    return names


def long_options(program, *command):
    """The long options of the option rows (`  -o,--output DIR ...`)."""
    options = set()
    for line in help_text(program, *command).splitlines():
        match = re.match(r"  (-\S+)", line)
        if match:
            options.update(name for name in match.group(1).split(",") if name.startswith("--"))
    return options


def rows(text):
    """The help's lines, each option row joined with the lines its
    description wraps onto (indented past the row's two blanks)."""
    joined = []
    for line in text.splitlines():
        if joined and line.startswith("   ") and joined[-1].startswith("  "):
            joined[-1] += " " + line.strip()
        else:
            joined.append(line)
    return joined


def periods(program):
    """The period names the description of convert's --period lists."""
    for line in rows(help_text(program, "convert")):
        match = re.search(r"--period\b.*period: ([a-z0-9, -]+?) \(", line)
        if match:
            return [name.strip() for name in match.group(1).split(",")]
    raise SystemExit("convert --help lists no period names after --period")
