#!/bin/sh
# make ssh: the device of make run, reached by SSH on loopback. Its daemon
# runs in the background and an sshd of its own (host key, client key and
# configuration under build/ssh) in the foreground until Ctrl-C; every login
# runs the shell on the device. The machine's own SSH configuration and
# accounts are left alone: where sshd, run as root, finds no account of its
# own for privilege separation, it is lent one in a private mount namespace.
set -e
BIN="$LUMBRIX_BUILD/bin"
DIR="$LUMBRIX_BUILD/ssh"
PORT="${PORT:-2222}"
[ -f "$ROOT/etc/device-info" ] && [ -d "$ROOT/home/cli/menu" ] || "$BIN/mkroot" "$ROOT"
mkdir -p "$DIR"
chmod 700 "$DIR"
for key in host_key client_key; do
  [ -f "$DIR/$key" ] || ssh-keygen -q -t ed25519 -N '' -C '' -f "$DIR/$key"
done
cp "$DIR/client_key.pub" "$DIR/authorized_keys"
echo "[127.0.0.1]:$PORT $(cat "$DIR/host_key.pub")" >"$DIR/known_hosts"
user=$(id -un)
cat >"$DIR/sshd_config" <<CONFIG
Port $PORT
ListenAddress 127.0.0.1
HostKey $DIR/host_key
PidFile none
AuthorizedKeysFile $DIR/authorized_keys
StrictModes no
UsePAM no
PasswordAuthentication no
KbdInteractiveAuthentication no
PubkeyAuthentication yes
PermitRootLogin prohibit-password
AllowUsers $user
PrintMotd no
PrintLastLog no
LogLevel ERROR
ForceCommand LUMBRIX_ROOT=$ROOT PATH=$ROOT/usr/local/bin:$ROOT/sbin:/usr/bin:/bin exec $BIN/cli
CONFIG

export LUMBRIX_ROOT="$ROOT"
"$BIN/confd" &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null' EXIT INT TERM

echo "device $ROOT; open a session with:"
echo "  ssh -tt -F /dev/null -i $DIR/client_key -o UserKnownHostsFile=$DIR/known_hosts -p $PORT $user@127.0.0.1"
if [ "$(id -u)" = 0 ]; then
  mkdir -p /run/sshd
  if ! getent passwd sshd >/dev/null; then
    { cat /etc/passwd; echo; getent passwd "$user"; echo "sshd:x:65534:65534::/run/sshd:/usr/sbin/nologin"; } >"$DIR/passwd"
    unshare -m sh -c "mount --bind '$DIR/passwd' /etc/passwd && exec /usr/sbin/sshd -D -e -f '$DIR/sshd_config'"
    exit
  fi
fi
/usr/sbin/sshd -D -e -f "$DIR/sshd_config"
