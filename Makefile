# The two commands of the README:
#   make test  installs what is missing, builds, runs every test
#   make run   installs what is missing, builds, converts the bundled example
# and the ones that ship it:
#   make install [PREFIX=/usr/local] [DESTDIR=...]  installs the programs,
#                manual pages and shell completion under PREFIX
#   make package  builds the Debian package build/pellitrane_VERSION-1_ARCH.deb
#   make format   lays the C++ sources out as .clang-format says
BUILD   ?= build
JOBS    ?= $(shell nproc)
PREFIX  ?= /usr/local

# Debian packages the build, the tests and the example run need.
PACKAGES := cmake make g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev \
            libsqlite3-dev libisal-dev zlib1g-dev nlohmann-json3-dev libcli11-dev libxml2-dev libicu-dev \
            python3 python3-icalendar python3-vobject libreoffice-calc-nogui libical-dev tzdata time libclang-rt-dev \
            qt6-base-dev qt6-svg-dev xvfb xauth xdotool dpkg-dev groff-base zsh lintian \
            libetpan-dev libgnutls28-dev dovecot-imapd openssl libcurl4-gnutls-dev radicale clang-format

.PHONY: all deps configure build test run install package clean format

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

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# Lays every C++ source out as .clang-format says; the tests check it.
format:
	git ls-files -z '*.cpp' '*.h' '*.cc' '*.c' | xargs -0 clang-format -i

package: build
	cd $(BUILD) && cpack -G DEB
	@ls $(BUILD)/pellitrane_*.deb

EXAMPLE_STORE := $(BUILD)/examples/mail.nsf

# The example's output goes into a folder of the build tree that `make run`
# owns and empties; nothing of the user's is touched.
RUN_OUT := $(BUILD)/example-output

run: configure
	cmake --build $(BUILD) -j$(JOBS) --target pellitrane $(if $(DISPLAY)$(WAYLAND_DISPLAY),pellitrane-gui)
	@mkdir -p $(BUILD)/examples
	$(BUILD)/bin/pellitrane mkdb examples/mail.json $(EXAMPLE_STORE)
	@rm -rf $(RUN_OUT) && mkdir -p $(RUN_OUT)
	$(BUILD)/bin/pellitrane convert --output $(RUN_OUT) --log-dir $(RUN_OUT) $(EXAMPLE_STORE)
	@echo
	@echo "What the conversion wrote into $(RUN_OUT)/:"
	@echo "  MBOX files (mail and tasks, one per folder):"
	@find $(RUN_OUT) -name '*.mbx' | sort | sed 's/^/    /'
	@echo "  iCalendar files (calendar entries):"
	@find $(RUN_OUT) -name '*.ics' | sort | sed 's/^/    /'
	@echo "  vCard files (contacts):"
	@find $(RUN_OUT) -name '*.vcf' | sort | sed 's/^/    /'
	@echo "  group files:"
	@find $(RUN_OUT) -name '*.txt' ! -name 'Pellitrane_log_*' | sort | sed 's/^/    /'
	@echo "  run log (UTF-16) and problems report (CSV):"
	@find $(RUN_OUT) -maxdepth 1 -name 'Pellitrane_log_*' | sort | sed 's/^/    /'
	@echo
	@echo "Next:"
	@echo "  open an MBOX file in a mail program: mutt -f $(RUN_OUT)/mail.nsf/Inbox/MboxFile.mbx"
	@echo "    (for Thunderbird, convert with --tree thunderbird and copy the database's folder"
	@echo "    into Local Folders: docs/user-guide.md, \"Mail into Thunderbird\")"
	@echo "  read the run log:  iconv -f utf-16 -t utf-8 $(RUN_OUT)/Pellitrane_log_*.txt | less"
	@echo "  convert your own:  $(BUILD)/bin/pellitrane import-dxl -o mine.nsf EXPORT.dxl"
	@echo "                     $(BUILD)/bin/pellitrane convert -o DIR mine.nsf"
	@if [ -n "$(DISPLAY)$(WAYLAND_DISPLAY)" ]; then \
	  echo "Opening the windows with the example in the list..."; \
	  $(BUILD)/bin/pellitrane-gui $(EXAMPLE_STORE); \
	else \
	  echo "  the windows:        make run on a desktop (DISPLAY set) opens $(BUILD)/bin/pellitrane-gui"; \
	fi

clean:
	rm -rf $(BUILD)
