# make        → dist/DarviaAssistenza.exe (Windows x64, static, elevated)
# make test   → every test suite, ending with "N passed, N failed"
# make demo   → one complete installation under Wine against the RustDesk simulator
# make fuzz   → every fuzz target for FUZZ_SECONDS each (default 60), with executions and crashes
.PHONY: all test demo fuzz bootstrap clean

FUZZ_SECONDS ?= 60

all: bootstrap
	cmake --preset win-release
	cmake --build --preset win-release
	@echo "built dist/DarviaAssistenza.exe"

test:
	@scripts/test-all.sh

demo: bootstrap
	@scripts/demo.sh

fuzz: bootstrap
	@tests/fuzz/run.sh $(FUZZ_SECONDS)

bootstrap:
	@scripts/bootstrap.sh

clean:
	rm -rf build dist
