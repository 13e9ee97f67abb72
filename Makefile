# make        → dist/DarviaAssistenza.exe (Windows x64, static, elevated)
# make test   → every test suite, ending with "N passed, N failed"
# make demo   → one complete installation under Wine against the RustDesk simulator
.PHONY: all test demo bootstrap clean

all: bootstrap
	cmake --preset win-release
	cmake --build --preset win-release
	@echo "built dist/DarviaAssistenza.exe"

test:
	@scripts/test-all.sh

demo: bootstrap
	@scripts/demo.sh

bootstrap:
	@scripts/bootstrap.sh

clean:
	rm -rf build dist
