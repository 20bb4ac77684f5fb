# Shared by scripts/play and scripts/test: packages, paths and step headers.
# Sourced, not run.

ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
JOBS=${JOBS:-$(nproc)}

# Everything comes from Debian's packages; nothing is vendored.
NATIVE_PACKAGES=(cmake ninja-build g++ pkg-config libglm-dev libstb-dev libgtest-dev libbenchmark-dev libopenal-dev
    libglfw3-dev libgl-dev libgl1-mesa-dri)
# The window tests run on a virtual display with Mesa's software renderer.
DISPLAY_PACKAGES=(xvfb xauth)
# The window tests' virtual display: big enough for a 540 x 960 window.
XVFB_SCREEN='-screen 0 1280x1024x24'
# The browser build: emscripten, whose JS optimiser needs acorn, Node to run the result, and
# fontTools to keep only the glyphs of the page's font.
WASM_PACKAGES=(emscripten node-acorn nodejs python3-fonttools)
# The browser test: Debian's chromium (no browser download), driven by playwright-core from npm.
BROWSER_PACKAGES=(chromium)
# The fuzz targets: clang, and libFuzzer with the sanitizer runtimes of compiler-rt.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)

step() {
    printf '\n==> %s\n' "$*"
}

die() {
    printf '%s: %s\n' "$(basename "$0")" "$*" >&2
    exit 1
}

# Installs those of the given packages that are not installed yet. apt-get update
# runs only when the package lists are empty or the install fails, so a machine
# that has everything touches no network.
ensure_packages() {
    local missing=() p
    for p in "$@"; do
        if [[ $(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null) != installed ]]; then
            missing+=("$p")
        fi
    done
    ((${#missing[@]})) || return 0

    local as_root=()
    if ((EUID != 0)); then
        command -v sudo >/dev/null || die "missing packages: ${missing[*]} (install them as root: there is no sudo)"
        as_root=(sudo)
    fi
    local apt=("${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get -y -q)

    step "installing ${missing[*]}"
    if ! compgen -G '/var/lib/apt/lists/*_Packages*' >/dev/null; then
        "${apt[@]}" update
    fi
    if ! "${apt[@]}" install --no-install-recommends "${missing[@]}"; then
        "${apt[@]}" update
        "${apt[@]}" install --no-install-recommends "${missing[@]}"
    fi
}

# The browser test's npm packages, installed under build/ from the lockfile in tests/browser
# (again only when the lockfile changed). No browser is downloaded: the test uses chromium.
ensure_browser_test_modules() {
    local src="$ROOT/tests/browser" dir="$ROOT/build/browser-test"
    if [[ -d $dir/node_modules/playwright-core ]] && cmp -s "$src/package-lock.json" "$dir/package-lock.json"; then
        return 0
    fi
    # Some Node packages bring their own npm and refuse Debian's: only a missing command installs it.
    command -v npm >/dev/null || ensure_packages npm
    step "installing playwright-core (npm, from tests/browser/package-lock.json)"
    mkdir -p "$dir"
    cp "$src/package.json" "$src/package-lock.json" "$dir/"
    (cd "$dir" && PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
}

# Debian ships emscripten's cache of system libraries ready-made and frozen, so it is
# only read. An emscripten that builds its cache on first use needs a writable one:
# where the default is not writable for this user, keep one under build/.
use_writable_emscripten_cache() {
    local cache frozen
    cache=$(em-config CACHE)
    frozen=$(em-config FROZEN_CACHE)
    if [[ $frozen != True && ! -w $cache ]]; then
        export EM_CACHE="$ROOT/build/em-cache"
        mkdir -p "$EM_CACHE"
        step "emscripten cache: $EM_CACHE"
    fi
}
