#!/usr/bin/env python3
"""The download benchmark's HTTPS server: the acquisition tests' server (tests/acquire/https_fixture.py,
its certificates, its test CA and its routes) with one route more that streams a large body
without holding it in memory.

  https_server.py serve <dir>     serves on 127.0.0.1 (free port, written to <dir>/port) with the
                                  server certificate that https_fixture.py made in <dir>

Extra route (also below /rustdesk/rustdesk/releases/download/):
  /big/<n>                        200, n pattern bytes with Content-Length, sent in 1 MiB pieces
"""
import os
import ssl
import sys
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "acquire"))
import https_fixture  # noqa: E402

PIECE = 1 << 20


class Handler(https_fixture.Handler):
    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        if path.startswith(https_fixture.PREFIX + "/"):
            path = path[len(https_fixture.PREFIX):]
        parts = path.strip("/").split("/")
        if parts[0] != "big":
            return super().do_GET()
        n = int(parts[1])
        # The pattern repeats every 256 bytes, so one piece serves every offset that is a multiple of 256.
        piece = https_fixture.pattern(PIECE)
        try:
            self.send_response(200)
            self.send_header("Content-Length", str(n))
            self.send_header("Connection", "close")
            self.end_headers()
            sent = 0
            while sent < n:
                chunk = piece[: min(PIECE, n - sent)]
                self.wfile.write(chunk)
                sent += len(chunk)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] != "serve":
        raise SystemExit(__doc__)
    https_fixture.serve(sys.argv[2], Handler)
