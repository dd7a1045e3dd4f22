# Voxtide: `make run` builds and starts the program, `make test` builds and runs every test.
# Both first install whatever Debian packages are missing.

JOBS       ?= $(shell nproc)
BUILD      ?= build
TEST_BUILD ?= build-test
BENCH_BUILD ?= build-bench
TSAN_BUILD ?= build-tsan
DEB_BUILD  ?= build-deb
PREFIX     ?= $(HOME)/.local

.PHONY: all deps build run test test-sanitised tsan-tree deb-beside test-threads test-package bench deb deb-package install uninstall clean

all: build

deps:
	@bash scripts/install-deps.sh

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/voxtide

# make test builds three trees side by side and runs what each is for: the sanitised
# test build (AddressSanitizer, UndefinedBehaviorSanitizer) and every test in it but the
# package's; the ThreadSanitizer tree, whose threaded tests run once the sanitised ones
# are done; and the Debian package, checked by the package's test. The sanitised build
# and its tests run at normal priority; the other two trees are built niced, from the
# time the tests leave the machine (the live tests mostly wait on their desktops). A
# failure anywhere fails make test.
CTEST_JOBS ?= $(shell n=$$(nproc); echo $$(( n > 16 ? n : 16 )))

test: deps
	$(MAKE) --no-print-directory -j 3 test-sanitised tsan-tree deb-beside
	$(MAKE) --no-print-directory -j 2 test-threads test-package

test-sanitised:
	cmake -S . -B $(TEST_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVOXTIDE_SANITIZE=ON -DVOXTIDE_TESTS=ON
	cmake --build $(TEST_BUILD) -j $(JOBS)
	cd $(TEST_BUILD) && ctest --output-on-failure -j $(CTEST_JOBS) -E '^test_package$$'

# The two trees built beside the tests write their output to a log, printed when they fail.
tsan-tree:
	cmake -S . -B $(TSAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DVOXTIDE_TSAN=ON -DVOXTIDE_TESTS=ON > $(TSAN_BUILD).log 2>&1 \
	  && nice -n 15 cmake --build $(TSAN_BUILD) -j $(JOBS) --target voxtide_threaded_tests >> $(TSAN_BUILD).log 2>&1 \
	  || { tail -n 60 $(TSAN_BUILD).log; echo "the ThreadSanitizer tree did not build: $(TSAN_BUILD).log"; exit 1; }
	@echo "the ThreadSanitizer tree is built"

deb-beside:
	nice -n 15 $(MAKE) --no-print-directory deb-package > $(DEB_BUILD).log 2>&1 \
	  || { tail -n 60 $(DEB_BUILD).log; echo "the Debian package did not build: $(DEB_BUILD).log"; exit 1; }
	@echo "the Debian package is built"

test-threads:
	cd $(TSAN_BUILD) && ctest --output-on-failure -j $(CTEST_JOBS) -L threads

test-package:
	cd $(TEST_BUILD) && ctest --output-on-failure -R '^test_package$$'

bench: deps
	cmake -S . -B $(BENCH_BUILD) -DCMAKE_BUILD_TYPE=Release -DVOXTIDE_BENCH=ON
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	bash bench/run_all.sh $(BENCH_BUILD)

# The Debian package, voxtide_<version>_amd64.deb in $(DEB_BUILD)/, built with debhelper
# from a copy of the tree (dpkg-buildpackage writes beside the tree it builds), then
# checked by lintian.
deb: deps
	$(MAKE) --no-print-directory deb-package

deb-package:
	rm -rf $(DEB_BUILD)
	mkdir -p $(DEB_BUILD)/voxtide
	tar --exclude='./build*' --exclude=./.git --exclude=./.ci -cf - . | tar -xf - -C $(DEB_BUILD)/voxtide
	cd $(DEB_BUILD)/voxtide && DEB_BUILD_OPTIONS="parallel=$(JOBS)" dpkg-buildpackage -us -uc -b
	lintian --fail-on error $(DEB_BUILD)/voxtide_*.deb

# Installs for the current user: the program under $(PREFIX)/lib/voxtide, the launcher
# $(PREFIX)/bin/voxtide, a desktop entry and the icon.
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# Removes what `make install` put there (the Debian packages stay). The event list kept
# beside the program, $(PREFIX)/lib/voxtide/Voxtide_default.csv, is left, and so is the
# folder when it holds it.
uninstall:
	rm -f $(PREFIX)/bin/voxtide $(PREFIX)/share/applications/voxtide.desktop \
	      $(PREFIX)/share/icons/hicolor/scalable/apps/voxtide.svg \
	      $(PREFIX)/share/metainfo/example.voxtide.Voxtide.metainfo.xml $(PREFIX)/share/man/man1/voxtide.1 \
	      $(PREFIX)/lib/voxtide/voxtide $(PREFIX)/lib/voxtide/voxtide-flite.so
	rm -rf $(PREFIX)/lib/voxtide/lang
	rmdir $(PREFIX)/lib/voxtide 2>/dev/null || true

clean:
	rm -rf $(BUILD) $(TEST_BUILD) $(BENCH_BUILD) $(TSAN_BUILD) $(DEB_BUILD)
