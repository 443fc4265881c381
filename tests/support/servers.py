"""Loopback servers for the transfer tests.

  servers.py ftp DIR [stall|active]   user and password: the first two lines of stdin
  servers.py http DIR [stall]
  servers.py https DIR CERT KEY

Each binds 127.0.0.1 on a port of its own choosing, prints that port on a
line of its own, and serves DIR until it is ended. "stall" servers accept
and then let nothing move: the FTP one logs in and never answers the data
connection request; the HTTP one sends its headers and a few bytes only.
An "active" FTP server refuses passive mode: clients must connect back.
"""
import functools
import http.server
import logging
import ssl
import sys
import time


def announce(port):
    print(port, flush=True)


def ftp(root, mode):
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler
    from pyftpdlib.servers import FTPServer

    user = sys.stdin.readline().rstrip("\n")
    password = sys.stdin.readline().rstrip("\n")
    auth = DummyAuthorizer()
    auth.add_user(user, password, root, perm="elradfmw")

    class Handler(FTPHandler):
        pass

    Handler.authorizer = auth
    Handler.banner = "test server ready"
    Handler.auth_failed_timeout = 0.1
    if mode == "active":
        Handler.ftp_EPSV = lambda self, line: self.respond("502 Passive mode is off.")
        Handler.ftp_PASV = lambda self, line: self.respond("502 Passive mode is off.")
    if mode == "stall":
        Handler.ftp_EPSV = lambda self, line: None
        Handler.ftp_PASV = lambda self, line: None
        Handler.ftp_PORT = lambda self, line: None
        Handler.ftp_EPRT = lambda self, line: None
    server = FTPServer(("127.0.0.1", 0), Handler)
    announce(server.socket.getsockname()[1])
    server.serve_forever()


class StallingHandler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Length", "1000000")
        self.end_headers()
        self.wfile.write(b"LXFW2\n")
        self.wfile.flush()
        time.sleep(120)

    def log_message(self, *args):
        pass


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def web(root, stall, cert=None, key=None):
    handler = StallingHandler if stall else functools.partial(QuietHandler, directory=root)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    if cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(cert, key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    announce(server.server_address[1])
    server.serve_forever()


def main():
    logging.basicConfig(level=logging.WARNING)
    kind, root = sys.argv[1], sys.argv[2]
    stall = sys.argv[-1] == "stall"
    if kind == "ftp":
        ftp(root, sys.argv[3] if len(sys.argv) > 3 else "")
    elif kind == "http":
        web(root, stall)
    elif kind == "https":
        web(root, False, sys.argv[3], sys.argv[4])
    else:
        sys.exit("unknown server kind " + kind)


if __name__ == "__main__":
    main()
