#!/usr/bin/env python3
"""A certificate server for the SDK's tests, over HTTPS on loopback.

Usage: cert_server.py DIR SECRET. DIR holds server.crt and server.key (its TLS
identity), leaf.pem (the certificate it hands out) and leaf.p12 (the PKCS#12
it hands out). Every request's signature (X-Auth-Sign) is recomputed with
SECRET over the six signed headers; each request is appended to
DIR/requests.log as one JSON line, all that the server saw. The path "/echo" (GET or POST, unsigned) answers with the
method, the headers and the Base64 of the body, in chunks (2 s late with
"slow" in the query); a GET of "/partial" announces 1000 bytes, sends 100 and
closes; "/http500" answers
with that status and a text that is not JSON. The port is chosen by the system
and printed as "listening PORT".
"""
import base64
import hashlib
import hmac
import http.server
import json
import os
import ssl
import sys
import time

DIR, SECRET = sys.argv[1], sys.argv[2].encode()
SIGNED = ["X-Account-Name", "X-Auth-Access-Key", "X-Auth-Nonce", "X-Auth-Path-Info",
          "X-Auth-Signature-Method", "X-Auth-Timestamp"]


def read(name):
    with open(os.path.join(DIR, name), "rb") as f:
        return f.read()


def expected_sign(headers):
    text = "&".join(sorted(name + "=" + (headers.get(name) or "") for name in SIGNED))
    return base64.b64encode(hmac.new(SECRET, text.encode(), hashlib.sha1).digest()).decode()


def failure(message):
    return {"success": False, "errors": [{"message_cn": message}], "messages": None}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def echo(self, body):
        if "slow" in self.path.partition("?")[2]:
            time.sleep(2)
        data = json.dumps({"method": self.command, "headers": dict(self.headers.items()),
                           "body": base64.b64encode(body).decode()}).encode()
        self.send_response(200)
        self.send_header("Connection", "close")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for i in range(0, len(data), 50):
            part = data[i:i + 50]
            self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
            self.wfile.flush()
        self.wfile.write(b"0\r\n\r\n")

    def do_GET(self):
        if self.path.split("?")[0].endswith("/partial"):
            # Announces 1000 bytes, sends 100 and closes.
            self.send_response(200)
            self.send_header("Content-Length", "1000")
            self.end_headers()
            self.wfile.write(b"p" * 100)
            self.wfile.flush()
            self.close_connection = True
            return
        self.echo(b"")

    def do_POST(self):
        raw = self.rfile.read(int(self.headers.get("Content-Length") or 0))
        if self.path.split("?")[0].endswith("/echo"):
            return self.echo(raw)
        body = raw.decode()
        with open(os.path.join(DIR, "requests.log"), "a") as log:
            log.write(json.dumps({"path": self.path, "headers": dict(self.headers.items()),
                                  "body": body}) + "\n")
        path = self.path.split("?")[0]
        if path.endswith("/http500"):
            data = b"Internal Server Error"
            self.send_response(500)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Connection", "close")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            return
        if self.headers.get("X-Auth-Sign") != expected_sign(self.headers):
            answer = failure("bad signature")
        elif self.headers.get("X-Auth-Path-Info") != self.path.lstrip("/"):
            answer = failure("bad path")
        elif path.endswith("/cert") or path.endswith("/chunked"):
            answer = {"success": True,
                      "result": {"cert_base64": read("leaf.pem").decode(), "order_number": "42"}}
        elif path.endswith("/fail"):
            answer = failure("M")
        elif path.endswith("/empty"):
            answer = {"success": True, "result": {"cert_base64": ""}}
        elif path.endswith("/p12"):
            b64 = base64.b64encode(read("leaf.p12")).decode()
            lines = "\n".join(b64[i:i + 64] for i in range(0, len(b64), 64))
            answer = {"success": 1, "result": {
                "pkey_pem": "-----BEGIN CERTIFICATE-----\n" + lines + "\n-----END CERTIFICATE-----\n",
                "order_number": "43"}}
        else:
            answer = failure("unknown path")
        data = json.dumps(answer).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Connection", "close")
        if path.endswith("/chunked"):
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(data), 100):
                part = data[i:i + 100]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(part), part))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
        else:
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(os.path.join(DIR, "server.crt"), os.path.join(DIR, "server.key"))
server.socket = context.wrap_socket(server.socket, server_side=True)
# One write, so that a reader never sees the word without the port.
sys.stdout.write("listening %d\n" % server.server_address[1])
sys.stdout.flush()
server.serve_forever()
