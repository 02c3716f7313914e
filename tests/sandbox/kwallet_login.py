#!/usr/bin/env python3
"""Starts kwalletd5 as a login starts it, so that its wallet opens without anybody typing.

    kwallet_login.py RUN_DIR [KWALLETD5 ARGS...]

Reads the wallet's key (56 bytes, as hex, one line) from standard input and becomes kwalletd5
(the same process), handing it the key through a pipe, as the login's own module does: kwalletd5
then opens the wallet with it, making the wallet when there is none. That module also hands it
the session's environment through a socket; here the socket is given a connection with nothing
on it, as the daemon's environment is already the sandbox's. The key is in no file and on no
command line. RUN_DIR is a private folder, for the socket's name for a moment.
"""

import os
import socket
import sys

KEY_BYTES = 56  # the size of the key the daemon reads from the pipe


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: kwallet_login.py RUN_DIR [KWALLETD5 ARGS...]")
    try:
        key = bytes.fromhex(sys.stdin.readline().strip())
    except ValueError:
        sys.exit("kwallet_login.py: the key on standard input is not hex")
    if len(key) != KEY_BYTES:
        sys.exit(f"kwallet_login.py: the key is {len(key)} bytes, not {KEY_BYTES}")

    # The whole key fits the pipe's buffer: it waits there until the daemon reads it.
    key_in, key_out = os.pipe()
    os.write(key_out, key)
    os.close(key_out)

    # The daemon accepts one connection on this socket and reads until its end. The connection
    # is made and closed now, and waits in the socket's queue.
    path = os.path.join(sys.argv[1], f"kw-{os.getpid()}")  # short: a socket name has 107 bytes
    listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    listener.bind(path)
    listener.listen(1)
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as client:
        client.connect(path)
    os.unlink(path)

    os.set_inheritable(key_in, True)
    os.set_inheritable(listener.fileno(), True)
    os.environ["PAM_KWALLET5_LOGIN"] = "1"
    args = ["kwalletd5", "--pam-login", str(key_in), str(listener.fileno())] + sys.argv[2:]
    os.execvp(args[0], args)


if __name__ == "__main__":
    main()
