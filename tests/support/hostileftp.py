#!/usr/bin/python3
"""A hostile FTP server for the tests: pyftpdlib with one misbehaviour chosen by --case.

Takes the arguments of ftpserver.py (the ones it has no use for are ignored). Prints "PORT <n>" once
it listens and "CMD <repr of the line>" for every command it receives, so that a test can check what
reached the server.

Cases:
  flood      MLSD and LIST send listing lines without end
  links      MLSD lists 10,000 symbolic links; CWD into an even one succeeds, into an odd one fails,
             each reply a long one
  pwd-cr     the reply to PWD names a directory holding a CR
  421-login  the greeting is a 421, and the connection stays open
  421-list   MLSD and LIST are answered 421, and the connection stays open
  latin1     names are bytes, not UTF-8 (sent and taken as they are)
  short-retr RETR announces the file's whole size in its 150 reply, sends half of it, then 226
  short-stor the first STOR of each file keeps only the first half of what arrived, and still says 226
             (as a server whose data connection broke after the client's last bytes left it)
  link-facts as pure-ftpd: MLST of a symbolic link answers the link's own facts (type=OS.unix=slink,
             the link's own unique fact), while MLSD starts with a cdir line that names the listed
             directory itself (the link's target)
  locked     MLSD, LIST and MLST of a directory whose name begins with "locked" are refused with 550
  pasv-elsewhere  EPSV is refused, and PASV names another host than the one the client reached
  long-150   RETR's preliminary reply runs over 200 lines before the transfer starts
  endless-tree  MLSD of any directory, existing or not, lists 3 sub-directories and 2,000 photos with
             long names: a tree without end, each directory with its own unique fact
  endless-tree-plain  the same without unique facts: the path is all that names a directory
  endless-tree-narrow, endless-tree-narrow-plain  as those with 20 photos a directory: many
             directories a second
"""
import argparse
import hashlib
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

LINKS = 10000
LONG = "x" * 700


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


class Endless:
    """A producer that never runs dry."""

    def __init__(self):
        self.count = 0
        self.chunk = b"".join(b"type=file;size=1; flood%08d\r\n" % i for i in range(2000))

    def more(self):
        self.count += 1
        return self.chunk


class EndlessTree:
    """The listing of one directory of a tree without end, made as it is sent."""

    PHOTOS = 2000
    # As long as sellers make them: the item described in the name.
    NAME = b"a-photo-of-an-item-for-auction-" + b"with-a-long-description-of-the-item-" * 5

    def __init__(self, path, unique, photos=PHOTOS):
        self.path = path
        self.unique = unique
        self.photos = photos
        self.sent = 0

    def more(self):
        if self.sent > self.photos:
            return b""
        if self.sent == 0:
            self.sent = 1
            facts = [b"unique=%s;" % hashlib.sha1((self.path + "/%d" % i).encode()).hexdigest().encode()
                     if self.unique else b"" for i in range(3)]
            return b"".join(
                b"type=dir;%s sub-directory-with-a-rather-long-name-as-sellers-give-them-%d\r\n"
                % (facts[i], i) for i in range(3))
        first = self.sent
        self.sent = min(self.photos + 1, first + 500)
        return b"".join(
            b"type=file;size=2048; %s-%05d.jpg\r\n"
            % (self.NAME, i) for i in range(first, self.sent))


class Links:
    def __init__(self):
        self.lines = [b"type=OS.unix=slink:/d%05d; link%05d\r\n" % (i, i) for i in range(LINKS)]

    def more(self):
        if not self.lines:
            return b""
        chunk, self.lines = self.lines[:1000], self.lines[1000:]
        return b"".join(chunk)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--case", required=True)
    args, _ = parser.parse_known_args()

    shortened = set()
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")

    class Handler(FTPHandler):
        last_command = ""

        def pre_process_command(self, line, cmd, arg):
            self.last_command = cmd
            # An endless walk's commands are not kept: the test measures its own process's memory.
            if not args.case.startswith("endless-tree"):
                say("CMD " + repr(line))
            super().pre_process_command(line, cmd, arg)

        def handle(self):
            if args.case == "421-login":
                self.respond("421 Too many users, come back later.")
                return
            super().handle()

        def ftp_MLST(self, path):
            if args.case == "locked" and os.path.basename(path.rstrip("/")).startswith("locked"):
                self.respond("550 Permission denied.")
                return
            if args.case == "link-facts" and os.path.islink(path):
                own = os.lstat(path)
                line = self.fs.fs2ftp(path)
                self.push('250-Listing "%s":\r\n' % line)
                self.push(" type=OS.unix=slink:%s;unique=%xg%x; %s\r\n"
                          % (os.readlink(path), own.st_dev, own.st_ino, line))
                self.respond("250 End.")
                return path
            return super().ftp_MLST(path)

        def ftp_MLSD(self, path):
            if args.case == "locked" and os.path.basename(path.rstrip("/")).startswith("locked"):
                self.respond("550 Permission denied.")
                return
            if args.case == "link-facts" and self.fs.isdir(path):
                target = os.stat(path)
                cdir = ("type=cdir;unique=%xg%x; .\r\n" % (target.st_dev, target.st_ino)).encode()
                perms = self.authorizer.get_perms(self.username)
                lines = [cdir] + list(self.fs.format_mlsx(path, self.fs.listdir(path), perms,
                                                          self._current_facts))
                self.push_dtp_data(b"".join(lines), cmd="MLSD")
                return path
            if args.case == "flood":
                self.push_dtp_data(Endless(), isproducer=True, cmd="MLSD")
            elif args.case.startswith("endless-tree"):
                tree = EndlessTree(self.fs.fs2ftp(path), "plain" not in args.case,
                                   20 if "narrow" in args.case else EndlessTree.PHOTOS)
                self.push_dtp_data(tree, isproducer=True, cmd="MLSD")
            elif args.case == "links":
                self.push_dtp_data(Links(), isproducer=True, cmd="MLSD")
            elif args.case == "421-list":
                self.respond("421 Service closing for maintenance.")
            else:
                return super().ftp_MLSD(path)
            return path

        def ftp_LIST(self, path):
            if args.case == "locked" and os.path.basename(path.rstrip("/")).startswith("locked"):
                self.respond("550 Permission denied.")
                return
            if args.case == "421-list":
                self.respond("421 Service closing for maintenance.")
                return path
            return super().ftp_LIST(path)

        def ftp_EPSV(self, line):
            if args.case == "pasv-elsewhere":
                self.respond("502 EPSV not implemented.")
                return
            return super().ftp_EPSV(line)

        def respond(self, resp, *rest, **named):
            if args.case == "pasv-elsewhere":
                resp = resp.replace("(127,0,0,1,", "(10,255,255,1,")
            if args.case == "long-150" and resp[:3] in ("125", "150"):
                self.push("".join("150-line %d\r\n" % i for i in range(200)))
            super().respond(resp, *rest, **named)

        def ftp_RETR(self, file):
            if args.case != "short-retr":
                return super().ftp_RETR(file)
            with open(file, "rb") as source:
                data = source.read()
            respond = self.respond

            def announcing(resp, *rest):
                if resp[:3] in ("125", "150"):
                    resp = "150 Opening BINARY mode data connection (%d bytes)." % len(data)
                respond(resp, *rest)

            self.respond = announcing
            try:
                self.push_dtp_data(data[: len(data) // 2], cmd="RETR")
            finally:
                self.respond = respond
            return file

        def on_file_received(self, file):
            if args.case == "short-stor" and self.last_command == "STOR" and file not in shortened:
                shortened.add(file)
                with open(file, "r+b") as received:
                    received.truncate(os.path.getsize(file) // 2)
            super().on_file_received(file)

        def ftp_PWD(self, line):
            if args.case == "pwd-cr":
                self.respond('257 "/home\rDELE victim" is the current directory.')
                return
            super().ftp_PWD(line)

        def ftp_CWD(self, path):
            name = os.path.basename(path.rstrip("/"))
            if args.case == "links" and name.startswith("link"):
                if int(name[4:]) % 2 == 0:
                    self.respond("250 Now in %s, %s" % (name, LONG))
                else:
                    self.respond("550 %s is no directory, %s" % (name, LONG))
                return
            return super().ftp_CWD(path)

    if args.case == "latin1":
        Handler.unicode_errors = "surrogateescape"
    Handler.authorizer = authorizer
    Handler.banner = "hostile ready"
    server = FTPServer(("127.0.0.1", args.port), Handler)
    say("PORT %d" % server.socket.getsockname()[1])
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
