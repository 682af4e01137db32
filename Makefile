# The two commands of the README:
#   make test  installs what is missing, builds, runs every test
#   make run   installs what is missing, builds, converts the bundled example
BUILD   ?= build
JOBS    ?= $(shell nproc)
OUT     ?= out

# Debian packages the build, the tests and the example run need.
PACKAGES := cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
            libsqlite3-dev nlohmann-json3-dev libcli11-dev libxml2-dev \
            python3 python3-icalendar python3-vobject libical-dev tzdata time libclang-rt-dev

.PHONY: all deps configure build test run clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  SUDO=""; [ "$$(id -u)" -ne 0 ] && SUDO=sudo; \
	  $$SUDO apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $$SUDO apt-get install -y -qq --no-install-recommends $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD) -j$(JOBS)

test: build
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

EXAMPLE_STORE := $(BUILD)/examples/mail.nsf

run: build
	@mkdir -p $(BUILD)/examples
	$(BUILD)/bin/pellitrane mkdb examples/mail.json $(EXAMPLE_STORE)
	@rm -rf $(OUT) && mkdir -p $(OUT)
	$(BUILD)/bin/pellitrane convert --output $(OUT) --log-dir $(OUT) $(EXAMPLE_STORE)
	@echo
	@echo "What the conversion wrote into $(OUT)/:"
	@echo "  MBOX files (mail and tasks, one per folder):"
	@find $(OUT) -name '*.mbx' | sort | sed 's/^/    /'
	@echo "  iCalendar files (calendar entries):"
	@find $(OUT) -name '*.ics' | sort | sed 's/^/    /'
	@echo "  vCard files (contacts):"
	@find $(OUT) -name '*.vcf' | sort | sed 's/^/    /'
	@echo "  group files:"
	@find $(OUT) -name '*.txt' ! -name 'Pellitrane_log_*' | sort | sed 's/^/    /'
	@echo "  run log (UTF-16):"
	@find $(OUT) -maxdepth 1 -name 'Pellitrane_log_*.txt' | sort | sed 's/^/    /'

clean:
	rm -rf $(BUILD) $(OUT)
