"""A private desktop session for driving the real window from a test, run as
root inside the lab's scanner namespace: an Xvfb display, a D-Bus session bus
with the accessibility bus and an unlocked keyring, quorvalan-lookupd on the
namespace's loopback, and the application as an unprivileged user.

Every process is started here and stopped here by PID. This process makes
itself a child subreaper, so daemons that detach (the keyring, the
accessibility bus and its registry) become its children and are found and
stopped too."""
import ctypes
import json
import os
import pathlib
import select
import signal
import socket
import subprocess
import sys
import time

NOBODY_UID = 65534
NOGROUP_GID = 65534
APP_ID = "com.quorvalan.scanner"
PR_SET_CHILD_SUBREAPER = 36

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={path}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="root"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


class SessionError(Exception):
    pass


def run_within(main, seconds):
    """Runs a test's main with an overall time limit; the limit or a SIGTERM
    ends it as a failure with exit status 1, like any SessionError."""
    def give_up(signum, _frame):
        raise SessionError("gave up after the overall time limit" if signum == signal.SIGALRM else f"signal {signum}")

    signal.signal(signal.SIGALRM, give_up)
    signal.signal(signal.SIGTERM, give_up)
    signal.alarm(seconds)
    try:
        main()
    except SessionError as e:
        print(f"FAIL: {e}")
        sys.exit(1)


def wait_until(what, predicate, timeout, interval=0.05):
    """Polls predicate until it returns something truthy, at most timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise SessionError(f"timed out after {timeout:g} s waiting for {what}")
        time.sleep(interval)


def read_line(fd, what, timeout=15):
    """One line from a pipe, read to its end: a writer whose reader is gone too early dies of EPIPE."""
    data = b""
    deadline = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = deadline - time.monotonic()
        ready, _, _ = select.select([fd], [], [], max(left, 0))
        chunk = os.read(fd, 512) if ready else b""
        if not chunk:
            os.close(fd)
            raise SessionError(f"{what} did not report {'in time' if not ready else 'a line'}")
        data += chunk
    os.close(fd)
    return data.decode().strip()


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _children(pid):
    out = []
    for entry in pathlib.Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            stat = (entry / "stat").read_text()
        except OSError:
            continue
        # The command name may hold spaces and parentheses: fields follow the last ")".
        if int(stat[stat.rindex(")") + 2:].split()[1]) == pid:
            out.append(int(entry.name))
    return out


class Session:
    def __init__(self, scratch, log=print):
        self.scratch = pathlib.Path(scratch)
        self.scratch.mkdir(parents=True, exist_ok=True)
        self.log = log
        self.procs = []
        self.display = None
        self.bus = None
        self.home = None
        libc = ctypes.CDLL(None, use_errno=True)
        if libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0:
            raise SessionError("prctl(PR_SET_CHILD_SUBREAPER) failed")

    # ------------------------------------------------------------ helpers

    def user_dir(self, name, mode=0o700):
        path = self.scratch / name
        path.mkdir(parents=True, exist_ok=True)
        os.chown(path, NOBODY_UID, NOGROUP_GID)
        path.chmod(mode)
        return path

    def user_env(self, **extra):
        env = {
            "PATH": "/usr/local/bin:/usr/bin:/bin",
            "LANG": "C.UTF-8",
            "HOME": str(self.home),
            "XDG_RUNTIME_DIR": str(self.runtime),
            "XDG_CONFIG_HOME": str(self.home / ".config"),
            "XDG_DATA_HOME": str(self.home / ".local/share"),
            "XDG_CACHE_HOME": str(self.home / ".cache"),
        }
        if self.display:
            env["DISPLAY"] = self.display
        if self.bus:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus
        env.update({k: str(v) for k, v in extra.items()})
        return env

    def spawn(self, name, cmd, as_user=True, env=None, **kw):
        logfile = open(self.scratch / f"{name}.log", "ab")
        if as_user:
            kw.update(user=NOBODY_UID, group=NOGROUP_GID, extra_groups=[])
        proc = subprocess.Popen(cmd, env=env if env is not None else self.user_env(), stdin=kw.pop("stdin", subprocess.DEVNULL),
                                stdout=kw.pop("stdout", logfile), stderr=logfile, **kw)
        logfile.close()
        self.procs.append(proc)
        return proc

    def run(self, cmd, input=None, timeout=15, as_user=True, env=None):
        kw = dict(user=NOBODY_UID, group=NOGROUP_GID, extra_groups=[]) if as_user else {}
        done = subprocess.run(cmd, env=env if env is not None else self.user_env(), input=input, capture_output=True,
                              text=True, timeout=timeout, **kw)
        if done.returncode != 0:
            raise SessionError(f"{cmd[0]} failed ({done.returncode}): {done.stderr.strip()}")
        return done.stdout

    # ------------------------------------------------------------ pieces

    def start_desktop(self, width=1920, height=1080):
        """Xvfb, the session bus, the accessibility bus and a home for the user."""
        self.home = self.user_dir("home")
        self.runtime = self.user_dir("runtime")
        for sub in (".config", ".local/share", ".cache"):
            (self.home / sub).mkdir(parents=True, exist_ok=True)
            os.chown(self.home / sub, NOBODY_UID, NOGROUP_GID)
            os.chown((self.home / sub).parent, NOBODY_UID, NOGROUP_GID)

        # -displayfd: Xvfb picks a free display itself, so parallel sessions never collide.
        # -ac: the application runs as another user than this process.
        read_fd, write_fd = os.pipe()
        self.spawn("xvfb", ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{width}x{height}x24", "-ac", "-noreset",
                            "-nolisten", "tcp"], as_user=False, env={"PATH": "/usr/bin:/bin"}, pass_fds=[write_fd])
        os.close(write_fd)
        number = read_line(read_fd, "Xvfb")
        if not number.isdigit():
            raise SessionError("Xvfb did not report its display")
        self.display = f":{number}"

        busdir = self.user_dir("bus")
        config = self.scratch / "session-bus.conf"
        config.write_text(BUS_CONFIG.format(path=busdir / "socket"))
        read_fd, write_fd = os.pipe()
        self.spawn("dbus", ["dbus-daemon", "--nofork", f"--config-file={config}", f"--print-address={write_fd}"],
                   pass_fds=[write_fd])
        os.close(write_fd)
        address = read_line(read_fd, "dbus-daemon")
        if not address:
            raise SessionError("dbus-daemon did not report its address")
        self.bus = address

        self.spawn("at-spi-bus-launcher", ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        wait_until("the accessibility bus", lambda: self.name_has_owner("org.a11y.Bus"), 15)

    def name_has_owner(self, name):
        out = self.run(["dbus-send", "--session", "--print-reply=literal", "--dest=org.freedesktop.DBus", "/",
                        "org.freedesktop.DBus.NameHasOwner", f"string:{name}"])
        return "true" in out

    def start_keyring(self, api_key):
        """An unlocked private keyring holding the API key where the application looks for it."""
        self.run(["gnome-keyring-daemon", "--unlock", "--components=secrets"], input="pw")
        wait_until("the Secret Service", lambda: self.name_has_owner("org.freedesktop.secrets"), 15)
        # The attributes the application searches by, its schema name included:
        # secret-tool does not always record that one by itself.
        entry = ["xdg:schema", "org.freedesktop.Secret.Generic", "service", APP_ID, "username", "apiKey"]
        self.run(["secret-tool", "store", "--label=Quorvalan API key", *entry], input=api_key)
        if self.run(["secret-tool", "lookup", *entry]) != api_key:
            raise SessionError("the private keyring does not give back the API key it stored")

    def start_lookupd(self, binary, api_key):
        """Starts quorvalan-lookupd on loopback; wait_lookupd() waits until it listens (loading takes seconds)."""
        keys = self.scratch / "keys.txt"
        keys.write_text(api_key + "\n")
        keys.chmod(0o600)
        os.chown(keys, NOBODY_UID, NOGROUP_GID)
        data = self.user_dir("lookupd", 0o755)
        port = free_port()
        self.spawn("lookupd", [binary, "--keys", str(keys), "--db", str(data / "signals.db"),
                               "--listen", f"127.0.0.1:{port}", "--latest-version", "1.1.0", "--threads", "16"])
        self.lookupd_port = port
        self.lookupd_url = f"http://127.0.0.1:{port}"
        self.lookupd_db = data / "signals.db"
        return self.lookupd_url

    def wait_lookupd(self):
        port = self.lookupd_port

        def listening():
            try:
                socket.create_connection(("127.0.0.1", port), timeout=0.2).close()
                return True
            except OSError:
                return False

        wait_until("quorvalan-lookupd to listen", listening, 30)

    def preferences_file(self):
        return self.home / ".config" / APP_ID / "preferences.json"

    def write_preferences(self, values):
        """Merges values into the preference file (the application must not be running)."""
        path = self.preferences_file()
        path.parent.mkdir(parents=True, exist_ok=True)
        os.chown(path.parent, NOBODY_UID, NOGROUP_GID)
        current = json.loads(path.read_text()) if path.exists() else {}
        current.update(values)
        path.write_text(json.dumps(current, indent=2))
        os.chown(path, NOBODY_UID, NOGROUP_GID)

    def read_preferences(self):
        path = self.preferences_file()
        return json.loads(path.read_text()) if path.exists() else {}

    def start_app(self, binary, name="app", **env):
        """The application as the unprivileged user, visible on the accessibility bus."""
        return self.spawn(name, [binary], env=self.user_env(QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1,
                                                            QT_ACCESSIBILITY=1, **env))

    def stop(self, proc, timeout=10):
        if proc.poll() is None:
            proc.send_signal(signal.SIGTERM)
            try:
                proc.wait(timeout)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait(5)

    def window_id(self, title="Quorvalan Scanner", timeout=20):
        def search():
            done = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                                  env={"DISPLAY": self.display}, capture_output=True, text=True, timeout=5)
            ids = done.stdout.split()
            return ids[0] if ids else None

        return wait_until(f"the window {title!r}", search, timeout, 0.1)

    def xdotool(self, *args):
        subprocess.run(["xdotool", *args], env={"DISPLAY": self.display}, check=True, timeout=10,
                       capture_output=True)

    def press_keys(self, wid, chord):
        # Without a window manager Qt ignores synthetic events sent to a window; focus it and type.
        self.xdotool("windowfocus", "--sync", wid)
        self.xdotool("key", "--clearmodifiers", chord)

    def window_geometry(self, wid):
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", wid], env={"DISPLAY": self.display},
                             capture_output=True, text=True, timeout=5, check=True).stdout
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def screenshot(self, wid, path):
        """The window as it is on screen, with any dialog over it."""
        x, y, w, h = self.window_geometry(wid)
        subprocess.run(["import", "-display", self.display, "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage",
                        str(path)], check=True, timeout=30, capture_output=True)

    # ------------------------------------------------------------ teardown

    def close(self):
        """Stops every process this session started or adopted, newest first, by PID."""
        signal.alarm(0)  # a caller's time limit must not cut the teardown short
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.send_signal(signal.SIGTERM)
        me = os.getpid()
        deadline = time.monotonic() + 10
        signalled = {}
        while time.monotonic() < deadline:
            for proc in self.procs:
                proc.poll()
            # Reap whatever has ended, then look at who is left under us.
            while True:
                try:
                    pid, _ = os.waitpid(-1, os.WNOHANG)
                except ChildProcessError:
                    pid = 0
                if pid == 0:
                    break
            left = _children(me)
            if not left:
                return
            for pid in left:
                sent = signalled.get(pid)
                sig = signal.SIGKILL if sent and time.monotonic() - sent > 3 else signal.SIGTERM
                if sent is None or sig == signal.SIGKILL:
                    try:
                        os.kill(pid, sig)
                    except ProcessLookupError:
                        pass
                    signalled.setdefault(pid, time.monotonic())
            time.sleep(0.05)
        raise SessionError(f"processes left after teardown: {_children(me)}")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
