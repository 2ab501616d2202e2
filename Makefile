# The two set-up commands of the README:
#   make play   install what is missing, build, generate the data, start the game
#   make test   install what is missing, build every preset, run all tests
JOBS ?= $(shell nproc)

.PHONY: play programs test deps build build-asan build-fuzz clean format

deps:
	@bash scripts/install-deps.sh

# A build folder that an older checkout configured with another generator
# is configured anew, and everything is compiled again.
define fresh_generator
	@if [ -f $(1)/CMakeCache.txt ] && [ ! -f $(1)/build.ninja ]; then \
		rm -rf $(1)/CMakeCache.txt $(1)/CMakeFiles; \
	fi
endef

build: deps
	$(call fresh_generator,build)
	cmake --preset default
	cmake --build --preset default -j $(JOBS)

# The programs and the data pack only; `make build` and `make test` build
# every test and benchmark program as well.
# A build folder that holds build.ninja is configured already: Ninja itself
# runs CMake again when a CMakeLists.txt changes.
programs: deps
	$(call fresh_generator,build)
	@[ -f build/build.ninja ] || cmake --preset default
	@ninja -C build -j $(JOBS) vantrel_programs

play: programs
	@if [ -x build/game/Vantrel ]; then \
		cd build/game && exec ./Vantrel; \
	else \
		echo "build/game/Vantrel is missing"; \
		exit 1; \
	fi

test: deps
	bash scripts/check-format.sh
	$(call fresh_generator,build)
	cmake --preset default
	cmake --build --preset default -j $(JOBS)
	ctest --preset default
	ctest --preset long
	$(call fresh_generator,build-asan)
	cmake --preset asan
	cmake --build --preset asan -j $(JOBS)
	ctest --preset asan
	$(call fresh_generator,build-fuzz)
	cmake --preset fuzz
	cmake --build --preset fuzz -j $(JOBS)
	ctest --preset fuzz --no-tests=ignore

clean:
	rm -rf build build-asan build-fuzz

# Lays out every source as .clang-format says (make test checks it).
format:
	git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp' | xargs -0 -n 50 clang-format -i --style=file
