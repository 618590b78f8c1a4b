# Sourced by scripts/run and scripts/test: installs the Debian packages that are missing.
need_packages() {
  local missing=()
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    if [ "$(id -u)" -ne 0 ]; then
      echo "Missing packages need root: apt-get install ${missing[*]}" >&2
      exit 1
    fi
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
  fi
}

BUILD_PACKAGES=(cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev)
RUN_PACKAGES=(tidy csstidy fonts-noto-cjk xdg-utils)
TEST_PACKAGES=(libgtest-dev libgmock-dev xvfb xauth clang-14 libclang-rt-14-dev)
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64 wine64 wine locales)
