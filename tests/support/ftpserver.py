#!/usr/bin/python3
"""FTP server for the tests: one user and one root directory on loopback, built on pyftpdlib.

Prints "PORT <n>" once it listens, "IDLE-TIMEOUT" when it drops an idle session and "CLOSED" when a
session ends, each on a line of its own, so that the tests can wait on them.

With --delay every reply and every data connection waits that many milliseconds, so that loopback
stands for a line with that round-trip time. The waits are timers of the server's own loop: sessions
side by side wait at the same time, as on a real line. With --log-lines it prints "LINE <session> <line>"
for every command line received, <session> numbering the sessions from 1 ("LINE 1 PASS ****": never
a password). With --log-commands it prints
"CMD <command>" for each command received (the command word only). With --certfile and --keyfile it offers TLS (AUTH TLS), the files read for each session; --tls-required refuses a login without it.

A broken line: with --cut-after the first data transfer (either way) that has moved that many bytes
is cut there, its data and control connections dropped at once, and "CUT" printed; later transfers
pass. "UPLOAD-ENDED" is printed when an upload's data connection has closed, whole or not.
With --cut-every N every Nth transfer of a file's data (RETR, STOR, APPE; counted over all sessions)
breaks off midway, a download after half the file's bytes and an upload after 32 KB: the data
connection closes, the control connection stays and answers "426", and "CUT-426" is printed.
--refuse-rest answers REST as a server without restarts does; --max-sessions refuses sessions
beyond that many at once ("421"). With --log-lines a download that ends prints "SENT <bytes>".
"""
import argparse
import asynchat
import collections
import itertools
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import DTPHandler, FTPHandler, ThrottledDTPHandler

try:
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler
except ImportError:  # python3-openssl missing: only plain FTP
    TLS_FTPHandler = None
from pyftpdlib.servers import FTPServer
from pyftpdlib import ioloop


def never_block_on_due_timers():
    """The server's loop hands the time to the next timer to epoll as `timeout or -1`: when a timer is
    already due (0 s), epoll waits for the next network event instead, however long. A reply held back
    by --delay then waited for the client's 60 s time-out. A due timer is given the shortest wait."""
    poll = ioloop._Scheduler.poll

    def poll_without_zero(self):
        left = poll(self)
        return 0.0001 if left == 0 else left

    ioloop._Scheduler.poll = poll_without_zero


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
    parser.add_argument("--delay", type=int, default=0,
                        help="milliseconds before every reply and every data connection")
    parser.add_argument("--log-lines", action="store_true")
    parser.add_argument("--certfile", default="")
    parser.add_argument("--keyfile", default="")
    parser.add_argument("--tls-required", action="store_true")
    parser.add_argument("--log-commands", action="store_true")
    parser.add_argument("--cut-after", type=int, default=0)
    parser.add_argument("--cut-every", type=int, default=0)
    parser.add_argument("--refuse-rest", action="store_true")
    parser.add_argument("--max-sessions", type=int, default=0)
    args = parser.parse_args()
    cut = {"pending": args.cut_after > 0}
    never_block_on_due_timers()
    delay = args.delay / 1000.0

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

    base = FTPHandler
    if args.certfile:
        if TLS_FTPHandler is None:
            sys.exit("python3-openssl is not installed")
        base = TLS_FTPHandler
        base.certfile = args.certfile
        base.keyfile = args.keyfile
        base.tls_control_required = args.tls_required
        base.tls_data_required = args.tls_required

    sessions = itertools.count(1)

    class Handler(base):
        def __init__(self, conn, server, ioloop=None):
            # The certificate is read anew for each session, as a host that replaced it serves it
            # from then on while sessions already open keep theirs.
            if args.certfile:
                type(self).ssl_context = None
            super().__init__(conn, server, ioloop)

        def on_connect(self):
            self.session_number = next(sessions)

        def pre_process_command(self, line, cmd, arg):
            if args.log_commands:
                say("CMD " + cmd)
            super().pre_process_command(line, cmd, arg)

        def handle_timeout(self):
            say("IDLE-TIMEOUT")
            super().handle_timeout()

        def on_disconnect(self):
            say("CLOSED")

        def on_login(self, username):
            self.fs.cwd = args.login_dir

        def on_file_received(self, file):
            say("UPLOAD-ENDED")

        def on_incomplete_file_received(self, file):
            say("UPLOAD-ENDED")

        def ftp_REST(self, line):
            if args.refuse_rest:
                self.respond("502 Command not implemented.")
                return
            super().ftp_REST(line)

        def found_terminator(self):
            if args.log_lines:
                line = b"".join(self._in_buffer).decode("utf8", "replace")
                say("LINE %d %s" % (getattr(self, "session_number", 0),
                                    "PASS ****" if line[:5].upper() == "PASS " else line))
            super().found_terminator()

        # Replies, and the close after the last one, leave in the order made, each `delay` later.
        def push(self, data):
            if not delay:
                return super().push(data)
            self._delayed().append(data.encode("utf8"))
            self.ioloop.call_later(delay, self._send_delayed)

        def close_when_done(self):
            if not delay:
                return super().close_when_done()
            self._delayed().append(None)
            self.ioloop.call_later(delay, self._send_delayed)

        def _delayed(self):
            if not hasattr(self, "_delayed_queue"):
                self._delayed_queue = collections.deque()
            return self._delayed_queue

        def _send_delayed(self):
            data = self._delayed().popleft()
            if not self.connected or self._closed:
                return
            if data is None:
                asynchat.async_chat.close_when_done(self)
            else:
                asynchat.async_chat.push(self, data)

    Handler.authorizer = authorizer
    Handler.auth_failed_timeout = 0.1
    Handler.banner = "pyftpdlib ready"
    if args.idle_timeout:
        Handler.timeout = args.idle_timeout
    if args.certfile:
        class EarlyTlsData(TLS_DTPHandler):
            # A client may begin TLS on the data connection before it sends the transfer command
            # (libcurl does); pyftpdlib would take that early read for a dropped connection.
            def readable(self):
                if not self._initialized and not self._ssl_established:
                    return True
                return super().readable()

        Handler.dtp_handler = EarlyTlsData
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

    if args.cut_after or args.log_lines:
        class Cutting(Handler.dtp_handler):
            def use_sendfile(self):
                return False if cut["pending"] else super().use_sendfile()

            def send(self, data):
                left = args.cut_after - self.tot_bytes_sent
                if not cut["pending"] or left > len(data):
                    return super().send(data)
                sent = super().send(data[:left]) if left > 0 else 0
                if self.tot_bytes_sent >= args.cut_after:
                    self._cut()
                return sent

            def handle_read(self):
                super().handle_read()
                if cut["pending"] and self.tot_bytes_received >= args.cut_after:
                    self._cut()

            handle_read_event = handle_read

            def _cut(self):
                cut["pending"] = False
                say("CUT")
                self.cmd_channel.close()  # the line drops: the data connection goes with it

            def close(self):
                if args.log_lines and not self._closed and not self.receive and self.tot_bytes_sent:
                    say("SENT %d" % self.tot_bytes_sent)
                super().close()

        Handler.dtp_handler = Cutting

    if args.cut_every:
        transfers = itertools.count(1)

        class Breaking(Handler.dtp_handler):
            def use_sendfile(self):
                return False

            def _breaks_at(self):
                if self.file_obj is None:  # a listing
                    return None
                if not hasattr(self, "_break_at"):
                    self._break_at = None
                    if next(transfers) % args.cut_every == 0:
                        self._break_at = (32 * 1024 if self.receive
                                          else os.fstat(self.file_obj.fileno()).st_size // 2)
                return self._break_at

            def send(self, data):
                at = self._breaks_at()
                if at is None:
                    return super().send(data)
                left = at - self.tot_bytes_sent
                sent = super().send(data[:left]) if left > 0 else 0
                if self.tot_bytes_sent >= at:
                    self._break()
                return sent

            def handle_read(self):
                super().handle_read()
                at = self._breaks_at()
                if at is not None and not self._closed and self.tot_bytes_received >= at:
                    self._break()

            handle_read_event = handle_read

            def _break(self):
                say("CUT-426")
                self._resp = ("426 Connection closed; transfer aborted.", lambda *a: None)
                self.close()

        Handler.dtp_handler = Breaking

    if delay:
        class DelayedPassive(Handler.passive_dtp):
            def handle_accepted(self, sock, addr):
                self.ioloop.call_later(delay, super().handle_accepted, sock, addr)

        Handler.passive_dtp = DelayedPassive

    server = FTPServer(("127.0.0.1", args.port), Handler)
    if args.max_sessions:
        server.max_cons_per_ip = args.max_sessions
    say("PORT %d" % server.socket.getsockname()[1])
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
