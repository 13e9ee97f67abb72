#!/usr/bin/env python3
"""windows-kit-fixtures.py <folder> <trust_root.exe> <program.exe> <repository>

The files the acquisition and signing suites' ctest fixtures make before they run, made once for
the Windows kit, by the fixtures' own code: <folder>/acquire (tests/acquire/https_fixture.py: test
CAs and files signed with them, and the fixture itself with the server's certificate and key, for
the runner to serve with where the machine has a Python) and
<folder>/release (tests/release/signing_fixture.py: the program signed by scripts/sign.sh, its
copies and the test root). The other private keys and the password stay here: the kit needs none.
"""
import glob
import os
import shutil
import sys


def main(argv):
    if len(argv) != 5:
        raise SystemExit(__doc__)
    folder, trust_program, program, repository = argv[1:]
    sys.path.insert(0, os.path.join(repository, "tests", "acquire"))
    sys.path.insert(0, os.path.join(repository, "tests", "release"))
    import https_fixture
    import signing_fixture

    acquire = os.path.join(folder, "acquire")
    release = os.path.join(folder, "release")
    for path in (acquire, release):
        os.makedirs(path)
    https_fixture.make_certificates(acquire)
    https_fixture.make_signed_files(acquire, trust_program)
    shutil.copy(os.path.join(repository, "tests", "acquire", "https_fixture.py"), acquire)
    signing_fixture.make_signed_files(release, program, repository)
    for pattern in ("*.key", "*.p12", "password.txt*", "*.csr", "*.srl", "*.ext"):
        for path in glob.glob(os.path.join(folder, "*", pattern)):
            if path != os.path.join(acquire, "server.key"):  # the test server's, for localhost only
                os.remove(path)


if __name__ == "__main__":
    main(sys.argv)
