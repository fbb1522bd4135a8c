#!/usr/bin/env python3
"""Computes, from the blob service's published shared-key rules, the string to sign
and the Authorization header of two fixed requests; the results are pasted into
BlobSigningTest.cpp. Run once: python3 tests/support/signing_vector.py"""
import base64, hashlib, hmac

ACCOUNT = "devstoreaccount1"
# The storage emulator's published well-known key.
KEY = "Eby8vdM02xNOcqFlqUwJPLlmEtlCDXJ1OUzFT50uSRZ6IFsuFq2UVErCz4I6tq/K1SZFPTOtr/KBHBeksoGMGw=="

STANDARD = ["content-encoding", "content-language", "content-length", "content-md5", "content-type",
            "date", "if-modified-since", "if-match", "if-none-match", "if-unmodified-since", "range"]

def string_to_sign(method, path, query, headers):
    h = {k.lower(): v for k, v in headers}
    parts = [method]
    for name in STANDARD:
        v = h.get(name, "")
        if name == "content-length" and v == "0":
            v = ""
        parts.append(v)
    text = "\n".join(parts) + "\n"
    for name in sorted(k for k in h if k.startswith("x-ms-")):
        text += name + ":" + h[name].strip() + "\n"
    text += "/" + ACCOUNT + path
    params = {}
    for k, v in query:
        params.setdefault(k.lower(), []).append(v)
    for k in sorted(params):
        text += "\n" + k + ":" + ",".join(sorted(params[k]))
    return text

def authorization(text):
    mac = hmac.new(base64.b64decode(KEY), text.encode("utf-8"), hashlib.sha256).digest()
    return "SharedKey " + ACCOUNT + ":" + base64.b64encode(mac).decode()

cases = [
    ("PUT", "/devstoreaccount1/4f1c/clip%20%231%2B.mov",
     [("comp", "block"), ("blockid", "YWJj+/==")],
     [("x-ms-version", "2015-02-21"), ("x-ms-date", "Fri, 18 Dec 2026 12:00:00 GMT"),
      ("Content-Type", "application/octet-stream"), ("Content-Length", "5")]),
    ("PUT", "/devstoreaccount1/4f1c",
     [("restype", "container")],
     [("X-MS-Date", "Fri, 18 Dec 2026 12:00:00 GMT"), ("x-ms-version", "2015-02-21"),
      ("Content-Length", "0")]),
]
for c in cases:
    t = string_to_sign(*c)
    print(repr(t))
    print(authorization(t))
