"""The lab's emulator, asked through its control socket (QS_LAB_CONTROL), for checks that run on
the lab's PC host."""
import os
import socket


def control(command):
    """One command to the emulator's control socket; the lines of its answer after 'ok'."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.connect(os.environ["QS_LAB_CONTROL"])
        s.sendall(command.encode() + b"\n")
        s.shutdown(socket.SHUT_WR)
        data = b""
        while chunk := s.recv(65536):
            data += chunk
    lines = data.decode().splitlines()
    if not lines or not lines[0].startswith("ok"):
        raise AssertionError(f"{command}: {lines}")
    return lines[1:]
