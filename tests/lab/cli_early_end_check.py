"""quaystone-cli stops listening to the search once it has what it needs, against
cli_early_end_lab.ini (a class 2 router, then class 3 routers answering 0.3 to 3.1 s after the
class 3 search began). The proof is in the emulator's log: the last router's answer is
acknowledged only by a client that waited for it. Runs on the lab's PC host; the cli's path is
the only argument."""
import json
import subprocess
import sys
import time
import unittest

from emulator_control import control

CLI = sys.argv.pop(1) if len(sys.argv) > 1 else "quaystone-cli"
LAST = "last"  # the emulator's name of the router answering last
# The last router answers 3.1 s after the class 3 search began, which is a second or more after
# the command started; a client that waited for it cannot have ended before this.
LAST_ANSWER_S = 4.0


def run(*args):
    """The command's result and how long it took."""
    control("clear_log")
    start = time.monotonic()
    r = subprocess.run([CLI, "--json", *args], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True, timeout=120, check=False)
    return r, time.monotonic() - start


def acknowledged(router):
    """Whether the PC sent the router anything but the search's broadcast (its acknowledgement
    of the router's answer)."""
    return any(line.split()[3] == "ucast" for line in control(f"log {router}"))


class EarlyEnd(unittest.TestCase):
    def test_the_whole_search_waits_for_the_last_router(self):
        # The control: without a reason to stop, the search hears every router.
        r, took = run("find")
        self.assertEqual(r.returncode, 0, r.stderr)
        names = [x["name"] for x in json.loads(r.stdout)["routers"]]
        self.assertEqual(names, ["quick-two", "first-three", "second-three", "third-three",
                                 "fourth-three", "last-three"])
        self.assertTrue(acknowledged(LAST))
        self.assertGreater(took, LAST_ANSWER_S)

    def test_a_search_ends_once_what_it_needs_has_answered(self):
        # Each: the arguments, and what the JSON result must hold.
        cases = [
            (("--max", "1", "find"), lambda o: [x["name"] for x in o["routers"]] == ["quick-two"]),
            (("--max", "2", "find"),
             lambda o: [x["name"] for x in o["routers"]] == ["quick-two", "first-three"]),
            (("status", "10.77.1.1"), lambda o: o["ok"]),
            (("status", "10.77.3.1"), lambda o: o["ok"]),
            (("status", "first-three"), lambda o: o["ok"]),
            (("status", "quick-two", "1"), lambda o: o["ok"]),
        ]
        for args, check in cases:
            with self.subTest(args=args):
                r, took = run(*args)
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertTrue(check(json.loads(r.stdout.splitlines()[0])), r.stdout)
                self.assertFalse(acknowledged(LAST), "the client waited for the last router")
                self.assertLess(took, LAST_ANSWER_S)

    def test_a_router_that_does_not_answer_still_takes_the_whole_search(self):
        r, took = run("status", "10.77.9.9")
        self.assertEqual(r.returncode, 3, r.stderr)
        self.assertTrue(acknowledged(LAST))
        self.assertGreater(took, LAST_ANSWER_S)


if __name__ == "__main__":
    unittest.main(verbosity=2)
