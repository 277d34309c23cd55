"""The demo's SFTP server: one account, its home the demo tree, nothing outside it reachable.

Every path a client names is taken below the root; a link in the tree is never followed out of it.
"""
import base64
import hashlib
import os
import socket
import sys
import threading

import paramiko
from paramiko.sftp import SFTP_FAILURE, SFTP_NO_SUCH_FILE, SFTP_OK, SFTP_PERMISSION_DENIED


def fingerprint(key):
    """The host key as the program and `ssh-keygen -l` show it: "SHA256:" and the base64 of the key
    blob's SHA-256, without padding."""
    return "SHA256:" + base64.b64encode(hashlib.sha256(key.asbytes()).digest()).decode().rstrip("=")


class _Account(paramiko.ServerInterface):
    def __init__(self, user, password):
        self._user = user
        self._password = password

    def get_allowed_auths(self, username):
        return "password"

    def check_auth_password(self, username, password):
        # As pyftpdlib logs its logins: who tried, never the password.
        sys.stderr.write("password attempt for %r\n" % username)
        if username == self._user and password == self._password:
            return paramiko.AUTH_SUCCESSFUL
        return paramiko.AUTH_FAILED

    def check_channel_request(self, kind, chanid):
        if kind == "session":
            return paramiko.OPEN_SUCCEEDED
        return paramiko.OPEN_FAILED_ADMINISTRATIVELY_PROHIBITED


def _status(error):
    if isinstance(error, FileNotFoundError):
        return SFTP_NO_SUCH_FILE
    if isinstance(error, PermissionError):
        return SFTP_PERMISSION_DENIED
    return SFTP_FAILURE


def _files(root):
    class Files(paramiko.SFTPServerInterface):
        """The tree under `root`, seen by the client as "/"."""

        def _local(self, path):
            # The client's path, made absolute and normalised in its own "/"-rooted space first, so
            # no ".." climbs above the root.
            inside = os.path.normpath("/" + path.replace("\\", "/")).lstrip("/")
            local = os.path.join(root, inside)
            real = os.path.realpath(local)
            if real != root and not real.startswith(root + os.sep):
                raise PermissionError(path)
            return local

        def canonicalize(self, path):
            return os.path.normpath("/" + path).replace("//", "/")

        def list_folder(self, path):
            try:
                local = self._local(path)
                entries = []
                for name in sorted(os.listdir(local)):
                    attributes = paramiko.SFTPAttributes.from_stat(os.lstat(os.path.join(local, name)), name)
                    entries.append(attributes)
                return entries
            except OSError as error:
                return _status(error)

        def stat(self, path):
            try:
                return paramiko.SFTPAttributes.from_stat(os.stat(self._local(path)))
            except OSError as error:
                return _status(error)

        def lstat(self, path):
            try:
                return paramiko.SFTPAttributes.from_stat(os.lstat(self._local(path)))
            except OSError as error:
                return _status(error)

        def open(self, path, flags, attr):
            try:
                local = self._local(path)
                fd = os.open(local, flags | getattr(os, "O_BINARY", 0) | os.O_NOFOLLOW, 0o644)
                if flags & os.O_WRONLY:
                    mode = "ab" if flags & os.O_APPEND else "wb"
                elif flags & os.O_RDWR:
                    mode = "a+b" if flags & os.O_APPEND else "r+b"
                else:
                    mode = "rb"
                handle = paramiko.SFTPHandle(flags)
                handle.filename = local
                handle.readfile = handle.writefile = os.fdopen(fd, mode)
                return handle
            except OSError as error:
                return _status(error)

        def remove(self, path):
            try:
                os.remove(self._local(path))
                return SFTP_OK
            except OSError as error:
                return _status(error)

        def rename(self, oldpath, newpath):
            try:
                target = self._local(newpath)
                if os.path.lexists(target):
                    return SFTP_FAILURE
                os.rename(self._local(oldpath), target)
                return SFTP_OK
            except OSError as error:
                return _status(error)

        def posix_rename(self, oldpath, newpath):
            try:
                os.replace(self._local(oldpath), self._local(newpath))
                return SFTP_OK
            except OSError as error:
                return _status(error)

        def mkdir(self, path, attr):
            try:
                os.mkdir(self._local(path), 0o755)
                return SFTP_OK
            except OSError as error:
                return _status(error)

        def rmdir(self, path):
            try:
                os.rmdir(self._local(path))
                return SFTP_OK
            except OSError as error:
                return _status(error)

        def chattr(self, path, attr):
            return SFTP_OK

        def readlink(self, path):
            return SFTP_PERMISSION_DENIED

        def symlink(self, target_path, path):
            return SFTP_PERMISSION_DENIED

    return Files


def listen(port):
    """A listening socket on 127.0.0.1."""
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        listener.bind(("127.0.0.1", port))
        listener.listen(16)
    except OSError:
        listener.close()
        raise
    return listener


def serve(listener, root, user, password, state, announce):
    """Serves the tree on the listening socket until the process is stopped. The host key is made
    once into `state`; `announce(port, fingerprint)` is called first."""
    root = os.path.realpath(root)
    key_file = os.path.join(state, "host_key")
    if os.path.exists(key_file):
        key = paramiko.ECDSAKey.from_private_key_file(key_file)
    else:
        key = paramiko.ECDSAKey.generate()
        key.write_private_key_file(key_file)
        os.chmod(key_file, 0o600)
    announce(listener.getsockname()[1], fingerprint(key))
    files = _files(root)

    def session(connection):
        transport = paramiko.Transport(connection)
        transport.add_server_key(key)
        transport.set_subsystem_handler("sftp", paramiko.SFTPServer, files)
        try:
            transport.start_server(server=_Account(user, password))
            while transport.is_active():
                transport.join(1)
        except (paramiko.SSHException, EOFError, OSError):
            pass
        finally:
            transport.close()

    while True:
        connection, _ = listener.accept()
        threading.Thread(target=session, args=(connection,), daemon=True).start()
