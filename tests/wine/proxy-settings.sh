# Sourced by the scripts under Wine: the current user's proxy settings, as
# Windows' own settings write them (the values under Internet Settings and
# the binary DefaultConnectionSettings, which Wine reads), imported in one
# step. Automatic detection stays off.
#
#   set_proxy_settings WINE_LOADER WORK_FOLDER PROXY BYPASS
#
# An empty PROXY means a direct connection.

# A 32-bit number as the registry's little-endian hex bytes: "46,00,00,00".
registry_dword_bytes() {
  printf '%02x,%02x,%02x,%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255))
}

registry_text_bytes() { printf '%s' "$1" | od -An -tx1 -v | tr -s ' \n' ',' | sed 's/^,//; s/,$//'; }

set_proxy_settings() {
  local wine=$1 work=$2 proxy=$3 bypass=$4 flags=1 enable=0 bytes
  if [ -n "$proxy" ]; then
    flags=3
    enable=1
  fi
  # Version, a counter, the flags (1 direct, 2 proxy), the proxy, the bypass
  # list and an empty script address, each with its length before it.
  bytes="$(registry_dword_bytes 70),$(registry_dword_bytes 1),$(registry_dword_bytes $flags)"
  bytes="$bytes,$(registry_dword_bytes ${#proxy})"
  [ -n "$proxy" ] && bytes="$bytes,$(registry_text_bytes "$proxy")"
  bytes="$bytes,$(registry_dword_bytes ${#bypass})"
  [ -n "$bypass" ] && bytes="$bytes,$(registry_text_bytes "$bypass")"
  bytes="$bytes,$(registry_dword_bytes 0),00,00,00,00,00,00,00,00,00,00,00,00,00,00,00,00"
  cat >"$work/proxy-settings.reg" <<REG
REGEDIT4

[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings]
"ProxyEnable"=dword:0000000$enable
"ProxyServer"="$proxy"
"ProxyOverride"="$bypass"

[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings\\Connections]
"DefaultConnectionSettings"=hex:$bytes
REG
  "$wine" regedit /S "$(windows_path "$work/proxy-settings.reg")" >>"$work/reg.out" 2>&1
}

windows_path() { printf 'Z:%s' "${1//\//\\}"; }
