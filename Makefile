# The two set-up commands: `make run` and `make test`. Each installs what is
# missing, configures build/, builds, then runs the device or every test.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
ROOT       ?= $(abspath $(BUILD))/device
# Debian packages the project needs; each area adds its own line.
PKGS       := cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev libssl-dev
# Real transfers: the client library, and the loopback servers the tests
# start (FTP, TFTP; HTTP(S) is the system interpreter's), their certificate
# tool, and the command-line client the transfer benchmark compares with.
PKGS += libcurl4-openssl-dev python3-pyftpdlib tftpd-hpa openssl curl
# Remote login: the SSH server and client of the SSH tests and of `make ssh`.
PKGS += openssh-server openssh-client
# Manual pages, packages and the checks of both.
PKGS += scdoc man-db dpkg-dev file
# Cross-building and testing for ARM (installed by the cross targets only):
# the cross compilers, user-mode emulation and the armhf libraries the
# programs and tests link.
CROSS_PKGS := g++-arm-linux-gnueabihf g++-aarch64-linux-gnu qemu-user
CROSS_PKGS += libssl-dev:armhf libgtest-dev:armhf libgmock-dev:armhf
CROSS_PKGS += libcurl4-openssl-dev:armhf libmd-dev:armhf
ARMHF_BUILD ?= build-armhf
# What the simulated device needs, and the image signer the README uses
# with it: `make run` builds only these.
DEVICE_TARGETS := cli confd mkroot db_enc printmd date_sh maintenance reboot mkfw
# End-to-end groups that run natively only: under the emulator their
# hundreds of shell and daemon starts would take far too long (their unit
# tests still run there); the host's SSH server cannot start an ARM shell;
# the heavy load, stall and round-trip runs are measured natively.
ARMHF_NATIVE_ONLY := services|security|handlers|config_families|system|reliability|ssh|heavy
# A test whose shell starts a built program by PATH (no emulator there), and
# the daemon's overload tests, whose CPU and memory bounds hold for the
# daemon itself, not for it running under the emulator.
ARMHF_NATIVE_ONLY_TESTS := ConfctlRoundTrip.SealedSecretsComeBackOnTheSameDevice|Overload\..*
# The shell's MD5 for WEP keys.
PKGS += libmd-dev

# The fuzz targets: clang with libFuzzer and its sanitizer runtimes.
PKGS += clang libclang-rt-14-dev
FUZZ_BUILD   ?= build-fuzz
FUZZ_SECONDS ?= 1800

.PHONY: all deps build run ssh test test-sanitize test-armhf package package-armhf sizes bench clean \
        fuzz-build fuzz fuzz-ci reliability

all: build

deps:
	@missing=""; for p in $(PKGS); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  case "$$missing" in *:armhf*) \
	    dpkg --print-foreign-architectures | grep -qx armhf || dpkg --add-architecture armhf;; \
	  esac; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target $(DEVICE_TARGETS)
	@LUMBRIX_BUILD=$(abspath $(BUILD)) ROOT=$(ROOT) sh device/run.sh

# The same device, reached by SSH on 127.0.0.1:$(SSH_PORT) until Ctrl-C.
SSH_PORT ?= 2222
ssh: build
	@LUMBRIX_BUILD=$(abspath $(BUILD)) ROOT=$(ROOT) PORT=$(SSH_PORT) sh device/ssh.sh

test: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/build.ninja:
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DLX_SANITIZE=ON -DLX_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug

test-sanitize: deps $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS) -LE heavy

# The whole suite built for armhf and run under qemu-user, then the stripped
# sizes of both builds.
$(ARMHF_BUILD)/build.ninja:
	cmake -S . -B $(ARMHF_BUILD) -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/armhf.cmake -DLX_BENCH=OFF

test-armhf: PKGS += $(CROSS_PKGS)
test-armhf: deps $(ARMHF_BUILD)/build.ninja
	cmake --build $(ARMHF_BUILD) -j $(JOBS)
	cd $(ARMHF_BUILD) && ctest --output-on-failure -j $(JOBS) -LE '^($(ARMHF_NATIVE_ONLY))$$' \
	  -E '^($(ARMHF_NATIVE_ONLY_TESTS))$$'; \
	  rc=$$?; cd $(CURDIR) && sh bench/sizes.sh $(BUILD) $(ARMHF_BUILD); exit $$rc

sizes:
	@sh bench/sizes.sh $(BUILD) $(ARMHF_BUILD)

# Debian packages in BUILD/packages (amd64 here, armhf from the cross build).
package: build
	cd $(BUILD) && cpack -G DEB -B packages

package-armhf: PKGS += $(CROSS_PKGS)
package-armhf: deps $(ARMHF_BUILD)/build.ninja
	cmake --build $(ARMHF_BUILD) -j $(JOBS)
	cd $(ARMHF_BUILD) && cpack -G DEB -B packages

# libFuzzer targets in a clang build of their own; the g++ build is untouched.
$(FUZZ_BUILD)/build.ninja:
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DLX_FUZZ=ON \
	  -DLX_TESTS=OFF -DLX_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo

fuzz-build: deps $(FUZZ_BUILD)/build.ninja
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fuzz_targets

# Each target for a minute, two at a time: the bounded form CI runs.
fuzz-ci: fuzz-build
	sh tests/fuzz/run.sh $(FUZZ_BUILD) 60

# Each target for FUZZ_SECONDS.
fuzz: fuzz-build
	sh tests/fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The long forms of the reliability suite, and one table of their figures.
reliability: build fuzz-build
	BUILD=$(abspath $(BUILD)) FUZZ_BUILD=$(abspath $(FUZZ_BUILD)) FUZZ_SECONDS=$(FUZZ_SECONDS) \
	  sh tests/reliability/run.sh

bench: build
	sh bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(ARMHF_BUILD) $(FUZZ_BUILD)
