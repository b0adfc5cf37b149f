# Shared by scripts/run and scripts/test: package installation and the build.
set -euo pipefail

repo_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Installs the Debian packages listed in scripts/packages that are missing.
# Without root it prints the exact command and stops, since apt-get needs it.
ensure_packages() {
    local wanted missing=()
    mapfile -t wanted < <(sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$repo_root/scripts/packages")
    for pkg in "${wanted[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local cmd="apt-get update && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing Debian packages. Run as root:" >&2
        echo "  $cmd" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}" >&2
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The Release build that scripts/run starts and scripts/package installs from:
# one build directory for both, hardened as Debian builds its packages.
release_dir=$repo_root/build/release
release_args=(-DQV_BUILD_TESTS=OFF -DQV_BUILD_BENCH=OFF
    "-DCMAKE_CXX_FLAGS=-D_FORTIFY_SOURCE=2 -fstack-protector-strong -fstack-clash-protection -fcf-protection"
    "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro -Wl,-z,now")

# configure_only BUILD_DIR BUILD_TYPE [extra cmake args...]
configure_only() {
    local dir=$1 type=$2 launcher=()
    shift 2
    # A compiler cache makes rebuilds in fresh clones (CI, worktrees) cheap.
    if command -v ccache >/dev/null; then
        launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
        export CCACHE_BASEDIR=$repo_root CCACHE_NOHASHDIR=1
    fi
    cmake -S "$repo_root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@" >/dev/null
}

# configure_and_build BUILD_DIR BUILD_TYPE [extra cmake args...]
configure_and_build() {
    configure_only "$@"
    cmake --build "$1" -j "$(nproc)"
}
