"""quaystone-cli as scripts and people rely on it, against class3_lab.ini (a class 2 router and
class 3 routers, one of them locked): argument faults end before anything is sent, credentials
go only to a router named by its address that asks, a locked router is shown as such and never
found by its name, asking for the line's present state succeeds, and output that cannot be
written is a failure. Runs on the lab's PC host; the cli's path is the only argument."""
import json
import os
import subprocess
import sys
import unittest

from emulator_control import control

CLI = sys.argv.pop(1) if len(sys.argv) > 1 else "quaystone-cli"
CLASS2 = "10.77.1.1"
LOCKED = "10.77.3.2"
CREDENTIALS = ("--user", "admin", "--password-env", "QS_TEST_PASSWORD")
ENV = {"QS_TEST_PASSWORD": "s3cret"}
TRY_HELP = "Try 'quaystone-cli --help'."


def sent_credentials():
    """The emulator's log lines of datagrams that carried the user name "admin"."""
    return [l for l in control("log") if "61646d696e" in l.split()[-1]]


def cli(*args, stdin=None, stdout=subprocess.PIPE):
    return subprocess.run([CLI, *args], input=stdin, stdout=stdout, stderr=subprocess.PIPE,
                          text=True, env={**os.environ, **ENV}, timeout=240, check=False)


class ArgumentFaults(unittest.TestCase):
    # Each: the arguments, and the word the fault's line must name.
    CASES = [
        (("site", CLASS2, "0", "7"), "'7'"),
        (("site", CLASS2, "0", "-1"), "'-1'"),
        (("site", CLASS2, "0", "abc"), "'abc'"),
        (("site", CLASS2, "0"), "SITE"),
        (("status", CLASS2, "2"), "'2'"),
        (("status", CLASS2, "1x"), "'1x'"),
        (("status", CLASS2, "0", "extra"), "'extra'"),
        (("connect",), "ROUTER"),
        (("find", "now"), "'now'"),
        (("--max", "0", "find"), "'0'"),
        (("--max", "65", "find"), "'65'"),
        (("monitor", CLASS2, "--count", "abc"), "'abc'"),
        (("monitor", CLASS2, "--count", "0"), "'0'"),
        (("monitor", CLASS2, "--interval", "0"), "'0'"),
        (("--user", "admin", "--password", "x" * 24, "status", LOCKED), "20 bytes"),
        (("--user", "admin", "--password-env", "QS_NOT_SET", "status", LOCKED), "QS_NOT_SET"),
        (("--user", "admin", "--password-stdin", "status", LOCKED), "standard input"),
        (("--frobnicate", "find"), "'--frobnicate'"),
        (("status", "10.77.1.256"), "'10.77.1.256'"),
        (("dial", CLASS2), "'dial'"),
        ((), "no command"),
    ]

    def test_each_fault_is_one_line_exit_2_and_nothing_is_sent(self):
        control("clear_log")
        for args, named in self.CASES:
            with self.subTest(args=args):
                done = cli(*args, stdin="")
                self.assertEqual(done.returncode, 2, done.stderr)
                self.assertEqual(done.stdout, "")
                lines = done.stderr.splitlines()
                self.assertEqual(len(lines), 2, lines)
                self.assertTrue(lines[0].startswith("quaystone-cli: "), lines)
                self.assertIn(named, lines[0])
                self.assertEqual(lines[1], TRY_HELP)
        self.assertEqual(control("log"), [], "a faulty command line sent something")

    def test_help_and_version_go_to_standard_output(self):
        for args, first in ((("--help",), "Usage: quaystone-cli"),
                            (("-h",), "Usage: quaystone-cli"),
                            (("--version",), "quaystone-cli "), (("version",), "quaystone-cli ")):
            with self.subTest(args=args):
                done = cli(*args)
                self.assertEqual((done.returncode, done.stderr), (0, ""))
                self.assertTrue(done.stdout.startswith(first), done.stdout)


class Credentials(unittest.TestCase):
    def test_a_class_2_router_is_not_given_them_and_the_command_works(self):
        done = cli(*CREDENTIALS, "--json", "status", CLASS2)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(json.loads(done.stdout)["condition"]["line_state"], 3)

    def test_a_locked_router_is_shown_locked_until_given_them(self):
        done = cli("--json", "find")
        self.assertEqual(done.returncode, 0)
        by_address = {r["address"]: r for r in json.loads(done.stdout)["routers"]}
        self.assertTrue(by_address[LOCKED]["locked"])
        self.assertFalse(by_address[CLASS2]["locked"])
        done = cli("find")
        line = next(l for l in done.stdout.splitlines() if l.startswith(LOCKED))
        self.assertIn("locked", line)
        self.assertNotIn("mask 0.0.0.0", line)
        self.assertIn("--user", done.stderr)

        # find never gives credentials, also when they are on the command line.
        control("clear_log")
        done = cli(*CREDENTIALS, "--json", "find")
        self.assertEqual(done.returncode, 0, done.stderr)
        by_address = {r["address"]: r for r in json.loads(done.stdout)["routers"]}
        self.assertEqual((by_address[LOCKED]["locked"], by_address[LOCKED]["name"]),
                         (True, ""))
        self.assertEqual(sent_credentials(), [])

    def test_a_name_never_finds_a_locked_router_and_its_address_does(self):
        control("clear_log")
        for credentials in ((), CREDENTIALS):
            with self.subTest(credentials=credentials):
                done = cli(*credentials, "status", "locked-three")
                self.assertEqual(done.returncode, 3, done.stderr)
                self.assertIn("credentials", done.stderr)
                self.assertIn("address", done.stderr)
        self.assertEqual(sent_credentials(), [])
        done = cli(*CREDENTIALS, "--json", "status", LOCKED)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(json.loads(done.stdout)["condition"]["selected_site"], 1)
        self.assertNotEqual(sent_credentials(), [])

    def test_a_refusal_for_want_of_them_says_how_to_give_them(self):
        done = cli("status", LOCKED)
        self.assertEqual(done.returncode, 1)
        self.assertIn("--user", done.stderr)
        done = cli("--json", "status", LOCKED)
        out = json.loads(done.stdout)
        self.assertEqual((out["step"], out["code"]), ("status", -111))
        self.assertIn("--user", out["hint"])


class LineState(unittest.TestCase):
    def test_asking_for_the_present_state_succeeds(self):
        for args, out, progress in ((("connect", CLASS2), "connected", "dialling..."),
                                    (("connect", CLASS2), "already connected", "dialling..."),
                                    (("disconnect", CLASS2), "line down", "hanging up..."),
                                    (("disconnect", CLASS2), "already disconnected",
                                     "hanging up...")):
            with self.subTest(args=args, out=out):
                done = cli(*args)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout, out + "\n")
                self.assertEqual(done.stderr, progress + "\n")
        cli("connect", CLASS2)
        try:
            done = cli("--json", "connect", CLASS2)
            self.assertEqual(done.returncode, 0)
            self.assertEqual(json.loads(done.stdout),
                             {"ok": True, "step": "connect", "line_state": 5, "already": True})
        finally:
            cli("disconnect", CLASS2)


class Output(unittest.TestCase):
    def test_a_full_disk_is_a_failure(self):
        for args in (("find",), ("--json", "status", CLASS2), ("version",), ("--help",)):
            with self.subTest(args=args), open("/dev/full", "w") as full:
                done = cli(*args, stdout=full)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertIn("quaystone-cli: write error", done.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
