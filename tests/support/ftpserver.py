#!/usr/bin/python3
"""FTP server for the tests: one user and one root directory on loopback, built on pyftpdlib.

Prints "PORT <n>" once it listens, "IDLE-TIMEOUT" when it drops an idle session and "CLOSED" when a
session ends, each on a line of its own, so that the tests can wait on them.
"""
import argparse
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--throttle", type=int, default=0, help="bytes per second, each way")
    parser.add_argument("--idle-timeout", type=int, default=0, help="seconds")
    parser.add_argument("--stall-after", type=int, default=0,
                        help="a download sends this many bytes, then nothing, keeping the connection open")
    parser.add_argument("--login-dir", default="/", help="where a session starts, below the root")
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

    class Handler(FTPHandler):
        def handle_timeout(self):
            say("IDLE-TIMEOUT")
            super().handle_timeout()

        def on_disconnect(self):
            say("CLOSED")

        def on_login(self, username):
            self.fs.cwd = args.login_dir

    Handler.authorizer = authorizer
    Handler.auth_failed_timeout = 0.1
    Handler.banner = "pyftpdlib ready"
    if args.idle_timeout:
        Handler.timeout = args.idle_timeout
    if args.throttle:
        class Throttled(ThrottledDTPHandler):
            read_limit = args.throttle
            write_limit = args.throttle

        Handler.dtp_handler = Throttled

    if args.stall_after:
        class Stalling(DTPHandler):
            def use_sendfile(self):
                return False

            def initiate_send(self):
                if self.tot_bytes_sent >= args.stall_after:
                    self.modify_ioloop_events(self.ioloop.READ)  # stop asking to write: a stalled link
                    return
                DTPHandler.initiate_send(self)

        Handler.dtp_handler = Stalling

    server = FTPServer(("127.0.0.1", args.port), Handler)
    say("PORT %d" % server.socket.getsockname()[1])
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
