#!/usr/bin/env python3
"""Checks make serve's server (tools/serve-web) over build/web: a browser that accepts gzip gets
each precompressed file with Content-Encoding: gzip and the file's own bytes once unpacked, any
other the file as it is; a port in use gives one line that names WEB_PORT, no traceback."""
import gzip
import os
import socket
import subprocess
import sys
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "rig"))
import checklist  # noqa: E402, after the sys.path set-up above

SERVE = os.path.join(ROOT, "tools", "serve-web")
SITE = os.path.join(ROOT, "build", "web")
# The biggest file and the page itself.
PACKED = ["emulators/wdosbox-x.wasm", "index.html"]
START_S = 10


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def fetch(port, name, gzip_ok):
    request = urllib.request.Request("http://127.0.0.1:%d/%s" % (port, name), headers=(
        {"Accept-Encoding": "gzip"} if gzip_ok else {}))
    with urllib.request.urlopen(request, timeout=10) as answer:
        return answer.headers, answer.read()


def served_problems():
    port = free_port()
    server = subprocess.Popen([SERVE, str(port)], stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, text=True)
    found = []
    try:
        deadline = time.time() + START_S
        while True:
            try:
                fetch(port, "", False)
                break
            except OSError:
                if time.time() > deadline or server.poll() is not None:
                    return ["the server did not answer on port %d" % port]
                time.sleep(0.1)
        for name in PACKED:
            with open(os.path.join(SITE, name), "rb") as f:
                original = f.read()
            headers, body = fetch(port, name, True)
            if headers.get("Content-Encoding") != "gzip":
                found.append("%s with gzip accepted: Content-Encoding %r" % (
                    name, headers.get("Content-Encoding")))
            elif gzip.decompress(body) != original:
                found.append("%s: the gzip body is not the file's bytes" % name)
            elif len(body) >= len(original):
                found.append("%s: %d bytes sent for %d" % (name, len(body), len(original)))
            headers, body = fetch(port, name, False)
            if headers.get("Content-Encoding") or body != original:
                found.append("%s without gzip: not the file as it is" % name)
    finally:
        server.terminate()
        server.wait()
    return found


def busy_port_problems():
    with socket.socket() as holder:
        holder.bind(("127.0.0.1", 0))
        holder.listen()
        port = holder.getsockname()[1]
        done = subprocess.run([SERVE, str(port)], capture_output=True, text=True, timeout=20)
    said = (done.stdout + done.stderr).strip().splitlines()
    found = [] if done.returncode else ["exit status 0 on a port in use"]
    if len(said) != 1 or "WEB_PORT" not in said[0] or "Traceback" in done.stderr:
        found.append("not one line naming WEB_PORT: %r" % said[:3])
    return found


def main():
    if not os.path.isfile(os.path.join(SITE, "index.html")):
        print("missing build/web: run make web first")
        print("0 passed, 1 failed")
        return 1
    return checklist.report("serve", [
        ("gzip copies with Content-Encoding: gzip, plain files otherwise", served_problems()),
        ("a port in use: one line naming WEB_PORT", busy_port_problems()),
    ])


if __name__ == "__main__":
    sys.exit(main())
