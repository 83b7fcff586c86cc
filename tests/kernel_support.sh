# shellcheck shell=bash
# What tests/kernel_faults.sh does around the boot: it keeps the target's Debian packages in a cache
# that heals, and it reads the guest's results off its console. Sourced by it, and by
# tests/kernel_support_test.sh, which runs both against fixtures.
#
#   kernel_packages CACHE ARCH SOURCES KERNEL:PATH PACKAGE:PATH...
#       makes the folder CACHE hold, unpacked, PATH (a pattern of tar's) of each package of the
#       Debian architecture ARCH:
#       KERNEL is a meta-package, resolved to the kernel it depends on; SOURCES is an apt sources
#       list, or empty for the machine's own. It sets `debs`, the files in $CACHE/debs, and
#       `unpacked`, the folders they are unpacked in, in the order given. The indexes are refreshed
#       only when they are older than a day or the cache lacks a package they name, or holds one
#       whose SHA-256 is not theirs, which is then fetched again. Without the archive it uses the
#       packages last resolved, unchecked, and says so; without those it skips (status 77, "SKIP:
#       REASON"). One caller at a time per CACHE.
#   guest_results CONSOLE RESULTS STATUS
#       reads the frames of the console output CONSOLE into the folder RESULTS: a line
#       "@@ KIND|NAME|ENDED|OUT|ERR" (standard output and error in base64) into NAME.ended,
#       NAME.out and NAME.err, and "@@ KIND|VALUE" into a file KIND. When the guest printed no
#       "@@ END", it says "the guest did not finish", with the emulator's exit STATUS and the
#       console's last lines or that it is empty, and returns 1.

# How old the indexes may grow: a new security release of a kernel is found within a day.
index_minutes=$((24 * 60))

# Whether FILE is there with the SHA-256 DIGEST.
has_digest() { [[ -f "$1" ]] && [[ $(sha256sum <"$1") == "$2  -" ]]; }

# Sets `debs` and `digests` from the indexes, for the packages named in `wanted`, the kernel
# resolved; returns 1, after a word on standard error, when the indexes lack one.
resolve_packages() {
  local package kernel record file digest
  debs=() digests=()
  kernel=$(apt-cache "${apt_options[@]}" depends "${wanted[0]%%:*}" 2>/dev/null |
    sed -n 's/^ *Depends: \(linux-image-[^ ]*\).*/\1/p' | head -n 1) || true
  [[ -n "$kernel" ]] || { echo "the indexes name no kernel for ${wanted[0]%%:*} ($apt_arch)" >&2; return 1; }
  for package in "$kernel" "${wanted[@]:1}"; do
    package=${package%%:*}
    record=$(apt-cache "${apt_options[@]}" show --no-all-versions "$package" 2>/dev/null) || true
    file=$(sed -n 's|^Filename: .*/||p' <<<"$record")
    digest=$(sed -n 's/^SHA256: //p' <<<"$record")
    [[ -n "$file" && -n "$digest" ]] || { echo "the indexes have no $package for $apt_arch" >&2; return 1; }
    debs+=("$file") digests+=("$digest")
  done
  resolved_kernel=$kernel
}

# Whether the cache holds every package of `debs` as the indexes' digest says.
cached_as_indexed() {
  local n
  for n in "${!debs[@]}"; do has_digest "$cache/debs/${debs[n]}" "${digests[n]}" || return 1; done
}

kernel_packages() {
  cache=$1 apt_arch=$2
  local sources=$3 n file log=$1/apt.log start=$SECONDS
  wanted=("${@:4}")
  mkdir -p "$cache/lists/partial" "$cache/apt/archives/partial" "$cache/debs" "$cache/unpacked"
  # apt's own options for a state of its own: these sources, this architecture alone, no status
  # of installed packages.
  apt_options=(-o "APT::Architecture=$apt_arch" -o "APT::Architectures=$apt_arch"
    -o "Dir::State::Lists=$cache/lists" -o "Dir::Cache=$cache/apt" -o Dir::State::status=/dev/null)
  [[ -z "$sources" ]] || apt_options+=(-o "Dir::Etc::SourceList=$sources" -o Dir::Etc::SourceParts=/nonexistent)
  exec 9>"$cache/lock"
  flock 9
  local resolved=$cache/resolved-${wanted[0]%%:*}
  if [[ -n $(find "$cache/refreshed" -mmin "-$index_minutes" 2>/dev/null) ]] &&
    resolve_packages 2>/dev/null && cached_as_indexed; then
    echo "the cache holds ${debs[*]}, as the indexes of $(date -r "$cache/refreshed" '+%F %R') name them"
  elif apt-get "${apt_options[@]}" --error-on=any update >"$log" 2>&1; then
    touch "$cache/refreshed"
    resolve_packages || exit 1
    for n in "${!debs[@]}"; do
      file=${debs[n]}
      has_digest "$cache/debs/$file" "${digests[n]}" && continue
      [[ ! -e "$cache/debs/$file" ]] || echo "the cached $file is not the one the index names: fetching it again"
      # Into a folder of its own, since apt names the file after the version with its epoch; apt
      # checks what it downloads against the index.
      rm -rf "$cache/debs/partial" "$cache/unpacked/$file" && mkdir "$cache/debs/partial"
      (cd "$cache/debs/partial" && apt-get "${apt_options[@]}" download "${file%%_*}" >"$log" 2>&1) ||
        { cat "$log"; echo "failed to download ${file%%_*} for $apt_arch"; exit 1; }
      mv "$cache/debs/partial/"*.deb "$cache/debs/$file"
      echo "downloaded $file ($(du -k "$cache/debs/$file" | cut -f1) KiB)"
    done
    printf '%s\n' "${debs[@]}" >"$resolved"
    # What no suite of this cache resolved to any more, an older release's files, goes.
    for file in "$cache"/debs/*.deb; do
      cat "$cache"/resolved-* | grep -qxF "${file##*/}" || rm -rf "$file" "$cache/unpacked/${file##*/}"
    done
    echo "resolved ${wanted[0]%%:*} to $resolved_kernel in indexes refreshed now, and fetched what the cache lacked, in $((SECONDS - start)) s"
  elif [[ -s "$resolved" ]] && mapfile -t debs <"$resolved" && (cd "$cache/debs" && ls "${debs[@]}" >/dev/null 2>&1); then
    echo "the package archive cannot be reached ($(tail -n 1 "$log")): using the cache unchecked, ${debs[*]}"
  else
    echo "SKIP: the package archive cannot be reached and the cache holds no ${wanted[0]%%:*}: $(tail -n 1 "$log")"
    exit 77
  fi
  # Each package unpacked once, in the cache: of each only what the guest takes from it.
  unpacked=()
  for n in "${!debs[@]}"; do
    file=${debs[n]}
    if [[ ! -d "$cache/unpacked/$file" ]]; then
      rm -rf "$cache/unpacked/$file.partial"
      mkdir "$cache/unpacked/$file.partial"
      dpkg-deb --fsys-tarfile "$cache/debs/$file" | tar -x --wildcards -C "$cache/unpacked/$file.partial" "${wanted[n]#*:}" ||
        { echo "cannot unpack ${wanted[n]#*:} of $cache/debs/$file"; exit 1; }
      mv "$cache/unpacked/$file.partial" "$cache/unpacked/$file"
    fi
    unpacked+=("$cache/unpacked/$file")
  done
  flock -u 9
}

guest_results() {
  local console=$1 results=$2 status=$3 kind name ended out err
  mkdir -p "$results"
  # No frame at all is a guest that printed none: grep's status must not end the caller here.
  { tr -d '\r' <"$console" | grep -o '@@ .*' || true; } | while IFS='|' read -r kind name ended out err; do
    case $kind in
      "@@ PROGRAM" | "@@ FAULTS")
        echo "$ended" >"$results/$name.ended"
        base64 -d <<<"$out" >"$results/$name.out"
        base64 -d <<<"$err" >"$results/$name.err"
        ;;
      "@@ PAGESIZE" | "@@ RELEASE" | "@@ END") echo "$name" >"$results/${kind#@@ }" ;;
    esac
  done
  [[ ! -e "$results/END" ]] || return 0
  if grep -q '[^[:space:]]' "$console"; then
    echo "the guest did not finish (the emulator's status $status); the console's last lines:"
    tr -d '\r' <"$console" | tail -n 20 | sed 's/^/  /'
  else
    echo "the guest did not finish (the emulator's status $status), and printed nothing on the console"
  fi
  return 1
}
