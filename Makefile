# make        → dist/DarviaAssistenza.exe (Windows x64, static, elevated)
# make test   → every test suite, ending with "N passed, N failed"
# make demo   → one complete installation under Wine against the RustDesk simulator
# make reproducible → builds the commit twice in two temporary folders and compares the results;
#               REPRODUCIBLE_AGAINST=<exe built from the commit>: one build, compared with that file
# make sign   → signs dist/DarviaAssistenza.exe in place (SIGN_FILE=<file.exe> another) with the maker's
#               key: key files, a PFX, or a key on a hardware token through PKCS#11 (README, Signing)
# make release → builds, signs when signing is configured (else says the release is unsigned),
#               verifies the signature, and writes dist/release/: the exe, SHA256SUMS, RELEASE.txt
#               (the server the build is bound to, the settings' digest), sbom.cdx.json (CycloneDX)
# make bench  → what the program costs (size, run overhead, download, page), one table and
#               build/bench/results.json; BENCH_ARGS="--runs 5" for more runs
# make windows-kit → dist/darvia-windows-tests.zip: the Windows test programs, their fixtures and
#               run-windows-tests.exe, for a throw-away Windows machine (tests/fixtures/windows_kit)
# make fuzz   → every fuzz target for FUZZ_SECONDS each (default 60), with executions and crashes;
#               FUZZ_JOBS targets at a time (default one per processor, at most four)
.PHONY: all test demo bench fuzz bootstrap clean reproducible sign release windows-kit

FUZZ_SECONDS ?= 60
SIGN_FILE ?= dist/DarviaAssistenza.exe

all: bootstrap
	cmake --preset win-release
	cmake --build --preset win-release
	@sha256sum dist/DarviaAssistenza.exe

test:
	@scripts/test-all.sh

demo: bootstrap
	@scripts/demo.sh

reproducible: bootstrap
	@scripts/reproducible.sh $(REPRODUCIBLE_AGAINST)

sign: all
	@scripts/sign.sh $(SIGN_FILE)

release: all
	@python3 scripts/release.py

bench: bootstrap
	@bench/bench.sh $(BENCH_ARGS)

windows-kit: bootstrap
	cmake --preset win-test
	cmake --build --preset win-test --target windows_kit

fuzz: bootstrap
	@FUZZ_JOBS=$(FUZZ_JOBS) tests/fuzz/run.sh $(FUZZ_SECONDS)

bootstrap:
	@scripts/bootstrap.sh

clean:
	rm -rf build dist
