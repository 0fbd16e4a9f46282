"""Where quaystone-cli's credentials go, against locked_stranger_lab.ini: a stranger answers the
class 3 search as a locked router would (a challenge of key id 0, to harvest a digest it can
attack offline) beside a real locked router. find and a lookup by name give nobody credentials;
a router named by its address is given them. A search answer naming another address than its
sender's is ignored, in both router families. The password leaves the process's arguments, and a
misspelt option does not echo its value. Runs on the lab's PC host; the cli's path is the only
argument."""
import json
import os
import subprocess
import sys
import time
import unittest

from emulator_control import control

CLI = sys.argv.pop(1) if len(sys.argv) > 1 else "quaystone-cli"
CLASS2 = "10.77.1.1"
OPEN3 = "10.77.3.1"
LOCKED = "10.77.3.2"
STRANGER = "10.77.9.5"
CREDENTIALS = ("--user", "admin", "--password-env", "QS_TEST_PASSWORD")
ENV = {"QS_TEST_PASSWORD": "s3cret"}
ADMIN_HEX = b"admin".hex()


def cli(*args):
    return subprocess.run([CLI, *args], stdin=subprocess.DEVNULL, capture_output=True, text=True,
                          env={**os.environ, **ENV}, timeout=240, check=False)


def carrying_credentials(host=None):
    """Log lines of datagrams (to host, or to anyone) that carried the user name."""
    lines = control(f"log {host}" if host else "log")
    return [l for l in lines if ADMIN_HEX in l.split()[-1]]


def found():
    done = cli("--json", "find")
    if done.returncode != 0:
        raise AssertionError(done.stderr)
    return {r["address"]: r for r in json.loads(done.stdout)["routers"]}


class LockedStranger(unittest.TestCase):
    def setUp(self):
        control("clear_log")

    def test_find_lists_both_locked_and_gives_neither_credentials(self):
        done = cli(*CREDENTIALS, "--json", "find")
        self.assertEqual(done.returncode, 0, done.stderr)
        routers = {r["address"]: r for r in json.loads(done.stdout)["routers"]}
        # The stranger's challenge was taken for a locked router's: it is no empty test.
        self.assertEqual((routers[STRANGER]["locked"], routers[STRANGER]["key_id"]), (True, 0))
        self.assertEqual((routers[LOCKED]["locked"], routers[LOCKED]["name"]), (True, ""))
        self.assertEqual(carrying_credentials(), [])
        done = cli(*CREDENTIALS, "find")
        self.assertIn("address", done.stderr)
        self.assertEqual(carrying_credentials(), [])

    def test_a_lookup_by_name_gives_nobody_credentials(self):
        for name in ("locked-three", "harvester", "no-such-router"):
            with self.subTest(name=name):
                done = cli(*CREDENTIALS, "status", name)
                self.assertEqual(done.returncode, 3, done.stdout + done.stderr)
                self.assertIn("address", done.stderr)
        self.assertEqual(carrying_credentials(), [])
        # A name an open router tells still works, and the credentials stay unused.
        done = cli(*CREDENTIALS, "--json", "status", "open-three")
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(carrying_credentials(), [])

    def test_the_locked_router_named_by_its_address_is_given_them(self):
        done = cli(*CREDENTIALS, "--json", "status", LOCKED)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(json.loads(done.stdout)["condition"]["line_state"], 3)
        self.assertNotEqual(carrying_credentials("locked"), [])
        self.assertEqual(carrying_credentials("harvester"), [])

    def test_the_stranger_records_what_a_user_sends_it_by_its_address(self):
        # The stranger's record works: named by its address, it is sent the credentials.
        done = cli(*CREDENTIALS, "status", STRANGER)
        self.assertNotEqual(done.returncode, 0)
        self.assertNotEqual(carrying_credentials("harvester"), [])


class StatedAddress(unittest.TestCase):
    def test_a_search_answer_naming_another_address_is_ignored(self):
        for router, own, stated in (("two", CLASS2, "10.77.1.77"),
                                    ("open", OPEN3, "10.77.3.77")):
            with self.subTest(router=router):
                self.assertIn(own, found())
                control(f"set {router} address {stated}")
                try:
                    routers = found()
                    self.assertNotIn(own, routers)
                    self.assertNotIn(stated, routers)
                    self.assertIn(LOCKED, routers)
                    done = cli("status", own)
                    self.assertEqual(done.returncode, 3, done.stdout + done.stderr)
                finally:
                    control(f"set {router} address {own}")
                self.assertIn(own, found())


class ArgumentsShowNoPassword(unittest.TestCase):
    def test_monitor_wipes_the_password_from_its_arguments(self):
        for spelling in (("--password", "s3cret"), ("--password=s3cret",)):
            with self.subTest(spelling=spelling):
                monitor = subprocess.Popen(
                    [CLI, "--user", "admin", *spelling, "monitor", LOCKED, "--interval", "0.2"],
                    stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                    text=True)
                control("clear_log")
                try:
                    # Once the router has been sent the credentials the monitor runs; the
                    # arguments were wiped before anything was sent.
                    deadline = time.monotonic() + 60
                    while not carrying_credentials("locked"):
                        self.assertIsNone(monitor.poll(), "the monitor ended")
                        self.assertLess(time.monotonic(), deadline, "nothing reached the router")
                        time.sleep(0.1)
                    with open(f"/proc/{monitor.pid}/cmdline", "rb") as f:
                        cmdline = f.read()
                    self.assertNotIn(b"s3cret", cmdline)
                    self.assertIn(b"admin", cmdline)  # only the password is wiped
                finally:
                    monitor.terminate()
                    monitor.communicate(timeout=30)

    def test_a_misspelt_option_is_named_without_its_value(self):
        control("clear_log")
        for word in ("--pasword=s3cret", "--passwd=s3cret"):
            with self.subTest(word=word):
                done = cli("--user", "admin", word, "status", LOCKED)
                self.assertEqual((done.returncode, done.stdout), (2, ""))
                self.assertIn(f"unknown option '{word.split('=')[0]}'", done.stderr)
                self.assertNotIn("s3cret", done.stderr)
        self.assertEqual(control("log"), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
