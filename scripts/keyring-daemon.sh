# shellcheck shell=bash
# Sourced by the scripts that give tests a gnome-keyring of their own on a session bus.
#   start_keyring ADDRESS LOG [ENV...]   starts gnome-keyring-daemon, unlocked, serving the Secret
#                                        Service on the bus at ADDRESS (run under `env ENV...`; its
#                                        output in LOG), and returns once it owns its name there;
#                                        sets keyring_pid. Fails, saying why, when it does not.
#   end_process PID                      ends PID and waits until it has ended (it need not be ours)
#   bus_owner_pid ADDRESS NAME           the process number of NAME's owner; fails while it has none
#
# The keyring runs in the foreground, as a child of the caller: its number is known from the start,
# so it can be ended on every path, and the bus then shows that this keyring is the one that serves
# the name. Started as a daemon, it would fork away with every descriptor it inherited (a pipe that
# the caller's caller reads would never end) and outlive its bus.

keyring_pid=

bus_owner_pid() {
  DBUS_SESSION_BUS_ADDRESS=$1 gdbus call --session --dest org.freedesktop.DBus \
    --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.GetConnectionUnixProcessID "$2" \
    2>/dev/null | sed -n 's/^(uint32 \([0-9]*\),)$/\1/p' | grep .
}

# Whether the process still runs; a zombie has ended (an orphan's may be reaped late here).
process_running() {
  local state
  state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

end_process() {
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 200); do
    process_running "$pid" || return 0
    sleep 0.05
  done
  kill -KILL "$pid" 2>/dev/null || true
}

start_keyring() {
  local address=$1 log=$2 owner=
  shift 2
  printf %s "mossgate-test" | env "$@" DBUS_SESSION_BUS_ADDRESS="$address" \
    gnome-keyring-daemon --foreground --unlock --components=secrets >"$log" 2>&1 3>&- &
  keyring_pid=$!
  for _ in $(seq 1 200); do
    # No owner yet is no failure: the keyring takes its name a moment after it starts.
    owner=$(bus_owner_pid "$address" org.freedesktop.secrets) || owner=
    [ -n "$owner" ] && break
    process_running "$keyring_pid" || break
    sleep 0.05
  done
  [ "$owner" = "$keyring_pid" ] && return 0
  echo "gnome-keyring (process $keyring_pid) did not take org.freedesktop.secrets on $address" \
    "(its owner: ${owner:-none}); its output: $(cat "$log" 2>/dev/null)" >&2
  return 1
}
