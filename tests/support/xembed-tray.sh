# Sourced by the end-to-end scripts that need a real XEmbed tray, after
# e2e-common.sh: the platform's tray host as a bar of 120 × 24 pixels at the
# screen's top left, in the colour given, its first icon at 0,0. Debian 12 and
# 13 have trayer; sid has only stalonetray. $tray_host names the one started;
# a platform with neither fails the test.
#   start_xembed_tray RRGGBB
start_xembed_tray() {
  local colour=$1
  if command -v trayer >/dev/null; then
    tray_host=trayer tray_window=panel
    trayer --edge top --align left --widthtype pixel --width 120 --height 24 --SetDockType true \
      --transparent true --alpha 0 --tint "0x$colour" >/dev/null 2>&1 &
  elif command -v stalonetray >/dev/null; then
    # Five slots of 24 pixels, kept when icons come and go.
    tray_host=stalonetray tray_window=stalonetray
    stalonetray --geometry 5x1+0+0 --icon-size 24 --slot-size 24 --no-shrink --background "#$colour" \
      --window-type dock >/dev/null 2>&1 &
  else
    fail "no XEmbed tray host here: neither trayer nor stalonetray is installed"
  fi
  pids+=($!)
  settle xembed_tray_shown
}
xembed_tray_shown() { xwininfo -root -tree 2>/dev/null | grep -q "\"$tray_window\""; }
