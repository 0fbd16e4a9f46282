"""lab.sh run as a person uses it: standard input from a pipe reaches the command, and on a
terminal `-- bash` is an interactive shell inside the lab that says so, keeps the lab through
Ctrl-C at its prompt, and ends the lab when it exits.

  lab_terminal_check.py LAB_SH EMULATOR"""
import os
import pty
import re
import select
import signal
import subprocess
import sys
import time
import unittest

LAB, EMULATOR = sys.argv.pop(1), sys.argv.pop(1)
SKIPPED = 77


def lab_command(*command):
    return [LAB, "run", "--emulator", EMULATOR, "--", *command]


def namespaces():
    return subprocess.run(["ip", "netns", "list"], capture_output=True, text=True,
                          check=False).stdout


class PipedInput(unittest.TestCase):
    def test_the_command_reads_the_pipe_inside_the_lab(self):
        done = subprocess.run(lab_command("bash", "-c", "ip netns identify; cat"),
                              input="typed into the lab\n", capture_output=True, text=True,
                              timeout=120, check=False)
        if done.returncode == SKIPPED:
            self.skipTest(done.stderr)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        self.assertRegex(lines[0], r"^qslab\w+pc$")
        self.assertEqual(lines[1:], ["typed into the lab"])
        self.assertNotIn(lines[0], namespaces())

    def test_a_shell_reads_its_commands_from_the_pipe(self):
        done = subprocess.run(lab_command("bash"), input="ip netns identify\necho $QS_LAB\n",
                              capture_output=True, text=True, timeout=120, check=False)
        if done.returncode == SKIPPED:
            self.skipTest(done.stderr)
        self.assertEqual(done.returncode, 0, done.stderr)
        lines = done.stdout.splitlines()
        self.assertRegex(lines[0], r"^qslab\w+pc$")
        self.assertEqual(lines[1], "1")


class Terminal(unittest.TestCase):
    def setUp(self):
        self.pid, self.fd = pty.fork()
        if self.pid == 0:
            os.execv(LAB, lab_command("bash", "--norc", "--noprofile", "-i"))
        self.seen = ""

    def tearDown(self):
        # SIGTERM lets the lab take down its namespaces; only a lab that ignores it is killed.
        try:
            os.kill(self.pid, signal.SIGTERM)
            deadline = time.monotonic() + 30
            while os.waitpid(self.pid, os.WNOHANG) == (0, 0):
                if time.monotonic() > deadline:
                    os.kill(self.pid, signal.SIGKILL)
                    os.waitpid(self.pid, 0)
                    break
                time.sleep(0.1)
        except (ProcessLookupError, ChildProcessError):
            pass
        os.close(self.fd)

    def settle(self, quiet=0.5, limit=10):
        """Reads the terminal until it has shown nothing for `quiet` seconds."""
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.fd], [], [], quiet)
            if not ready:
                return
            try:
                chunk = os.read(self.fd, 4096).decode(errors="replace")
            except OSError:
                return
            if not chunk:
                return
            self.seen += chunk

    def expect(self, pattern, limit=60, fail=True):
        """Reads the terminal until pattern shows; what it matched (None if it did not show and
        fail is false)."""
        deadline = time.monotonic() + limit
        while (found := re.search(pattern, self.seen)) is None:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.fd], [], [], max(left, 0))
            if not ready:
                if not fail:
                    return None
                self.fail(f"no {pattern!r} on the terminal; it shows:\n{self.seen}")
            try:
                chunk = os.read(self.fd, 4096).decode(errors="replace")
            except OSError:
                chunk = ""
            if not chunk:
                self.fail(f"the terminal closed before {pattern!r}:\n{self.seen}")
            self.seen += chunk
        self.seen = self.seen[found.end():]
        return found

    def test_an_interactive_shell_inside_the_lab(self):
        banner = self.expect(r"lab\.sh: (inside the lab: .*?\(network namespace (\w+)\)|skipped)")
        if banner.group(1) == "skipped":
            self.skipTest("no lab here")
        namespace = banner.group(2)
        os.write(self.fd, b"ip netns identify\n")
        self.expect(namespace + r"\r?\n")
        # Ctrl-C at the prompt belongs to the shell, not to the lab around it.
        os.write(self.fd, b"\x03")
        self.expect(r"\^C")
        # Readline throws away what is typed while it redraws the prompt after Ctrl-C, so type
        # only once the terminal has gone quiet, and once more if a keystroke was still lost.
        for attempt in range(3):
            self.settle()
            os.write(self.fd, b"echo still-$((40+2))\n")
            if self.expect(r"still-42", limit=10, fail=attempt == 2):
                break
        self.assertIn(namespace, namespaces())
        os.write(self.fd, b"exit 7\n")
        self.expect(r"leaving the lab")
        _, status = os.waitpid(self.pid, 0)
        self.assertEqual(os.waitstatus_to_exitcode(status), 7)
        self.assertNotIn(namespace, namespaces())


if __name__ == "__main__":
    unittest.main(verbosity=2)
