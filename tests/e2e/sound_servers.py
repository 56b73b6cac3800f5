"""Real sound servers for the peers of an end-to-end run: each peer gets a
server of its own in its own runtime folder, where the program's ALSA
default finds it ($XDG_RUNTIME_DIR/pulse/native). Every server has a null
sink "speaker" (the default sink: what the program plays, recorded from
its monitor) and a null sink "mic" whose monitor is the default source (the
microphone, fed by playing a WAV file into "mic")."""
import os
import re
import shutil
import subprocess
import time

import qv_e2e

KINDS = {
    "pulseaudio": ["pulseaudio", "pactl", "pacat"],
    "pipewire": ["pipewire", "wireplumber", "pipewire-pulse", "dbus-daemon", "pactl", "pacat"],
}


def missing(kind):
    return [p for p in KINDS[kind] if shutil.which(p) is None]


class SoundServer:
    def __init__(self, kind, peer):
        self.kind = kind
        self.peer = peer
        self.run = os.path.join(peer.home, "run")
        self.procs = []
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.path.join(peer.home, "home"),
            "XDG_RUNTIME_DIR": self.run,
            "XDG_CONFIG_HOME": os.path.join(peer.home, "config"),
            "XDG_STATE_HOME": os.path.join(peer.home, "state"),
            "PULSE_RUNTIME_PATH": os.path.join(self.run, "pulse"),
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=" + os.path.join(self.run, "bus"),
            "DISABLE_RTKIT": "1",
            "LANG": "C.UTF-8",
        }
        self.log = open(os.path.join(peer.home, "%s.log" % kind), "wb")

    def _spawn(self, *cmd):
        self.procs.append(subprocess.Popen(cmd, env=self.env, stdout=self.log,
                                           stderr=subprocess.STDOUT,
                                           preexec_fn=qv_e2e._die_with_parent))

    def start(self):
        os.makedirs(os.path.join(self.run, "pulse"), mode=0o700, exist_ok=True)
        if self.kind == "pulseaudio":
            # Root runs a per-user server only without a daemon and with the
            # modules named here; no session bus, no autospawn.
            self._spawn("pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                        "--use-pid-file=no", "-L",
                        "module-native-protocol-unix auth-anonymous=1 socket=%s" %
                        os.path.join(self.run, "pulse", "native"),
                        "-L", "module-null-sink sink_name=speaker",
                        "-L", "module-null-sink sink_name=mic")
            self._wait(lambda: "Server Name" in self.pactl("info"), "the server answers")
        else:
            # WirePlumber wants a session bus; PipeWire runs headless beside it.
            self._spawn("dbus-daemon", "--session", "--nofork", "--nopidfile",
                        "--address=" + self.env["DBUS_SESSION_BUS_ADDRESS"])
            self._wait(lambda: os.path.exists(os.path.join(self.run, "bus")), "the bus")
            self._spawn("pipewire")
            self._wait(lambda: os.path.exists(os.path.join(self.run, "pipewire-0")), "pipewire")
            self._spawn("wireplumber")
            self._spawn("pipewire-pulse")
            self._wait(lambda: "PipeWire" in self.pactl("info"), "pipewire-pulse")
            for sink in ("speaker", "mic"):
                self.pactl("load-module", "module-null-sink", "sink_name=" + sink)
        self._wait(lambda: self._defaults_set(), "speaker and mic as the defaults")
        return self

    def _defaults_set(self):
        # The session manager may take a moment to accept them: ask again.
        info = self.pactl("info")
        if "Default Sink: speaker" in info and "Default Source: mic.monitor" in info:
            return True
        self.pactl("set-default-sink", "speaker")
        self.pactl("set-default-source", "mic.monitor")
        return False

    def _wait(self, condition, what, timeout=60):
        deadline = time.monotonic() + timeout
        while not condition():
            for p in self.procs:
                if p.poll() is not None:
                    raise AssertionError("%s %s ended while waiting for %s; see %s" % (
                        self.kind, p.args[0], what, self.log.name))
            if time.monotonic() > deadline:
                raise AssertionError("%s: no %s within %gs" % (self.kind, what, timeout))
            time.sleep(0.1)

    def pactl(self, *args):
        r = subprocess.run(["pactl"] + list(args), env=self.env, capture_output=True, text=True,
                           timeout=30)
        return r.stdout

    def streams(self):
        """The application names of the streams that play on the server."""
        return re.findall(r'application\.name = "([^"]*)"', self.pactl("list", "sink-inputs"))

    def play_into_mic(self, wav):
        """Plays wav into the mic sink at the server's own pace."""
        self._spawn("pacat", "--playback", "--device=mic", "--file-format=wav", wav)

    def record_speaker(self, path):
        """Records the speaker's monitor as raw 8 kHz 16-bit mono into path;
        returns the recorder, to be ended with SIGINT. A recorder of the
        default latency would make the null sink run in seconds-long steps,
        so that a short underrun of the program shows as a long gap."""
        out = open(path, "wb")
        p = subprocess.Popen(["pacat", "--record", "--device=speaker.monitor", "--raw",
                              "--format=s16le", "--rate=8000", "--channels=1",
                              "--latency-msec=20"],
                             env=self.env, stdout=out, stderr=self.log,
                             preexec_fn=qv_e2e._die_with_parent)
        out.close()
        return p

    def stop(self):
        for p in reversed(self.procs):
            if p.poll() is None:
                p.terminate()
        for p in reversed(self.procs):
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait()
        self.procs = []
        self.log.close()
