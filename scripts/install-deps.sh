#!/usr/bin/env bash
# Installs the Debian 12 packages that Voxtide needs to build, run and test.
# Only missing packages are installed; apt-get runs as root or through sudo.
#
# The Open JTalk voice (hts-voice-nitech-jp-atr503-m001) is in Debian's contrib area.
# When apt cannot find it, a sources entry for contrib is added that reuses the URIs,
# suites and signing key of the Debian sources already configured, and the voice is
# installed. VOXTIDE_NO_CONTRIB=1 skips that step; Japanese is then read by espeak-ng.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang-format
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev libqt6network6 qt6-translations-l10n
  libpulse-dev
  libespeak-ng-dev espeak-ng-data
  flite1-dev open-jtalk open-jtalk-mecab-naist-jdic mecab mecab-ipadic-utf8 libmecab-dev
  fonts-noto-cjk fonts-symbola
  xvfb xauth pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0 openbox x11-utils x11-apps xdotool
  openssl ca-certificates
  qt6-httpserver-dev qt6-websockets-dev libqrencode-dev libmosquitto-dev qtkeychain-qt6-dev
  chromium chromium-driver python3-selenium mosquitto mosquitto-clients
  debhelper dpkg-dev fakeroot lintian appstream desktop-file-utils
  qt6-wayland sway grim wtype xserver-xorg-core xserver-xorg-video-dummy x11-xserver-utils
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "$(id -u)" -eq 0 ]; then
  sudo=()
else
  sudo=(sudo)
fi

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

hts_voice=hts-voice-nitech-jp-atr503-m001
contrib_file=/etc/apt/sources.list.d/voxtide-contrib.sources

# The output is read whole before it is tested: grep -q would stop reading early, and
# under pipefail the writer's broken pipe would count as a failure.
installed() {
  [[ $(dpkg-query -W -f='${Status}' "$1" 2>/dev/null) == *'install ok installed'* ]]
}

# True when apt knows a version of the package that it could install.
available() {
  [[ $(apt-cache policy "$1" 2>/dev/null) == *'Candidate: '[^\(]* ]]
}

# "URI SUITE COMPONENT" for every package index whose Release file says it comes from
# Debian itself, as apt sees them now.
debian_indexes() {
  apt-cache policy | awk '
    /^ *-?[0-9]+ [a-z0-9+.-]+:[^ ]+ [^ ]+\/[^ ]+ / {
      uri = $2; sub(/\/+$/, "", uri)
      n = split($3, part, "/"); component = part[n]
      suite = substr($3, 1, length($3) - length(component) - 1)
      next
    }
    /^ +release / {
      if (uri != "" && $0 ~ /[ ,]o=Debian(,|$)/) print uri, suite, component
      uri = ""
    }' | sort -u
}

# deb822 stanzas for the contrib component of every configured Debian source that has
# main: the same URIs and suites, and its Signed-By field copied as it is. Reads the
# deb822 .sources files and the one-line sources.list files; no host name is assumed.
contrib_stanzas() {
  local wanted
  wanted=$(debian_indexes | awk '$3 == "main" { print $1 " " $2 }')
  [ -n "$wanted" ] || return 0
  local files=()
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$contrib_file" ] && files+=("$f")
  done
  [ ${#files[@]} -gt 0 ] || return 0
  awk -v wanted="$wanted" '
    BEGIN { n = split(wanted, w, "\n"); for (i = 1; i <= n; i++) debian[w[i]] = 1 }
    function bare(u) { sub(/\/+$/, "", u); return u }
    function emit(uris, suites, signedBy,    nu, ns, U, S, i, j, key, us, ss, seenU, seenS) {
      nu = split(uris, U, " "); ns = split(suites, S, " ")
      us = ""; ss = ""
      for (i = 1; i <= nu; i++)
        for (j = 1; j <= ns; j++) {
          key = bare(U[i]) " " S[j]
          if (!(key in debian) || (key in done)) continue
          done[key] = 1
          if (!(U[i] in seenU)) { seenU[U[i]] = 1; us = us " " U[i] }
          if (!(S[j] in seenS)) { seenS[S[j]] = 1; ss = ss " " S[j] }
        }
      if (us == "") return
      print "Types: deb"; print "URIs:" us; print "Suites:" ss; print "Components: contrib"
      if (signedBy != "") print signedBy
      print ""
    }
    function flush() {
      if (types ~ /(^|[ \t])deb([ \t]|$)/ && tolower(enabled) !~ /^[ \t]*no/) emit(uris, suites, signedBy)
      types = ""; uris = ""; suites = ""; enabled = ""; signedBy = ""; field = ""
    }
    FNR == 1 { flush() }
    FILENAME ~ /\.sources$/ {
      if ($0 ~ /^#/) next
      if ($0 ~ /^[ \t]*$/) { flush(); next }
      if ($0 ~ /^[ \t]/) {  # a continuation line belongs to the field above
        if (field == "signed-by") signedBy = signedBy "\n" $0
        else if (field == "uris") uris = uris " " $0
        else if (field == "suites") suites = suites " " $0
        next
      }
      field = tolower(substr($0, 1, index($0, ":") - 1))
      value = substr($0, index($0, ":") + 1)
      if (field == "types") types = value
      else if (field == "uris") uris = value
      else if (field == "suites") suites = value
      else if (field == "enabled") enabled = value
      else if (field == "signed-by") signedBy = "Signed-By:" value
      next
    }
    {
      sub(/#.*/, "")
      if ($1 != "deb") next
      i = 2; signedBy = ""
      if ($2 ~ /^\[/) {
        for (; i <= NF; i++) {
          option = $i; gsub(/[][]/, "", option)
          if (option ~ /^signed-by=/) signedBy = "Signed-By: " substr(option, 11)
          if ($i ~ /\]$/) { i++; break }
        }
      }
      if (i + 1 <= NF) emit($i, $(i + 1), signedBy)
      signedBy = ""
    }
    END { flush() }' "${files[@]}"
}

install_hts_voice() {
  installed "$hts_voice" && return 0
  if [ "${VOXTIDE_NO_CONTRIB:-}" = 1 ]; then
    echo "Not installing $hts_voice from Debian's contrib area (VOXTIDE_NO_CONTRIB=1): Japanese is read by espeak-ng."
    return 0
  fi
  if ! available "$hts_voice"; then
    if [ -z "$(debian_indexes | awk '$3 == "contrib"')" ]; then
      local stanzas
      stanzas=$(contrib_stanzas)
      if [ -z "$stanzas" ]; then
        echo "warning: no Debian source found to add the contrib area to; $hts_voice is not installed." >&2
        return 0
      fi
      echo "Adding Debian's contrib area for $hts_voice: $contrib_file"
      printf '# Debian'"'"'s contrib area, for the Open JTalk voice %s; added by Voxtide'"'"'s install-deps.sh.\n%s\n' \
        "$hts_voice" "$stanzas" | "${sudo[@]}" tee "$contrib_file" >/dev/null
    fi
    "${sudo[@]}" apt-get update -qq
  fi
  if ! available "$hts_voice"; then
    echo "warning: apt cannot find $hts_voice even with Debian's contrib area; it is not installed." >&2
    return 0
  fi
  echo "Installing $hts_voice from Debian's contrib area."
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "$hts_voice"
}

install_hts_voice
