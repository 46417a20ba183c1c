# Makes sure the Debian packages named as arguments are installed: as root it
# installs the missing ones with apt-get (once, idempotent); otherwise it says
# which to install and fails.
ensure_packages() {
  local missing=()
  local package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
  else
    echo "missing Debian packages; install them with:" >&2
    echo "  sudo apt-get install ${missing[*]}" >&2
    return 1
  fi
}

# What building and testing needs (lld links the static parmpatch and
# parmdump, which start sooner for its layout; GNU ld does where it is not).
BUILD_PACKAGES=(cmake ninja-build g++ libgtest-dev libgmock-dev libncurses-dev pkg-config scdoc
  libcli11-dev nlohmann-json3-dev lld)
TEST_PACKAGES=(clang tmux time python3 man-db groff-base fusefat dosfstools bash-completion srecord
  make git)
# What building and checking the Debian package needs.
PACKAGE_PACKAGES=(debhelper dpkg-dev lintian autopkgtest)
# What cross-building the Windows programs and testing them under Wine needs.
# fusefat and dosfstools: the FAT disk mapped as a drive letter; srecord: srec_cat
# reads the records the Windows build writes.
WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine64 zip unzip man-db
  groff-base bsdextrautils fusefat dosfstools srecord)
