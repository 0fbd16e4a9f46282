#!/usr/bin/python3
"""tarvod as systemd runs it, on the lab's PC host against the emulated routers, on the real
clock: the notifications it sends to a NOTIFY_SOCKET of this script's, its log records on
standard error, a reload (SIGHUP) that moves StartTime to the coming minute, the dial in that
minute with STATUS= showing the global address, the connection log, the watchdog fed while the
line moves (WATCHDOG_USEC of 2 s: WATCHDOG=1 every second), and SIGTERM ending it with status 0
within 5 s after asking the registered program to close.

    tarvod-lab-check.py TARVOD PROBE
"""
import datetime
import os
import select
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

ROUTER = "10.77.1.2"
GLOBAL = "198.51.100.22"


def fail(message):
    print("tarvod-lab-check: FAIL: " + message, file=sys.stderr)
    sys.exit(1)


def hhmm(moment):
    return moment.strftime("%H%M")


def main():
    tarvod, probe = sys.argv[1], sys.argv[2]
    work = tempfile.TemporaryDirectory(prefix="tarvod-lab.")
    folder = work.name
    settings = os.path.join(folder, "InitData.ini")
    record = os.path.join(folder, "slot1")
    programs = ("[ConnectionStart]\r\nStart=1\r\nEnd=1\r\nCStartDirData1=1\r\n"
                f"StartDirData1={probe}\r\nStartOptData1=quiet {record}\r\n"
                "[Other]\r\nLOG=1\r\n")

    def write_settings(start_time):
        with open(settings, "wb") as f:
            f.write((f"[Standard]\r\nIP={ROUTER}\r\nAutoStart=1\r\nStartTime={start_time}\r\n"
                     "EndTime=9999\r\n" + programs).encode("ascii"))

    # Far from now at first: only the reload can bring the dial.
    write_settings(hhmm(datetime.datetime.now() + datetime.timedelta(hours=3)))

    notify_path = os.path.join(folder, "notify")
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
    sock.bind(notify_path)
    env = dict(os.environ, NOTIFY_SOCKET=notify_path, WATCHDOG_USEC="2000000",
               DBUS_SYSTEM_BUS_ADDRESS="unix:path=" + os.path.join(folder, "no-bus"))
    env.pop("JOURNAL_STREAM", None)
    service = subprocess.Popen([tarvod, "--config", settings], env=env,
                               stderr=subprocess.PIPE, stdout=subprocess.DEVNULL)
    records = []
    reader = threading.Thread(target=lambda: records.extend(service.stderr), daemon=True)
    reader.start()
    received = []  # (local time, message)

    def receive_until(predicate, seconds, running=True):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if any(predicate(m) for _, m in received):
                return True
            ready, _, _ = select.select([sock], [], [], 0.2)
            if ready:
                for line in sock.recv(4096).decode("utf-8").split("\n"):
                    if line:
                        received.append((datetime.datetime.now(), line))
            if running and service.poll() is not None:
                fail(f"tarvod ended early with {service.returncode}: {records}")
        return any(predicate(m) for _, m in received)

    try:
        if not receive_until(lambda m: m == "READY=1", 20):
            fail(f"no READY=1: {received}")
        ready_at = [i for i, (_, m) in enumerate(received) if m == "READY=1"][0]
        idle = [i for i, (_, m) in enumerate(received) if m == "STATUS=待機中"]
        if not idle or idle[0] > ready_at:
            fail(f"READY=1 came before the first poll found the line idle: {received}")

        # The coming minute, with at least 8 s to send the reload in.
        now = datetime.datetime.now()
        target = now + datetime.timedelta(minutes=1 if now.second < 52 else 2)
        write_settings(hhmm(target))
        service.send_signal(signal.SIGHUP)
        if not receive_until(lambda m: m == "RELOADING=1", 5):
            fail(f"no RELOADING=1 after SIGHUP: {received}")
        wait = (target.replace(second=0, microsecond=0) - datetime.datetime.now()).total_seconds()
        if not receive_until(lambda m: m == "STATUS=接続中 " + GLOBAL, wait + 30):
            fail(f"no STATUS= with the global address: {received}")
        connected_at = [t for t, m in received if m == "STATUS=接続中 " + GLOBAL][0]
        if hhmm(connected_at) != hhmm(target):
            fail(f"dialled at {connected_at}, not in the minute {hhmm(target)}")
        if any(m.startswith("STATUS=接続") and t < target.replace(second=0, microsecond=0)
               for t, m in received):
            fail(f"dialled before its minute: {received}")

        with open(os.path.join(folder, "Tarvo.log"), "rb") as f:
            log = f.read().split(b"\r\n")
        if not (log[0].startswith("[接続]".encode("cp932")) and log[0].endswith(GLOBAL.encode())):
            fail(f"log file: {log}")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and not (
                os.path.exists(record) and b"ready" in open(record, "rb").read()):
            time.sleep(0.1)

        # Fed from READY=1 on, through the dial and after it.
        receive_until(lambda m: False, 2.5)
        fed = [i for i, (_, m) in enumerate(received) if m == "WATCHDOG=1"]
        connected = [i for i, (_, m) in enumerate(received) if m == "STATUS=接続中 " + GLOBAL][0]
        if len(fed) < 5 or fed[0] < ready_at or fed[-1] < connected:
            fail(f"the watchdog was not fed while the line moved: {received}")

        stopped = time.monotonic()
        service.send_signal(signal.SIGTERM)
        try:
            status = service.wait(timeout=5)
        except subprocess.TimeoutExpired:
            fail("tarvod did not end within 5 s of SIGTERM")
        print(f"tarvod-lab-check: ended {time.monotonic() - stopped:.2f} s after SIGTERM")
        if status != 0:
            fail(f"exit status {status}")
        receive_until(lambda m: m == "STOPPING=1", 1, running=False)
        if not any(m == "STOPPING=1" for _, m in received):
            fail(f"no STOPPING=1: {received}")
        deadline = time.monotonic() + 5
        while time.monotonic() < deadline and b"SIGTERM" not in open(record, "rb").read():
            time.sleep(0.1)
        if b"SIGTERM" not in open(record, "rb").read():
            fail("the registered program was not asked to close")
        reader.join(2)
        text = b"".join(records).decode("utf-8")
        for wanted in ("<5>接続完了 ", "<5>設定ファイル ", "<6>回線: 接続中 " + GLOBAL):
            if wanted not in text:
                fail(f"no log record {wanted!r} in: {text}")
        print("tarvod-lab-check: ok")
    finally:
        if service.poll() is None:
            service.kill()
            service.wait()


if __name__ == "__main__":
    main()
