#!/usr/bin/env python3
"""Starts or stops the blob-storage emulator for the upload tests, on 127.0.0.1 only.
  azurite.py start STATE   - picks a free port, starts it, waits (bounded) until the
                             port accepts connections, writes {"pid", "port"} to STATE
  azurite.py stop STATE    - stops the emulator recorded in STATE
"""
import json, os, signal, socket, subprocess, sys, time

def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]

def start(state):
    root = os.environ.get("VR_SOURCE_DIR", os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
    exe = os.path.join(root, "tools", "node_modules", ".bin", "azurite-blob")
    if not os.access(exe, os.X_OK):
        sys.exit("azurite missing: run bash scripts/install-deps.sh --tests")
    stop(state)
    port = free_port()
    workdir = state + ".d"
    os.makedirs(workdir, exist_ok=True)
    proc = subprocess.Popen(
        [exe, "--blobHost", "127.0.0.1", "--blobPort", str(port), "--inMemoryPersistence", "--silent",
         "--disableTelemetry"],
        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        start_new_session=True, cwd=workdir)
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        if proc.poll() is not None:
            sys.exit("azurite exited with %d" % proc.returncode)
        try:
            with socket.create_connection(("127.0.0.1", port), timeout=1):
                break
        except OSError:
            time.sleep(0.1)
    else:
        os.killpg(proc.pid, signal.SIGTERM)
        sys.exit("azurite did not open its port")
    tmp = state + ".tmp"
    with open(tmp, "w") as f:
        json.dump({"pid": proc.pid, "port": port}, f)
    os.replace(tmp, state)

def stop(state):
    try:
        with open(state) as f:
            pid = json.load(f)["pid"]
    except (OSError, ValueError, KeyError):
        return
    try:
        os.killpg(pid, signal.SIGTERM)
        for _ in range(50):
            os.killpg(pid, 0)
            time.sleep(0.1)
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    os.remove(state)

if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("start", "stop"):
        sys.exit(__doc__)
    (start if sys.argv[1] == "start" else stop)(sys.argv[2])
