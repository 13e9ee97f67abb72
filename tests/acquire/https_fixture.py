#!/usr/bin/env python3
"""The acquisition tests' world under Wine: a test CA, a local HTTPS server named `localhost`,
and files signed with a code-signing certificate of that CA.

  https_fixture.py setup <dir> <wine-run.sh> <trust_root.exe>
      makes the CA and certificates with openssl, signs copies of trust_root.exe with
      osslsigncode, starts the server in the background (its port in <dir>/port), and trusts the
      CA in the test prefix's LOCAL_MACHINE Root store. Two more roots sign user-root.exe (trusted
      in CURRENT_USER Root only) and unknown-root.exe (in no store); the first also certifies a
      second server, the same routes on the port in <dir>/port-userca.
  https_fixture.py teardown <dir> <wine-run.sh> <trust_root.exe>
      removes the CA from the Root store and stops the server.
  https_fixture.py serve <dir>
      the server itself (started by setup).

Routes (also below /rustdesk/rustdesk/releases/download/, the download prefix the tests use):
  /json/<base64url>             200, the decoded bytes as application/json
  /status/<code>/<reason>       that status line and a short body
  /redirect/<route>             302 to /<route>
  /redirect-to/<host>/<route>   302 to https://<host>:<port>/<route>
  /bytes/<n>                    200, n pattern bytes with Content-Length
  /truncated/<announced>/<n>    Content-Length announced, n pattern bytes, then the connection closes
  /unsized/<n>                  n pattern bytes without Content-Length, ended by closing
  /stall/<n>                    Content-Length 2n, n pattern bytes, then silence until the client leaves
  /stall-headers                no answer at all until the client leaves
  /headers                      200, the request's headers as "Name: value" lines
The pattern byte at offset i is (7 * i + 3) mod 256.
"""
import base64
import http.server
import os
import shutil
import signal
import ssl
import subprocess
import sys
import threading
import time
import urllib.parse

PREFIX = "/rustdesk/rustdesk/releases/download"
STALL_LIMIT = 900  # a stall lasts until the client goes away, at most this long (seconds)


def pattern(n):
    return bytes((7 * i + 3) % 256 for i in range(n))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))

    def answer(self, code, body, reason=None, headers=(), length=True):
        self.send_response(code, reason)
        for name, value in headers:
            self.send_header(name, value)
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(body)

    def stall(self):
        """Says nothing more until the client closes the connection, so that only the client's own
        time limit can end its request."""
        self.connection.settimeout(1)
        end = time.monotonic() + STALL_LIMIT
        while time.monotonic() < end:
            try:
                if not self.connection.recv(1):
                    return
            except (TimeoutError, ssl.SSLWantReadError):
                continue
            except OSError:
                return

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        if path.startswith(PREFIX + "/"):
            path = path[len(PREFIX):]
        parts = path.strip("/").split("/")
        route, args = parts[0], parts[1:]
        try:
            if route == "json":
                data = args[0] + "=" * (-len(args[0]) % 4)
                self.answer(200, base64.urlsafe_b64decode(data), headers=[("Content-Type", "application/json")])
            elif route == "status":
                self.answer(int(args[0]), b"status", reason=urllib.parse.unquote(args[1]))
            elif route == "redirect":
                self.answer(302, b"", headers=[("Location", "/" + "/".join(args))])
            elif route == "redirect-to":
                port = self.server.server_address[1]
                self.answer(302, b"", headers=[("Location", "https://%s:%d/%s" % (args[0], port, "/".join(args[1:])))])
            elif route == "bytes":
                self.answer(200, pattern(int(args[0])))
            elif route == "truncated":
                self.send_response(200)
                self.send_header("Content-Length", args[0])
                self.end_headers()
                self.wfile.write(pattern(int(args[1])))
            elif route == "unsized":
                self.answer(200, pattern(int(args[0])), length=False)
            elif route == "stall":
                n = int(args[0])
                self.send_response(200)
                self.send_header("Content-Length", str(2 * n))
                self.end_headers()
                self.wfile.write(pattern(n))
                self.wfile.flush()
                self.stall()
            elif route == "stall-headers":
                self.stall()
            elif route == "headers":
                text = "".join("%s: %s\n" % (k, v) for k, v in self.headers.items())
                self.answer(200, text.encode())
            else:
                self.answer(404, b"no such route", reason="Not Found")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            pass


def https_server(folder, handler, certificate, port_file):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(folder, certificate + ".pem"), os.path.join(folder, certificate + ".key"))
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(os.path.join(folder, port_file + ".tmp"), "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(os.path.join(folder, port_file + ".tmp"), os.path.join(folder, port_file))
    return server


def serve(folder, handler=None):
    """Serves over HTTPS with the server certificate made in folder, the routes of `handler`
    (this fixture's Handler by default), on a free port written to <folder>/port; when the folder
    has one, the same with the server certificate of the root only the user trusts on the port in
    <folder>/port-userca (written first)."""
    handler = handler or Handler
    if os.path.exists(os.path.join(folder, "userca-server.pem")):
        user = https_server(folder, handler, "userca-server", "port-userca")
        threading.Thread(target=user.serve_forever, daemon=True).start()
    https_server(folder, handler, "server", "port").serve_forever()


def openssl(*args, folder):
    subprocess.run(["openssl", *args], cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_certificates(folder):
    with open(os.path.join(folder, "server.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost\n")
    with open(os.path.join(folder, "signer.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n")
    openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2",
            "-subj", "/CN=Darvia Test CA", "-addext", "basicConstraints=critical,CA:TRUE",
            "-addext", "keyUsage=critical,keyCertSign,cRLSign", folder=folder)
    openssl("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der", folder=folder)
    for name, cn in (("server", "localhost"), ("signer", "Darvia Test Signer")):
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", name + ".key", "-out", name + ".csr",
                "-subj", "/CN=" + cn, folder=folder)
        openssl("x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial",
                "-out", name + ".pem", "-days", "2", "-extfile", name + ".ext", folder=folder)
    fingerprint = subprocess.run(["openssl", "x509", "-in", "signer.pem", "-noout", "-fingerprint", "-sha1"],
                                 cwd=folder, check=True, capture_output=True, text=True).stdout
    with open(os.path.join(folder, "signer.sha1"), "w") as f:  # "sha1 Fingerprint=AB:CD:..." → "ABCD..."
        f.write(fingerprint.split("=", 1)[1].strip().replace(":", "").upper())
    with open(os.path.join(folder, "signer-chain.pem"), "w") as chain:
        for name in ("signer.pem", "ca.pem"):
            with open(os.path.join(folder, name)) as f:
                chain.write(f.read())
    # Two more roots, each issuing a code-signing certificate of the same name: one that only the
    # current user trusts (CURRENT_USER Root) and one that no store holds.
    for ca in ("userca", "noca"):
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", ca + ".key", "-out", ca + ".pem",
                "-days", "2", "-subj", "/CN=Darvia Test " + ca, "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign", folder=folder)
        openssl("x509", "-in", ca + ".pem", "-outform", "DER", "-out", ca + ".der", folder=folder)
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", ca + "-signer.key", "-out", ca + "-signer.csr",
                "-subj", "/CN=Darvia Test Signer", folder=folder)
        openssl("x509", "-req", "-in", ca + "-signer.csr", "-CA", ca + ".pem", "-CAkey", ca + ".key",
                "-CAcreateserial", "-out", ca + "-signer.pem", "-days", "2", "-extfile", "signer.ext", folder=folder)
        with open(os.path.join(folder, ca + "-chain.pem"), "w") as chain:
            for name in (ca + "-signer.pem", ca + ".pem"):
                with open(os.path.join(folder, name)) as f:
                    chain.write(f.read())
    # A server certificate for localhost from the root only the user trusts.
    openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", "userca-server.key", "-out", "userca-server.csr",
            "-subj", "/CN=localhost", folder=folder)
    openssl("x509", "-req", "-in", "userca-server.csr", "-CA", "userca.pem", "-CAkey", "userca.key",
            "-CAcreateserial", "-out", "userca-server.pem", "-days", "2", "-extfile", "server.ext", folder=folder)


def make_signed_files(folder, program):
    unsigned = os.path.join(folder, "unsigned.exe")
    signed = os.path.join(folder, "signed.exe")
    shutil.copyfile(program, unsigned)
    subprocess.run(["osslsigncode", "sign", "-certs", "signer-chain.pem", "-key", "signer.key",
                    "-n", "Darvia test", "-in", unsigned, "-out", signed],
                   cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    for ca, name in (("userca", "user-root.exe"), ("noca", "unknown-root.exe")):
        subprocess.run(["osslsigncode", "sign", "-certs", ca + "-chain.pem", "-key", ca + "-signer.key",
                        "-n", "Darvia test", "-in", unsigned, "-out", os.path.join(folder, name)],
                       cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    tampered = os.path.join(folder, "tampered.exe")
    shutil.copyfile(signed, tampered)
    with open(tampered, "r+b") as f:  # one byte of the DOS stub's text, which the signature covers
        f.seek(0x50)
        byte = f.read(1)
        f.seek(0x50)
        f.write(bytes([byte[0] ^ 0x20]))


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def trust(folder, emulator, program, action, cert="ca.der"):
    result = subprocess.run([emulator, program, action, windows_path(os.path.join(folder, cert))],
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
    if result.returncode != 0:
        sys.stderr.write(result.stdout.decode(errors="replace"))
        raise SystemExit("trust_root %s failed with status %d" % (action, result.returncode))


def stop_server(folder):
    try:
        with open(os.path.join(folder, "server.pid")) as f:
            pid = int(f.read())
        os.kill(pid, signal.SIGTERM)
    except (OSError, ValueError):
        pass


def setup(folder, emulator, program):
    stop_server(folder)  # a server left over by an interrupted run
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    make_certificates(folder)
    make_signed_files(folder, program)
    log = open(os.path.join(folder, "server.log"), "w")
    server = subprocess.Popen([sys.executable, os.path.abspath(__file__), "serve", folder], stdin=subprocess.DEVNULL,
                              stdout=log, stderr=log, start_new_session=True)
    with open(os.path.join(folder, "server.pid"), "w") as f:
        f.write(str(server.pid))
    for _ in range(200):
        if os.path.exists(os.path.join(folder, "port")) or server.poll() is not None:
            break
        time.sleep(0.05)
    if not os.path.exists(os.path.join(folder, "port")):
        raise SystemExit("the HTTPS test server did not start; see " + os.path.join(folder, "server.log"))
    trust(folder, emulator, program, "add")
    trust(folder, emulator, program, "add-user", "userca.der")
    print("HTTPS test server on localhost:%s, CA trusted" % open(os.path.join(folder, "port")).read())


def teardown(folder, emulator, program):
    try:
        trust(folder, emulator, program, "remove")
        trust(folder, emulator, program, "remove-user", "userca.der")
    finally:
        stop_server(folder)


def main(argv):
    if len(argv) == 3 and argv[1] == "serve":
        serve(argv[2])
    elif len(argv) == 5 and argv[1] in ("setup", "teardown"):
        (setup if argv[1] == "setup" else teardown)(os.path.abspath(argv[2]), argv[3], argv[4])
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
