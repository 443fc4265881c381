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

.PHONY: all deps build run ssh test test-sanitize bench clean

all: build

deps:
	@missing=""; for p in $(PKGS); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $$missing; \
	fi

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

run: build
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

bench: build
	sh bench/run.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)
