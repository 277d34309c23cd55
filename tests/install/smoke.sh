# Shared checks of the install tests (sourced).

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

app_id=io.github.corvala.Corvala

# The arguments every install test takes, BUILD_DIR WORK_DIR VERSION, into $build, $work and
# $version; WORK_DIR starts empty.
take_arguments() {
  build=$1
  work=$2
  version=$3
  rm -rf "$work"
  mkdir -p "$work"
}

# An install under PREFIX (a prefix, or the package's usr): the FILES named relative to it are
# there, the hicolor icons have their sizes and the desktop files pass their validators.
check_install() {
  local prefix=$1 f
  shift
  for f in "$@"; do
    [ -f "$prefix/$f" ] || fail "not installed: $f"
  done
  check_icon_sizes "$prefix/share/icons/hicolor"
  check_desktop_files "$prefix/share"
}

# The hicolor PNG sizes, each as large as its directory says (read from the PNG header).
check_icon_sizes() {
  local hicolor=$1 size png width height
  for size in 16 22 24 32 48 64 128 256; do
    png=$hicolor/${size}x${size}/apps/$app_id.png
    [ -f "$png" ] || fail "no icon of $size pixels"
    width=$(od -An -tu1 -j16 -N4 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    height=$(od -An -tu1 -j20 -N4 "$png" | awk '{print $1*16777216+$2*65536+$3*256+$4}')
    [ "$width" = "$size" ] && [ "$height" = "$size" ] || fail "$png is ${width}x$height"
  done
}

# The desktop entry and the AppStream metainfo pass the desktop's own validators.
check_desktop_files() {
  local share=$1 out
  out=$(desktop-file-validate "$share/applications/$app_id.desktop" 2>&1) || fail "desktop entry: $out"
  [ -z "$out" ] || fail "desktop entry: $out"
  out=$(appstreamcli validate --no-net --explain "$share/metainfo/$app_id.metainfo.xml" 2>&1) || fail "metainfo: $out"
}

# Runs PROGRAM (of version $version) with nothing of the build's or the tests' environment: --version and --help without a
# display, then the self-test, which must find the help file and the clips beside the program.
smoke_test() {
  local program=$1 work=$2 out resources
  resources=$(cd "$(dirname "$program")/.." && pwd)/share/corvala
  mkdir -p "$work/home" "$work/runtime"
  chmod 700 "$work/runtime"
  local clean=(env -i "HOME=$work/home" "XDG_RUNTIME_DIR=$work/runtime" "PATH=/usr/bin:/bin" "CORVALA_NO_KEYRING=1")
  out=$("${clean[@]}" "$program" --version 2>&1) || fail "--version: $out"
  grep -qxF "Corvala $version" <<<"$out" || fail "--version printed: $out"
  out=$("${clean[@]}" "$program" --help 2>&1) || fail "--help: $out"
  grep -q -- "--self-test" <<<"$out" || fail "--help printed: $out"
  out=$("${clean[@]}" QT_QPA_PLATFORM=offscreen "$program" --self-test 2>&1) ||
    fail "--self-test: $out"
  grep -qF "self-test: help.rtf and 4 clips found in $resources" <<<"$out" || fail "--self-test printed: $out"
}
