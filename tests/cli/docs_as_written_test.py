#!/usr/bin/env python3
"""Runs the commands the documents give a new user, as they are written:
the README's quick start, the EXAMPLES of the manual page and the "Next:"
hints that `make run` prints after its own commands. Only the program's
path and the bundled example's path are put in; each command must end with
the status the documents give it (0: a run that counted no error).

Everything runs in a scratch folder with a home of its own that has no
desktop folder, as on a fresh machine: the run logs must then land in the
destination folder, and no ~/Desktop may appear.

Usage: docs_as_written_test.py BIN_DIR SOURCE_DIR WORK_DIR
"""
import mailbox
import os
import re
import subprocess
import sys

from new_user import NewUser


def readme_quick_start(source):
    """The commands of the README's first sh block, without their comments."""
    with open(os.path.join(source, "README.md"), encoding="utf-8") as f:
        text = f.read()
    block = re.search(r"```sh\n(.*?)```", text, re.S).group(1)
    return [line.split("#", 1)[0].strip() for line in block.splitlines() if line.strip()]


def man_examples(source):
    """The commands of the manual page's EXAMPLES, roff escapes undone and
    continued lines joined."""
    with open(os.path.join(source, "man", "pellitrane.1"), encoding="utf-8") as f:
        text = f.read()
    section = re.search(r"^\.SH EXAMPLES\n(.*?)^\.SH ", text, re.S | re.M).group(1)
    commands = []
    for block in re.findall(r"^\.nf\n(.*?)^\.fi\n", section, re.S | re.M):
        block = block.replace("\\-", "-").replace("\\e", "\\")
        commands += [c.strip() for c in re.sub(r"\\\n\s*", " ", block).splitlines() if c.strip()]
    return commands


def make_run(source):
    """`make run`'s own commands and the commands of its "Next:" hints."""
    with open(os.path.join(source, "Makefile"), encoding="utf-8") as f:
        text = f.read()
    recipe = re.search(r"^run:.*\n((?:\t.*\n)+)", text, re.M).group(1).splitlines()
    steps, hints, in_next, in_remark = [], [], False, False
    for line in recipe:
        line = line.strip()
        echo = re.fullmatch(r'@echo "(.*)"', line)
        if echo and echo.group(1) == "Next:":
            in_next = True
        elif in_next and echo:
            hint = echo.group(1).strip()
            if hint.startswith("(") or in_remark:
                in_remark = not hint.endswith(")")
                continue  # a remark in brackets, no command
            # "label:  command" or a further command under the last one.
            hints.append(re.sub(r"^[^:$]*:\s+", "", hint, count=1))
        elif not in_next and ("/bin/pellitrane " in line or line.startswith(("@mkdir", "@rm"))):
            steps.append(line.lstrip("@"))  # not the build: the test runs the built program
    return steps, hints


def run(command, cwd, env):
    result = subprocess.run(["bash", "-c", command], cwd=cwd, env=env, capture_output=True,
                            text=True, stdin=subprocess.DEVNULL)
    return result.returncode, result.stdout, result.stderr


def expect(user, where, command, cwd, status=0):
    code, out, err = run(command, cwd, user.env)
    if code != status:
        user.fail(f"{where}: `{command}` ended with {code}, not {status}:\n{out}{err}")
    return out


def main():
    user = NewUser(sys.argv)
    program, source, work, fail = user.program, user.source, user.work, user.fail
    example_json = os.path.join(source, "examples", "mail.json")
    example_dxl = os.path.join(source, "examples", "dxl-export")

    # The README, in a folder of its own.
    readme = os.path.join(work, "readme")
    os.makedirs(readme)
    for command in readme_quick_start(source):
        command = command.replace("build/bin/pellitrane", program)
        command = command.replace("examples/dxl-export", example_dxl)
        expect(user, "README", command, readme)
    out = os.path.join(readme, "out")
    logs = [n for n in os.listdir(out) if n.startswith("Pellitrane_log_")] if os.path.isdir(out) else []
    if len(logs) != 2:
        fail(f"README: without a desktop folder the run log and problems report belong in out/, "
             f"which holds {sorted(logs)}")

    # The manual page: a list for its shares, as the reader would have one.
    manual = os.path.join(work, "manual")
    os.makedirs(manual)
    with open(os.path.join(manual, "list.txt"), "w", encoding="utf-8") as f:
        f.write("mail.nsf\n")
    shard_line = None
    for command in man_examples(source):
        command = re.sub(r"^pellitrane ", program + " ", command)
        command = command.replace("/usr/share/doc/pellitrane/examples/mail.json", example_json)
        status = 0
        if " report " in command and shard_line:
            # Exit 0 exactly when every database of the list is converted:
            # here when the list's one database fell into share 0.
            status = 0 if shard_line.group(1) == "1" else 1
        out = expect(user, "manual page", command, manual, status)
        shard_line = shard_line or re.search(r"^Shard 0/3: (\d+) of 1 databases$", out, re.M)

    # make run, with its build folder in the scratch folder.
    build = os.path.join(work, "build")
    os.makedirs(build)
    steps, hints = make_run(source)
    if len(hints) < 3:
        fail(f"make run: no \"Next:\" hints found: {hints}")
    names = {"$(BUILD)/bin/pellitrane": program, "$(EXAMPLE_STORE)": "$(BUILD)/examples/mail.nsf",
             "$(RUN_OUT)": "$(BUILD)/example-output", "examples/mail.json": example_json,
             "EXPORT.dxl": os.path.join(example_dxl, "Inbox.dxl")}

    def put_in(command):
        for name, value in names.items():
            command = command.replace(name, value)
        return command.replace("$(BUILD)", build)

    for command in steps:
        expect(user, "make run", put_in(command), work)
    for command in hints:
        command = put_in(command)
        if command.startswith("mutt "):
            # mutt needs a terminal; what it is asked to open must be a
            # mailbox with the example's mails.
            path = command.split()[-1]
            box = mailbox.mbox(path, create=False) if os.path.isfile(path) else None
            if not box or len(box) == 0:
                fail(f"make run: `{command}` names no mailbox with mails")
            continue
        out = expect(user, "make run", command, work)
        if "iconv" in command and "Start Processing Time:" not in out:
            fail(f"make run: `{command}` does not show the run log:\n{out}")

    return user.finish("every documented command works as written")


if __name__ == "__main__":
    sys.exit(main())
