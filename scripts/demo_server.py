#!/usr/bin/python3
"""Demo server for a first run of Corvala: a generated sample tree served on loopback.

Makes a few directories of photos of several sizes and formats, a text file and an HTML page under
--root (when it is empty), then serves them on 127.0.0.1 and a free port, by --protocol: plain FTP,
FTP with explicit TLS (ftpes), FTP with implicit TLS (ftps) or SFTP. The certificate or host key is
made at start into --state. Prints "PORT <n>" once it listens, after "FINGERPRINT <text>" for a
secure protocol: the server's identity as the program shows it when it asks whether to trust it.
Runs until it is stopped (SIGTERM or SIGINT).
"""
import argparse
import os
import sys

from PIL import Image, ImageDraw

# (directory, file name, width, height, two colours of its gradient)
PHOTOS = [
    ("photos", "harbour.jpg", 1600, 1200, ((20, 60, 120), (240, 200, 120))),
    ("photos", "garden.jpg", 800, 600, ((30, 110, 40), (230, 240, 160))),
    ("photos", "portrait.jpg", 480, 720, ((90, 40, 80), (250, 210, 200))),
    ("photos", "panorama.png", 2400, 600, ((10, 20, 60), (250, 120, 40))),
    ("photos/small", "thumb-1.jpg", 160, 120, ((200, 30, 30), (250, 230, 90))),
    ("photos/small", "thumb-2.png", 120, 90, ((30, 30, 200), (120, 230, 250))),
    ("photos/small", "badge.gif", 64, 64, ((250, 180, 0), (120, 40, 0))),
    ("items", "item-001.jpg", 1024, 768, ((70, 70, 70), (230, 230, 230))),
    ("items", "item-002.gif", 320, 240, ((0, 120, 120), (240, 250, 250))),
    ("items", "item-003.bmp", 200, 150, ((120, 0, 60), (250, 200, 230))),
    ("items", "item-004.png", 640, 480, ((60, 40, 20), (240, 220, 180))),
]

README = """Corvala demo server
===================

This tree was made for a first look at Corvala. Browse the directories "photos" and "items",
double-click a photo to see it, open "index.html" or this file. You may upload and delete here too:
the tree is a temporary copy that goes when the program ends.
"""

INDEX = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Demo auction items</title></head>
<body>
<h1>Demo auction items</h1>
<p>Four items are up this week:</p>
<ul>
<li><a href="items/item-001.jpg">Item 1</a>: a grey box, 1024 &times; 768</li>
<li><a href="items/item-002.gif">Item 2</a>: a teal card, 320 &times; 240</li>
<li><a href="items/item-003.bmp">Item 3</a>: a small print, 200 &times; 150</li>
<li><a href="items/item-004.png">Item 4</a>: a brown frame, 640 &times; 480</li>
</ul>
</body></html>
"""


def photo(width, height, top, bottom, label):
    image = Image.new("RGB", (width, height))
    draw = ImageDraw.Draw(image)
    for y in range(height):
        t = y / max(1, height - 1)
        colour = tuple(int(a + (b - a) * t) for a, b in zip(top, bottom))
        draw.line([(0, y), (width, y)], fill=colour)
    # A sun and a horizon, so that zoom and scrolling show something.
    r = min(width, height) // 6
    cx, cy = width * 2 // 3, height // 3
    draw.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(255, 235, 150), outline=(120, 80, 0))
    draw.rectangle([0, height * 3 // 4, width, height], fill=tuple(c // 2 for c in bottom))
    draw.text((8, 8), label, fill=(255, 255, 255))
    return image


def make_tree(root):
    for directory, name, width, height, (top, bottom) in PHOTOS:
        folder = os.path.join(root, directory)
        os.makedirs(folder, exist_ok=True)
        image = photo(width, height, top, bottom, "%s %dx%d" % (name, width, height))
        path = os.path.join(folder, name)
        if name.endswith(".gif"):
            image.convert("P", palette=Image.ADAPTIVE).save(path)
        elif name.endswith(".jpg"):
            image.save(path, quality=85)
        else:
            image.save(path)
    with open(os.path.join(root, "readme.txt"), "w", encoding="utf-8", newline="\r\n") as f:
        f.write(README)
    with open(os.path.join(root, "index.html"), "w", encoding="utf-8") as f:
        f.write(INDEX)


def make_certificate(state):
    """A self-signed certificate for 127.0.0.1 and its key, made once into `state`; returns their
    paths and the certificate's SHA-256 fingerprint as the program and `openssl x509 -fingerprint
    -sha256` show it."""
    from OpenSSL import crypto

    certfile = os.path.join(state, "certificate.pem")
    keyfile = os.path.join(state, "key.pem")
    if not os.path.exists(certfile):
        key = crypto.PKey()
        key.generate_key(crypto.TYPE_RSA, 2048)
        certificate = crypto.X509()
        certificate.get_subject().CN = "Corvala demo server"
        certificate.set_serial_number(int.from_bytes(os.urandom(8), "big"))
        certificate.gmtime_adj_notBefore(0)
        certificate.gmtime_adj_notAfter(30 * 24 * 3600)
        certificate.set_issuer(certificate.get_subject())
        certificate.set_pubkey(key)
        certificate.add_extensions([crypto.X509Extension(b"subjectAltName", False, b"IP:127.0.0.1")])
        certificate.sign(key, "sha256")
        with os.fdopen(os.open(keyfile, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "wb") as f:
            f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))
        with open(certfile, "wb") as f:
            f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, certificate))
    with open(certfile, "rb") as f:
        certificate = crypto.load_certificate(crypto.FILETYPE_PEM, f.read())
    return certfile, keyfile, certificate.digest("sha256").decode()


def ftp_handler(protocol, state):
    """pyftpdlib's handler for the protocol; the fingerprint too ("" for plain FTP)."""
    if protocol == "ftp":
        from pyftpdlib.handlers import FTPHandler

        return FTPHandler, ""
    from pyftpdlib.handlers import TLS_DTPHandler, TLS_FTPHandler

    class DataHandler(TLS_DTPHandler):
        # A client may begin TLS on the data connection before it sends the transfer command (libcurl
        # does); pyftpdlib would take that early read for a dropped connection and close it.
        def readable(self):
            if not self._initialized and not self._ssl_established:
                return True
            return super().readable()

    class ImplicitHandler(TLS_FTPHandler):
        # Implicit TLS: the handshake comes first, before the greeting.
        def handle(self):
            self.secure_connection(self.ssl_context)
            super().handle()

    handler = ImplicitHandler if protocol == "ftps" else TLS_FTPHandler
    handler.certfile, handler.keyfile, fingerprint = make_certificate(state)
    handler.dtp_handler = DataHandler
    handler.tls_control_required = True
    handler.tls_data_required = True
    return handler, fingerprint


def listen_on_kept_port(state, protocol, requested, listen):
    """`listen(port)` on the requested port, else on the port this protocol's demo had last time
    (the program trusts an identity per host and port), else on a free one; the port is kept."""
    kept = os.path.join(state, "port-" + protocol)
    port = requested
    if not port and os.path.exists(kept):
        with open(kept) as f:
            port = int(f.read().strip() or 0)
    try:
        server = listen(port)
    except OSError:
        if requested:
            raise
        server = listen(0)
    with open(kept, "w") as f:
        f.write("%d\n" % server_port(server))
    return server


def server_port(server):
    return server.socket.getsockname()[1] if hasattr(server, "socket") else server.getsockname()[1]


def announce(port, fingerprint):
    if fingerprint:
        sys.stdout.write("FINGERPRINT %s\n" % fingerprint)
    sys.stdout.write("PORT %d\n" % port)
    sys.stdout.flush()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--root", required=True, help="directory to serve; filled with the sample tree when empty")
    parser.add_argument("--state", help="directory for the certificate or host key (default: beside --root)")
    parser.add_argument("--protocol", choices=["ftp", "ftpes", "ftps", "sftp"], default="ftp")
    parser.add_argument("--user", default="demo")
    parser.add_argument("--password", default="demo")
    parser.add_argument("--port", type=int, default=0, help="0: a free port")
    args = parser.parse_args()

    os.makedirs(args.root, exist_ok=True)
    if not os.listdir(args.root):
        make_tree(args.root)
    state = args.state or os.path.join(os.path.dirname(os.path.abspath(args.root)), "server-state")
    os.makedirs(state, mode=0o700, exist_ok=True)

    if args.protocol == "sftp":
        import demo_sftp

        listener = listen_on_kept_port(state, args.protocol, args.port, demo_sftp.listen)
        demo_sftp.serve(listener, args.root, args.user, args.password, state, announce)
        return

    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.servers import FTPServer

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, args.root, perm="elradfmw")
    handler, fingerprint = ftp_handler(args.protocol, state)
    handler.authorizer = authorizer
    handler.banner = "Corvala demo server ready"
    server = listen_on_kept_port(state, args.protocol, args.port, lambda port: FTPServer(("127.0.0.1", port), handler))
    announce(server_port(server), fingerprint)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
