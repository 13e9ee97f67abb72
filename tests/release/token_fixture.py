#!/usr/bin/env python3
"""A code-signing key on a hardware token, as the tests make one: a SoftHSM token in a folder of
its own, an RSA key generated inside it (never outside), its certificate issued by a test CA from
a request the token signed, and a local RFC 3161 time-stamp server (`openssl ts` behind Python's
http.server) with a test time-stamping CA of its own.

  token_fixture.py <folder>      makes the token, prints the DARVIA_SIGN_* variables that sign with
                                 it (shell syntax), then serves time stamps until stopped
Used as a module by signing_fixture.py and tests/commands/run.py.
"""
import http.server
import os
import secrets
import subprocess
import sys
import threading

SOFTHSM_MODULE = "/usr/lib/softhsm/libsofthsm2.so"
TOKEN_LABEL = "Darvia test token"
KEY_LABEL = "darvia-codesign"

TSA_CONFIG = """\
[ tsa ]
default_tsa = tsa_config
[ tsa_config ]
dir = {folder}
serial = $dir/tsa-serial
crypto_device = builtin
signer_cert = $dir/tsa.pem
signer_key = $dir/tsa.key
signer_digest = sha256
default_policy = 1.3.6.1.4.1.99999.1
digests = sha256, sha384, sha512
accuracy = secs:1
ordering = yes
tsa_name = yes
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def run(*args, folder, env=None):
    subprocess.run(list(args), cwd=folder, check=True, env=env, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_ca(folder, prefix, name):
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", prefix + "ca.key", "-out",
        prefix + "ca.pem", "-days", "2", "-subj", "/CN=" + name, "-addext", "basicConstraints=critical,CA:TRUE",
        "-addext", "keyUsage=critical,keyCertSign,cRLSign", folder=folder)


def issue(folder, prefix, csr, out, usage):
    with open(os.path.join(folder, out + ".ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=%s\n" % usage)
    run("openssl", "x509", "-req", "-in", csr, "-CA", prefix + "ca.pem", "-CAkey", prefix + "ca.key",
        "-CAcreateserial", "-out", out, "-days", "2", "-extfile", out + ".ext", folder=folder)


def make_token(folder, ca_prefix="", ca_name="Darvia Test Token CA", signer="Darvia Test Token Publisher"):
    """Makes the token in <folder>/token and a certificate for its key, issued by <ca_prefix>ca.pem
    (made here unless it exists). Returns the environment that signs with it: DARVIA_SIGN_*
    variables plus SOFTHSM2_CONF, which tells the module where this token lives."""
    folder = os.path.abspath(folder)
    tokens = os.path.join(folder, "token")
    os.makedirs(tokens, exist_ok=True)
    conf = os.path.join(folder, "softhsm2.conf")
    with open(conf, "w") as f:
        f.write("directories.tokendir = %s\nobjectstore.backend = file\nlog.level = ERROR\n" % tokens)
    pin = secrets.token_hex(8)
    pin_file = os.path.join(folder, "token-pin.txt")
    with open(os.open(pin_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
        f.write(pin + "\n")
    env = dict(os.environ, SOFTHSM2_CONF=conf, PKCS11_MODULE_PATH=SOFTHSM_MODULE)
    run("softhsm2-util", "--init-token", "--free", "--label", TOKEN_LABEL, "--pin", pin, "--so-pin",
        secrets.token_hex(8), folder=folder, env=env)
    run("pkcs11-tool", "--module", SOFTHSM_MODULE, "--token-label", TOKEN_LABEL, "--login", "--pin", pin,
        "--keypairgen", "--key-type", "rsa:2048", "--id", "01", "--label", KEY_LABEL, folder=folder, env=env)
    uri = "pkcs11:token=%s;object=%s;type=private" % (TOKEN_LABEL.replace(" ", "%20"), KEY_LABEL)
    if not os.path.exists(os.path.join(folder, ca_prefix + "ca.pem")):
        make_ca(folder, ca_prefix, ca_name)
    # The request is signed inside the token: the key never leaves it.
    run("openssl", "req", "-new", "-engine", "pkcs11", "-keyform", "engine", "-key", uri + ";pin-value=" + pin,
        "-subj", "/CN=" + signer, "-out", "token-signer.csr", folder=folder, env=env)
    issue(folder, ca_prefix, "token-signer.csr", "token-signer.pem", "codeSigning")
    with open(os.path.join(folder, "token-chain.pem"), "w") as chain:
        for name in ("token-signer.pem", ca_prefix + "ca.pem"):
            with open(os.path.join(folder, name)) as f:
                chain.write(f.read())
    return {"SOFTHSM2_CONF": conf, "DARVIA_SIGN_PKCS11_MODULE": SOFTHSM_MODULE, "DARVIA_SIGN_KEY_URI": uri,
            "DARVIA_SIGN_CERT": os.path.join(folder, "token-chain.pem"), "DARVIA_SIGN_PASS_FILE": pin_file}


class TimestampServer:
    """An RFC 3161 time-stamp server on 127.0.0.1: each POSTed query answered by `openssl ts -reply`
    with the test time-stamping certificate <folder>/tsa.pem, issued by <folder>/<ca_prefix>ca.pem
    (made here unless it exists). `with TimestampServer(folder) as url:`; `requests` counts the
    answers."""

    def __init__(self, folder, ca_prefix="tsa-"):
        self.folder = os.path.abspath(folder)
        self.requests = 0
        self.lock = threading.Lock()
        if not os.path.exists(os.path.join(self.folder, "tsa.pem")):
            if not os.path.exists(os.path.join(self.folder, ca_prefix + "ca.pem")):
                make_ca(self.folder, ca_prefix, "Darvia Test Time-Stamp CA")
            run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-keyout", "tsa.key", "-out", "tsa.csr",
                "-subj", "/CN=Darvia Test Time-Stamp Authority", folder=self.folder)
            issue(self.folder, ca_prefix, "tsa.csr", "tsa.pem", "critical,timeStamping")
            with open(os.path.join(self.folder, "tsa.cnf"), "w") as f:
                f.write(TSA_CONFIG.format(folder=self.folder))
            with open(os.path.join(self.folder, "tsa-chain.pem"), "w") as chain:
                for name in ("tsa.pem", ca_prefix + "ca.pem"):
                    with open(os.path.join(self.folder, name)) as f:
                        chain.write(f.read())

    def answer(self, query):
        with self.lock:
            self.requests += 1
            n = self.requests
        q = os.path.join(self.folder, "ts-query-%d.tsq" % n)
        r = os.path.join(self.folder, "ts-reply-%d.tsr" % n)
        with open(q, "wb") as f:
            f.write(query)
        run("openssl", "ts", "-reply", "-config", "tsa.cnf", "-queryfile", q, "-chain", "tsa-chain.pem",
            "-out", r, folder=self.folder)
        with open(r, "rb") as f:
            return f.read()

    def __enter__(self):
        server = self

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
                try:
                    reply, status = server.answer(body), 200
                except subprocess.CalledProcessError as e:
                    reply, status = e.stderr or b"", 500
                self.send_response(status)
                self.send_header("Content-Type", "application/timestamp-reply")
                self.send_header("Content-Length", str(len(reply)))
                self.end_headers()
                self.wfile.write(reply)

            def log_message(self, *args):
                pass

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()
        return "http://127.0.0.1:%d/" % self.httpd.server_address[1]

    def __exit__(self, *exc):
        self.httpd.shutdown()
        self.httpd.server_close()


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    env = make_token(argv[1])
    with TimestampServer(argv[1]) as url:
        env["DARVIA_SIGN_TIMESTAMP_URL"] = url
        for k, v in env.items():
            print("export %s='%s'" % (k, v), flush=True)
        threading.Event().wait()


if __name__ == "__main__":
    sys.exit(main(sys.argv))
