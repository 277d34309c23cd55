#!/usr/bin/python3
"""An FTP proxy for the tests that sits between the client and a real server and breaks things by rule.

Relays every control connection line by line to the server on 127.0.0.1:--server-port, and rewrites
the server's passive replies (227, 229) so that data connections pass through the proxy too. Active
mode (PORT, EPRT) is refused. Prints "PORT <n>" once it listens, "CMD <line>" for every command a
client sends (a password as "PASS ****") and "FIRED <i>" each time rule number i (from 0, in the order
given) takes effect.

Rules (--rule, as many as wanted), each taking effect once unless prefixed "<n>*" (n times; "0*":
every time), and at the first match unless prefixed "@<k> " (the first k matches pass: "@1 cut-before
USER" spares the first login). CMD is a command word (RETR, STOR, USER ...), matched without regard
to case; a data rule matches each data connection once, by the transfer command that opened it:
  cut-before CMD       the client's CMD is not passed on: its control connection is cut there
  cut-after CMD        CMD is passed on, and the control connection cut as the server's first reply to
                       it arrives (the server acted; the client never hears of it)
  cut-data N [CMD]     a data connection (of a CMD transfer, when named) is reset once it carried N
                       bytes, both its sides
  end-data N [CMD]     the same, but the client's side ends as if the transfer were complete (the
                       server's reply then tells; a server may well call it complete too)
  cut-line N [CMD]     the same as cut-data, and the control connection goes with it: the line broke
  cut-control N        a control connection is cut once it carried N bytes (both ways together)
  delay CMD MS         the reply to CMD is held back MS milliseconds
  reply CMD TEXT       CMD is answered with TEXT ("550 No.") and not passed on
A cut closes the client's side (its data connections too) as a broken line does, and the server's side.

A line "rules" on standard input, followed by rule lines and an empty line, replaces the rules (the
sessions open stay); the proxy then prints "RULES <count>".
"""
import argparse
import asyncio
import re
import socket
import struct
import sys
import threading


def say(text):
    sys.stdout.write(text + "\n")
    sys.stdout.flush()


class Rule:
    def __init__(self, index, text):
        self.index = index
        self.left = 1
        self.skip = 0
        match = re.match(r"(?:(\d+)\*)?(?:@(\d+) )?(.*)", text)
        if match.group(1):
            self.left = int(match.group(1)) or -1
        if match.group(2):
            self.skip = int(match.group(2))
        text = match.group(3)
        self.kind, _, rest = text.strip().partition(" ")
        self.command = None
        self.count = 0
        self.text = ""
        if self.kind in ("cut-before", "cut-after"):
            self.command = rest.strip().upper()
        elif self.kind in ("cut-data", "end-data", "cut-line"):
            parts = rest.split()
            self.count = int(parts[0])
            self.command = parts[1].upper() if len(parts) > 1 else None
        elif self.kind == "cut-control":
            self.count = int(rest)
        elif self.kind == "delay":
            command, _, ms = rest.partition(" ")
            self.command = command.upper()
            self.count = int(ms)
        elif self.kind == "reply":
            command, _, self.text = rest.partition(" ")
            self.command = command.upper()
        else:
            raise SystemExit("unknown rule: " + text)

    def applies(self, kind, command=None):
        """Whether the rule takes effect on this match (a match it spares counts as seen)."""
        if self.left == 0 or self.kind != kind:
            return False
        if not (self.command is None or command is None or self.command == command):
            return False
        if self.skip > 0:
            self.skip -= 1
            return False
        return True

    def fire(self):
        if self.left > 0:
            self.left -= 1
        say("FIRED %d" % self.index)


RULES = []


def find_rule(kind, command=None):
    for rule in RULES:
        if rule.applies(kind, command):
            return rule
    return None


def find_data_rule(command):
    return find_rule("cut-data", command) or find_rule("end-data", command) or find_rule("cut-line", command)


TRANSFERS = {"RETR", "STOR", "APPE", "STOU", "LIST", "NLST", "MLSD"}


def reset(writer):
    """Closes with a reset, as a line that breaks leaves the other end."""
    sock = writer.get_extra_info("socket")
    if sock is not None:
        try:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        except OSError:
            pass
    writer.transport.abort()


class Session:
    def __init__(self, client_reader, client_writer, server_port):
        self.client_reader = client_reader
        self.client_writer = client_writer
        self.server_port = server_port
        self.server_reader = None
        self.server_writer = None
        self.pending = []  # commands passed on whose final reply has not come yet
        self.cut_on_reply = set()
        self.transfer = None  # the last transfer command sent
        self.carried = 0
        self.data = []  # (listener, [writers])
        self.closed = False

    def cut(self):
        if self.closed:
            return
        self.closed = True
        for listener, writers in self.data:
            listener.close()
            for writer in writers:
                writer.close()
        self.client_writer.close()
        if self.server_writer:
            self.server_writer.transport.abort()

    def count(self, size):
        self.carried += size
        rule = find_rule("cut-control")
        if rule and self.carried >= rule.count:
            rule.fire()
            self.cut()
            return False
        return True

    async def run(self):
        try:
            self.server_reader, self.server_writer = await asyncio.open_connection(
                "127.0.0.1", self.server_port
            )
        except OSError:
            self.client_writer.close()
            return
        await asyncio.gather(self.upward(), self.downward(), return_exceptions=True)
        self.cut()

    async def upward(self):
        while not self.closed:
            line = await self.client_reader.readline()
            if not line:
                break
            words = line.decode("latin-1").strip().split(" ", 1)
            command = words[0].upper()
            say("CMD " + ("PASS ****" if command == "PASS" else line.decode("latin-1").rstrip("\r\n")))
            if not self.count(len(line)):
                break
            if command in ("PORT", "EPRT"):
                self.client_writer.write(b"502 Active mode does not pass this proxy.\r\n")
                continue
            rule = find_rule("reply", command)
            if rule:
                rule.fire()
                self.client_writer.write(rule.text.encode("latin-1") + b"\r\n")
                continue
            rule = find_rule("cut-before", command)
            if rule:
                rule.fire()
                self.cut()
                break
            rule = find_rule("cut-after", command)
            if rule:
                self.cut_on_reply.add((command, rule))
            if command in TRANSFERS:
                self.transfer = command
            self.pending.append(command)
            self.server_writer.write(line)
        if not self.closed and self.server_writer:
            self.server_writer.close()

    async def read_reply(self):
        """One whole reply: its lines (a multi-line one to its last) as bytes."""
        first = await self.server_reader.readline()
        if not first:
            return b""
        reply = first
        if len(first) >= 4 and first[3:4] == b"-":
            end = first[:3] + b" "
            while True:
                line = await self.server_reader.readline()
                if not line:
                    break
                reply += line
                if line.startswith(end):
                    break
        return reply

    async def downward(self):
        while not self.closed:
            reply = await self.read_reply()
            if not reply:
                break
            command = self.pending[0] if self.pending else None
            final = not reply[:1] == b"1"
            if final and self.pending:
                self.pending.pop(0)
            for entry in list(self.cut_on_reply):
                if entry[0] == command:
                    entry[1].fire()
                    self.cut()
                    return
            rule = find_rule("delay", command) if command else None
            if rule:
                rule.fire()
                await asyncio.sleep(rule.count / 1000)
            if reply.startswith(b"227 "):
                reply = await self.passive(reply, extended=False)
            elif reply.startswith(b"229 "):
                reply = await self.passive(reply, extended=True)
            if self.closed or not self.count(len(reply)):
                break
            self.client_writer.write(reply)
            await self.client_writer.drain()
        if not self.closed:
            self.client_writer.close()

    async def passive(self, reply, extended):
        text = reply.decode("latin-1")
        if extended:
            match = re.search(r"\(\|\|\|(\d+)\|\)", text)
            if not match:
                return reply
            host, port = "127.0.0.1", int(match.group(1))
        else:
            match = re.search(r"(\d+),(\d+),(\d+),(\d+),(\d+),(\d+)", text)
            if not match:
                return reply
            numbers = [int(n) for n in match.groups()]
            host, port = "%d.%d.%d.%d" % tuple(numbers[:4]), numbers[4] * 256 + numbers[5]
        writers = []
        listener = None

        async def accepted(reader, writer):
            listener.close()  # one connection per passive reply
            await self.data_link(reader, writer, host, port, writers)

        listener = await asyncio.start_server(accepted, "127.0.0.1", 0)
        self.data.append((listener, writers))
        mine = listener.sockets[0].getsockname()[1]
        if extended:
            return ("229 Entering extended passive mode (|||%d|).\r\n" % mine).encode()
        return ("227 Entering passive mode (127,0,0,1,%d,%d).\r\n" % (mine // 256, mine % 256)).encode()

    async def data_link(self, client_reader, client_writer, host, port, writers):
        writers.append(client_writer)
        try:
            server_reader, server_writer = await asyncio.open_connection(host, port)
        except OSError:
            client_writer.close()
            return
        writers.append(server_writer)
        carried = [0]
        bound = []  # the data rule this connection matched, looked up at its first bytes

        def cut(kind):
            if kind == "end-data":
                client_writer.close()
            else:
                reset(client_writer)
            reset(server_writer)
            if kind == "cut-line":
                self.cut()

        async def pump(reader, writer):
            while True:
                chunk = await reader.read(65536)
                if not chunk:
                    break
                if not bound:
                    bound.append(find_data_rule(self.transfer))
                rule = bound[0]
                if rule and rule.left != 0 and carried[0] + len(chunk) >= rule.count:
                    rule.fire()
                    writer.write(chunk[: max(0, rule.count - carried[0])])
                    await writer.drain()
                    cut(rule.kind)
                    return
                carried[0] += len(chunk)
                writer.write(chunk)
                await writer.drain()
            writer.close()

        await asyncio.gather(
            pump(client_reader, server_writer), pump(server_reader, client_writer), return_exceptions=True
        )


def read_rules(loop):
    """Replaces the rules with each set that arrives on standard input (read off the event loop)."""
    texts = None
    for line in sys.stdin:
        line = line.rstrip("\n")
        if line == "rules":
            texts = []
        elif texts is not None and line:
            texts.append(line)
        elif texts is not None:
            loop.call_soon_threadsafe(replace_rules, texts)
            texts = None


def replace_rules(texts):
    RULES[:] = [Rule(index, text) for index, text in enumerate(texts)]
    say("RULES %d" % len(RULES))


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server-port", type=int, required=True)
    parser.add_argument("--rule", action="append", default=[])
    arguments = parser.parse_args()
    for index, text in enumerate(arguments.rule):
        RULES.append(Rule(index, text))

    async def connected(reader, writer):
        await Session(reader, writer, arguments.server_port).run()

    threading.Thread(target=read_rules, args=(asyncio.get_running_loop(),), daemon=True).start()
    server = await asyncio.start_server(connected, "127.0.0.1", 0)
    say("PORT %d" % server.sockets[0].getsockname()[1])
    async with server:
        await server.serve_forever()


if __name__ == "__main__":
    asyncio.run(main())
