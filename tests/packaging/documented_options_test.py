"""Checks that the manual page documents every command and every long option
the program's --help lists, each in its command's section, and the period
names; and that groff formats it and the other pages without a warning.

  documented_options_test.py PELLITRANE man/pellitrane.1 [OTHER PAGES...]
"""
import re
import shutil
import subprocess
import sys

import cli_help


def roff_text(line):
    """A roff line as it reads: escaped hyphens plain, font changes gone."""
    line = re.sub(r"\\f(\[[^]]*\]|\(..|.)", "", line)
    return line.replace("\\-", "-").replace("\\e", "\\").replace('"', "")


def mentions(text, option):
    return re.search(re.escape(option) + r"(?![\w-])", text) is not None


def man_sections(path):
    """Each `.SS` subsection's text under its first word."""
    sections, title, whole = {}, None, []
    for line in open(path, encoding="utf-8").read().splitlines():
        plain = roff_text(line)
        whole.append(plain)
        if line.startswith((".SH", ".SS")):
            words = plain.split()[1:]
            title = words[0] if line.startswith(".SS") and words else None
            if title:
                sections[title] = []
        elif title:
            sections[title].append(plain)
    return {name: "\n".join(lines) for name, lines in sections.items()}, "\n".join(whole)


def check_man(program, page):
    sections, whole = man_sections(page)
    problems = [f"--help lists {option}; the page never mentions it"
                for option in sorted(cli_help.long_options(program)) if not mentions(whole, option)]
    for command in cli_help.commands(program):
        if command not in sections:
            problems.append(f"no .SS section for the command {command}")
            continue
        for option in sorted(cli_help.long_options(program, command) - {"--help"}):
            if not mentions(sections[command], option):
                problems.append(f"{command}: {option} is not documented in its section")
    for period in cli_help.periods(program):
        if not mentions(sections.get("convert", ""), period):
            problems.append(f"convert: the period {period} is not documented")
    return problems


def check_formatting(pages):
    if not shutil.which("groff"):
        print("groff is not installed: the pages' formatting was not checked")
        return []
    lint = subprocess.run(["groff", "-man", "-ww", "-z", *pages], capture_output=True, text=True)
    return [f"groff: {line}" for line in lint.stderr.splitlines()]


def main():
    program, path, *others = sys.argv[1:]
    problems = check_man(program, path) + check_formatting([path, *others])
    for problem in problems:
        print(f"{path}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
