#!/usr/bin/env python3
"""Loopback HTTP server for the support tests.

Serves the files under --root (GET/HEAD; paths are percent-decoded, so
"/a%20b/x.plist" is the file "a b/x.plist"; a path starting with /slow answers
after 10 seconds), answers every POST/PUT with 202 (or 401 when the path
starts with /refuse), and appends one JSON line per
request (method, path, headers, body) to --log before answering. Binds
127.0.0.1 on a free port, writes the port to --port-file (atomically) and stops
by itself after --lifetime seconds. With --tls-cert/--tls-key it speaks https.
"""
import argparse
import json
import os
import ssl
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--log", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--lifetime", type=float, default=300.0)
    parser.add_argument("--tls-cert", help="serve https with this PEM certificate (and --tls-key)")
    parser.add_argument("--tls-key")
    args = parser.parse_args()
    lock = threading.Lock()
    root = os.path.realpath(args.root)

    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *_):
            pass

        def record(self, body):
            entry = {
                "method": self.command,
                "path": self.path,
                "headers": {k.lower(): v for k, v in self.headers.items()},
                "body": body.decode("utf-8", "replace"),
            }
            with lock, open(args.log, "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")

        def answer(self, status, body=b"", content_type="text/plain"):
            self.send_response(status)
            self.send_header("Content-Type", content_type)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)

        def serve_file(self):
            self.record(b"")
            if self.path.startswith("/slow"):
                time.sleep(10)  # longer than any client timeout of the tests
            rel = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path).lstrip("/")
            path = os.path.realpath(os.path.join(root, rel))
            if not path.startswith(root + os.sep) or not os.path.isfile(path):
                self.answer(404, b"not found")
                return
            with open(path, "rb") as f:
                self.answer(200, f.read(), "application/x-plist")

        def take_body(self):
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(length) if length else b""
            self.record(body)
            status = 401 if self.path.startswith("/refuse") else 202
            self.answer(status, b'{"errors":[{"message":"refused"}]}' if status == 401 else b"")

        do_GET = serve_file
        do_HEAD = serve_file
        do_POST = take_body
        do_PUT = take_body

    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if args.tls_cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.tls_cert, args.tls_key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    tmp = args.port_file + ".tmp"
    with open(tmp, "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(tmp, args.port_file)
    timer = threading.Timer(args.lifetime, server.shutdown)
    timer.daemon = True
    timer.start()
    server.serve_forever()


if __name__ == "__main__":
    main()
