#!/usr/bin/env python3
"""Starts and stops the document store and identity emulators that the cloud tests talk to.

    cloud_emulators.py start STATE_DIR [OWNER_PID]   # both emulators on free ports; writes STATE_DIR/emulators.json
    cloud_emulators.py stop STATE_DIR                # stops what start left running
    cloud_emulators.py check                         # exits 1 and says why where they cannot run

The emulators also stop when OWNER_PID ends (by default the process that ran start: the test run), so a
run that was killed leaves nothing behind.

emulators.json holds {"store": url, "identity": url, "project": id, "pids": [...]} once both answer, or
{"absent": reason} where the store emulator (Cloud SDK, Java) or the identity emulator (firebase-tools,
installed by scripts/setup.sh) is not on this machine. Start exits 0 in both cases; the tests read the file.
"""

import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import time
import urllib.request

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
RULES = os.path.join(ROOT, "cloud", "firestore.rules")
IDENTITY_JS = os.path.join(ROOT, "tests", "support", "identity_emulator.js")
# The identity emulator's own project; its tokens name it as their audience.
PROJECT = "demo-norvel"
READY_SECONDS = 180


def sdk_root():
    if os.environ.get("NORVEL_CLOUD_SDK_ROOT"):
        return os.environ["NORVEL_CLOUD_SDK_ROOT"]
    gcloud = shutil.which("gcloud")
    if gcloud:
        try:
            out = subprocess.run([gcloud, "info", "--format=value(installation.sdk_root)"],
                                 capture_output=True, text=True, timeout=60).stdout.strip()
            if out:
                return out
        except (OSError, subprocess.SubprocessError):
            pass
    return "/usr/lib/google-cloud-sdk"


def store_launcher():
    path = os.path.join(sdk_root(), "platform", "cloud-firestore-emulator", "cloud_firestore_emulator")
    return path if os.access(path, os.X_OK) else None


def firebase_tools():
    path = os.environ.get("NORVEL_FIREBASE_TOOLS") or os.path.join(
        ROOT, "third_party", "firebase", "node_modules", "firebase-tools")
    return path if os.path.isfile(os.path.join(path, "lib", "emulator", "auth", "server.js")) else None


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def answers(url):
    try:
        with urllib.request.urlopen(url, timeout=2) as reply:
            return reply.status == 200
    except OSError:
        return False


def spawn(args, log_path):
    log = open(log_path, "wb")
    # A session of its own, so stop ends the launcher and the Java or Node process under it together.
    return subprocess.Popen(args, stdout=log, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                            start_new_session=True).pid


def write_state(state_dir, state):
    tmp = os.path.join(state_dir, "emulators.json.tmp")
    with open(tmp, "w") as f:
        json.dump(state, f)
    os.replace(tmp, os.path.join(state_dir, "emulators.json"))


def stop_groups(pids):
    for pid in pids:
        try:
            os.killpg(pid, signal.SIGTERM)
        except OSError:
            pass
    deadline = time.monotonic() + 2
    for pid in pids:
        while time.monotonic() < deadline:
            try:
                os.killpg(pid, 0)
            except OSError:
                break
            time.sleep(0.05)
        try:
            os.killpg(pid, signal.SIGKILL)
        except OSError:
            pass


def watch(state_dir, owner, pids):
    """Stops the emulators once the owner process is gone (unless stop came first)."""
    if os.fork() != 0:
        return
    os.setsid()
    devnull = os.open(os.devnull, os.O_RDWR)
    for fd in (0, 1, 2):
        os.dup2(devnull, fd)
    state = os.path.join(state_dir, "emulators.json")
    while True:
        time.sleep(0.5)
        try:
            os.kill(owner, 0)
        except OSError:
            break
        if not os.path.exists(state):
            os._exit(0)
    stop_groups(pids)
    try:
        os.remove(state)
    except OSError:
        pass
    os._exit(0)


def missing_parts():
    launcher = store_launcher()
    tools = firebase_tools()
    missing = []
    if not launcher:
        missing.append("no document store emulator (Cloud SDK package google-cloud-cli-firestore-emulator)")
    if launcher and not shutil.which("java"):
        missing.append("no Java for the document store emulator")
    if not tools or not shutil.which("node"):
        missing.append("no identity emulator (firebase-tools; run scripts/setup.sh)")
    return launcher, tools, missing


def start(state_dir, owner):
    os.makedirs(state_dir, exist_ok=True)
    launcher, tools, missing = missing_parts()
    if missing:
        reason = "; ".join(missing)
        write_state(state_dir, {"absent": reason})
        print("cloud emulators: " + reason)
        return 0

    store_port = free_port()
    identity_log = os.path.join(state_dir, "identity.log")
    pids = [
        spawn([launcher, "start", "--host=127.0.0.1", "--port=%d" % store_port, "--rules=" + RULES],
              os.path.join(state_dir, "store.log")),
        spawn(["node", IDENTITY_JS, tools, PROJECT], identity_log),
    ]
    store = "http://127.0.0.1:%d" % store_port
    identity = None
    deadline = time.monotonic() + READY_SECONDS
    store_up = False
    while time.monotonic() < deadline and not (store_up and identity):
        if not store_up:
            store_up = answers(store + "/")
        if not identity:
            with open(identity_log, errors="replace") as f:
                for line in f:
                    if line.startswith("port "):
                        identity = "http://127.0.0.1:" + line.split()[1]
            if identity and not answers(identity + "/"):
                identity = None
        time.sleep(0.1)
    if not (store_up and identity):
        stop_groups(pids)
        print("cloud emulators did not answer within %d s; logs in %s" % (READY_SECONDS, state_dir),
              file=sys.stderr)
        return 1
    write_state(state_dir, {"store": store, "identity": identity, "project": PROJECT, "pids": pids})
    watch(state_dir, owner, pids)
    print("cloud emulators: store %s, identity %s" % (store, identity))
    return 0


def stop(state_dir):
    path = os.path.join(state_dir, "emulators.json")
    try:
        with open(path) as f:
            state = json.load(f)
    except (OSError, ValueError):
        return 0
    stop_groups(state.get("pids", []))
    os.remove(path)
    return 0


if __name__ == "__main__":
    if sys.argv[1:] == ["check"]:
        absent = missing_parts()[2]
        if absent:
            print("; ".join(absent))
        sys.exit(1 if absent else 0)
    if len(sys.argv) not in (3, 4) or sys.argv[1] not in ("start", "stop"):
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    if sys.argv[1] == "start":
        sys.exit(start(sys.argv[2], int(sys.argv[3]) if len(sys.argv) == 4 else os.getppid()))
    sys.exit(stop(sys.argv[2]))
