"""A program's manual page and its --help name the same commands, options and exit statuses:
neither may list one the other leaves out. --no-commands: the program has none (tarvod).

  check-man-page.py PROGRAM MAN_PAGE [--no-commands]"""
import os
import re
import subprocess
import sys

OPTION = re.compile(r"(?<![\w-])(--?[A-Za-z][\w-]*)")


def help_items(text):
    """Commands, options and exit statuses listed in --help."""
    commands, options, statuses = set(), set(), set()
    block = None
    for line in text.splitlines():
        if line and not line.startswith(" "):
            block = line.rstrip(":")
            continue
        item = re.match(r"^  (\S.*?)(?:\s{2,}|$)", line)
        if not item:
            continue
        if block == "Commands":
            commands.add(item.group(1).split()[0])
        elif block == "Options":
            options.update(OPTION.findall(item.group(1)))
        elif block == "Exit status":
            statuses.add(item.group(1).split()[0])
    return commands, options, statuses


def man_items(page):
    """The tags of the COMMANDS, OPTIONS and EXIT STATUS sections of the rendered page."""
    text = subprocess.run(["groff", "-man", "-Tascii", "-P-cbou", page], capture_output=True,
                          text=True, check=True, env={**os.environ, "LC_ALL": "C"}).stdout
    sections = {}
    section = None
    for line in text.splitlines():
        if re.match(r"^[A-Z][A-Z ]+$", line):
            section = line.strip()
            continue
        tag = re.match(r"^ {7}(\S.*?)(?:\s{2,}|$)", line)
        if section and tag:
            sections.setdefault(section, []).append(tag.group(1))
    commands = {t.split()[0] for t in sections.get("COMMANDS", [])}
    options = {o for t in sections.get("OPTIONS", []) for o in OPTION.findall(t)}
    statuses = {t.split()[0] for t in sections.get("EXIT STATUS", []) if t.split()[0].isdigit()}
    return commands, options, statuses


def main():
    program, page = sys.argv[1:3]
    without_commands = "--no-commands" in sys.argv[3:]
    done = subprocess.run([program, "--help"], capture_output=True, text=True, check=False)
    if done.returncode != 0 or done.stderr:
        sys.exit(f"{program} --help: status {done.returncode}, stderr {done.stderr!r}")
    failed = False
    for what, from_help, from_man in zip(("commands", "options", "exit statuses"),
                                         help_items(done.stdout), man_items(page)):
        if what == "commands" and without_commands:
            if from_help or from_man:
                failed = True
                print(f"commands listed by a program that has none: {sorted(from_help | from_man)}")
            continue
        if not from_help:
            sys.exit(f"--help lists no {what}: the check no longer reads it")
        if from_help != from_man:
            failed = True
            print(f"{what}: only in --help {sorted(from_help - from_man)}, "
                  f"only in the manual page {sorted(from_man - from_help)}")
        else:
            print(f"{what}: {' '.join(sorted(from_help))}")
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
