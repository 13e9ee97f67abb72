#!/usr/bin/env python3
"""The signing test's world under Wine: a throw-away code-signing certificate, the program signed
with it by scripts/sign.sh (the script `make sign` runs), and the test root trusted in the test
prefix only.

  signing_fixture.py setup <dir> <wine-run.sh> <trust_root.exe> <program.exe> <repository>
      makes, with openssl, the CA "Darvia Test Release CA" and the signer "Darvia Test Publisher"
      (its key encrypted, the password in a file of its own), and a second CA and signer that are
      never trusted; then in <dir>:
        unsigned.exe   a copy of the program
        signed.exe     unsigned.exe signed by scripts/sign.sh (certificate, encrypted key and
                       password file given as DARVIA_SIGN_CERT, DARVIA_SIGN_KEY, DARVIA_SIGN_PASS_FILE)
        untrusted.exe  unsigned.exe signed by scripts/sign.sh with the untrusted signer, given as
                       a PKCS#12 file (DARVIA_SIGN_PKCS12 and DARVIA_SIGN_PASS_FILE)
        tampered.exe   signed.exe with one byte of the DOS stub changed after signing
        removed.exe    signed.exe with the signature taken off by `osslsigncode remove-signature`
        token.exe      unsigned.exe signed by scripts/sign.sh with a key generated inside a SoftHSM
                       token (DARVIA_SIGN_PKCS11_MODULE, DARVIA_SIGN_KEY_URI, DARVIA_SIGN_CERT, the
                       PIN in DARVIA_SIGN_PASS_FILE), its certificate issued by the trusted test CA,
                       time-stamped by a local RFC 3161 server (token_fixture.py); checked here
                       with `osslsigncode verify` for the signature and the time stamp
        ca.der         the trusted test root
      It fails when sign.sh fails, when its last line is not the signed file's SHA-256, when the
      password shows on a command line it runs, or when sign.sh signs a file that is signed already.
      Finally it adds ca.der to LOCAL_MACHINE\\Root in the test prefix.
  signing_fixture.py teardown <dir> <wine-run.sh> <trust_root.exe>
      removes the test root from the prefix again, and fails if it is still there.
"""
import hashlib
import os
import secrets
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "acquire"))
from https_fixture import trust  # noqa: E402  (trust_root.exe add/remove of <dir>/ca.der)
import token_fixture  # noqa: E402  (same folder: the SoftHSM token and the time-stamp server)


def openssl(*args, folder):
    subprocess.run(["openssl", *args], cwd=folder, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def make_certificates(folder, password_file):
    with open(os.path.join(folder, "signer.ext"), "w") as f:
        f.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\nextendedKeyUsage=codeSigning\n")
    for prefix, ca_name, signer_name in (("", "Darvia Test Release CA", "Darvia Test Publisher"),
                                         ("other-", "Darvia Untrusted CA", "Darvia Untrusted Publisher")):
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", prefix + "ca.key", "-out",
                prefix + "ca.pem", "-days", "2", "-subj", "/CN=" + ca_name,
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign",
                folder=folder)
        openssl("req", "-newkey", "rsa:2048", "-passout", "file:" + password_file, "-keyout",
                prefix + "signer.key", "-out", prefix + "signer.csr", "-subj", "/CN=" + signer_name, folder=folder)
        openssl("x509", "-req", "-in", prefix + "signer.csr", "-CA", prefix + "ca.pem", "-CAkey", prefix + "ca.key",
                "-CAcreateserial", "-out", prefix + "signer.pem", "-days", "2", "-extfile", "signer.ext",
                folder=folder)
        with open(os.path.join(folder, prefix + "signer-chain.pem"), "w") as chain:
            for name in ("signer.pem", "ca.pem"):
                with open(os.path.join(folder, prefix + name)) as f:
                    chain.write(f.read())
    openssl("x509", "-in", "ca.pem", "-outform", "DER", "-out", "ca.der", folder=folder)
    # openssl reads -passin and -passout from one file as two lines: give it a second copy.
    shutil.copyfile(password_file, password_file + ".out")
    openssl("pkcs12", "-export", "-in", "other-signer-chain.pem", "-inkey", "other-signer.key",
            "-passin", "file:" + password_file, "-passout", "file:" + password_file + ".out",
            "-out", "other-signer.p12", folder=folder)


def sign(repository, file, environment, password):
    """Runs scripts/sign.sh on file with the given DARVIA_SIGN_* variables, watching the command
    lines it starts (through a traced shell) for the password."""
    env = {k: v for k, v in os.environ.items() if not k.startswith("DARVIA_SIGN_")}
    env.update(environment)
    result = subprocess.run(["sh", "-x", os.path.join(repository, "scripts", "sign.sh"), file], env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=120)
    out, trace = result.stdout.decode(errors="replace"), result.stderr.decode(errors="replace")
    if password in out or password in trace:
        raise SystemExit("sign.sh: the key's password appears in its output or on a command line")
    return result.returncode, out, trace


def sign_with_token(folder, unsigned, repository):
    """token.exe: signed through PKCS#11 with the token's key, time-stamped, and verified."""
    environment = token_fixture.make_token(folder, ca_prefix="", signer="Darvia Test Token Publisher")
    with open(environment["DARVIA_SIGN_PASS_FILE"]) as f:
        pin = f.readline().strip()
    target = os.path.join(folder, "token.exe")
    shutil.copyfile(unsigned, target)
    server = token_fixture.TimestampServer(folder, ca_prefix="")
    with server as url:
        code, out, trace = sign(repository, target, dict(environment, DARVIA_SIGN_TIMESTAMP_URL=url), pin)
    if code != 0:
        sys.stderr.write(out + trace)
        raise SystemExit("sign.sh failed with the token's key (status %d)" % code)
    if server.requests != 1:
        raise SystemExit("sign.sh asked the time-stamp server %d times, not once" % server.requests)
    result = subprocess.run(["osslsigncode", "verify", "-in", target, "-CAfile", "ca.pem", "-TSA-CAfile", "ca.pem"],
                            cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    report = result.stdout.decode(errors="replace")
    for want in ("Subject: /CN=Darvia Test Token Publisher", "Timestamp Server Signature verification: ok",
                 "Issuer: /CN=Darvia Test Release CA", "Signature verification: ok"):
        if result.returncode != 0 or want not in report:
            raise SystemExit("osslsigncode verify of token.exe: %r missing (status %d)\n%s"
                             % (want, result.returncode, report))


def make_signed_files(folder, program, repository):
    password = secrets.token_hex(16)
    password_file = os.path.join(folder, "password.txt")
    with open(os.open(password_file, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o600), "w") as f:
        f.write(password + "\n")
    make_certificates(folder, password_file)

    unsigned = os.path.join(folder, "unsigned.exe")
    shutil.copyfile(program, unsigned)
    for name, environment in (
            ("signed.exe", {"DARVIA_SIGN_CERT": os.path.join(folder, "signer-chain.pem"),
                            "DARVIA_SIGN_KEY": os.path.join(folder, "signer.key"),
                            "DARVIA_SIGN_PASS_FILE": password_file}),
            ("untrusted.exe", {"DARVIA_SIGN_PKCS12": os.path.join(folder, "other-signer.p12"),
                               "DARVIA_SIGN_PASS_FILE": password_file})):
        target = os.path.join(folder, name)
        shutil.copyfile(unsigned, target)
        code, out, trace = sign(repository, target, environment, password)
        if code != 0:
            sys.stderr.write(out + trace)
            raise SystemExit("sign.sh failed for %s (status %d)" % (name, code))
        with open(target, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        last = out.strip().splitlines()[-1] if out.strip() else ""
        if last != "%s  %s" % (digest, target):
            raise SystemExit("sign.sh: the last line is %r, not the signed file's SHA-256 %s" % (last, digest))
        if name == "signed.exe":
            code, out, trace = sign(repository, target, environment, password)
            if code == 0:
                raise SystemExit("sign.sh signed a file that was signed already")

    sign_with_token(folder, unsigned, repository)

    tampered = os.path.join(folder, "tampered.exe")
    shutil.copyfile(os.path.join(folder, "signed.exe"), tampered)
    with open(tampered, "r+b") as f:  # one byte of the DOS stub's text, which the signature covers
        f.seek(0x50)
        byte = f.read(1)
        f.seek(0x50)
        f.write(bytes([byte[0] ^ 0x20]))
    subprocess.run(["osslsigncode", "remove-signature", "-in", "signed.exe", "-out", "removed.exe"], cwd=folder,
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def untrust(folder, emulator, program):
    """Removes the test root from the prefix. Under Wine 8 CertDeleteCertificateFromStore leaves
    the certificate in the registry, where LOCAL_MACHINE\\Root keeps it (as on Windows), and it
    stays trusted: delete its registry key (named by its SHA-1 thumbprint) as well."""
    trust(folder, emulator, program, "remove")
    with open(os.path.join(folder, "ca.der"), "rb") as f:
        thumbprint = hashlib.sha1(f.read()).hexdigest().upper()
    key = "HKLM\\Software\\Microsoft\\SystemCertificates\\Root\\Certificates\\" + thumbprint
    subprocess.run([emulator, "reg", "delete", key, "/f"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=60)
    left = subprocess.run([emulator, "reg", "query", key], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL, timeout=60)
    if left.returncode == 0:
        raise SystemExit("the test root is still trusted in the prefix: " + key)


def main(argv):
    if len(argv) == 7 and argv[1] == "setup":
        folder, emulator, trust_program, program, repository = argv[2:]
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        make_signed_files(folder, program, repository)
        trust(folder, emulator, trust_program, "add")
        return 0
    if len(argv) == 5 and argv[1] == "teardown":
        folder, emulator, trust_program = argv[2:]
        if os.path.exists(os.path.join(folder, "ca.der")):
            untrust(folder, emulator, trust_program)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
