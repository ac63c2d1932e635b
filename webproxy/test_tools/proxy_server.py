#!/usr/bin/env python3
"""A loopback web server for the URL session and the proxied web view's tests.

Listens on 127.0.0.1 over HTTP and, with --cert and --key, over HTTPS, and
prints "PORT <http> <https>" (0 without HTTPS) once both listen. It ends when
its standard input closes.

  /echo           any method: JSON of method, path, body (Base64), Cookie,
                  Content-Type, Content-Length and the other request fields
  /cookies        sets a session, a persistent and two comma-joined cookies
  /redirect       ?to=URL&status=302 redirects there (relative or absolute)
  /heic           a body announced as image/heic
  /notype         a text body without Content-Type
  /lowertype      ?value=... sends the type under "content-type" only
  /slow           ?chunks=N&size=M&ms=T a chunked body, T ms between chunks
  /big            ?size=N N bytes of a repeating pattern
  /range          honours "Range: bytes=a-b" on a 1000-byte body
  /page           ?name=... a file of the pages folder (--pages); a name ending
                  in "_gbk.html" is served as GBK, in "_gb18030.html" as gb18030
  /pages/.../NAME the same file NAME, under a path with folders
  /record         ?id=... keeps the body bytes, Content-Type, path and "random"
                  header it got, under the id (and "/" and the header's value)
  /recorded       ?id=... JSON of what /record kept under that id (404 before)
"""

import argparse
import base64
import json
import os
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qs, urlsplit

PATTERN = bytes(range(256))


def pattern(size):
    whole, rest = divmod(size, len(PATTERN))
    return PATTERN * whole + PATTERN[:rest]


RECORDS = {}
RECORDS_LOCK = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "proxy-test"
    pages = None

    def log_message(self, *args):
        pass

    def body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            data = b""
            while True:
                size = int(self.rfile.readline().strip().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    return data
                data += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length > 0 else b""

    def send(self, status, data, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(data)

    def handle_any(self):
        parts = urlsplit(self.path)
        query = {k: v[-1] for k, v in parse_qs(parts.query).items()}
        data = self.body()
        route = parts.path
        if route == "/echo":
            answer = {
                "method": self.command,
                "path": self.path,
                "body": base64.b64encode(data).decode(),
                "cookie": self.headers.get("Cookie"),
                "content_type": self.headers.get("Content-Type"),
                "content_length": self.headers.get("Content-Length"),
                "headers": {k: v for k, v in self.headers.items()},
            }
            self.send(200, json.dumps(answer).encode(), [("Content-Type", "application/json")])
        elif route == "/cookies":
            self.send_response(200)
            self.send_header("Set-Cookie", "session_id=s1; Path=/")
            self.send_header("Set-Cookie", "persist=p1; Max-Age=3600; Path=/")
            self.send_header("Set-Cookie",
                             "joined_a=1; Path=/; Expires=Wed, 21 Oct 2037 07:28:00 GMT, joined_b=2; Path=/")
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", "2")
            self.end_headers()
            self.wfile.write(b"ok")
        elif route == "/redirect":
            status = int(query.get("status", "302"))
            self.send(status, b"moved", [("Location", query.get("to", "/echo")), ("Content-Type", "text/plain")])
        elif route == "/sts":
            policy = query.get("policy", "max-age=%s" % query.get("max-age", "3600"))
            self.send(200, b"policy", [("Strict-Transport-Security", policy), ("Content-Type", "text/plain")])
        elif route == "/heic":
            self.send(200, b"\x00\x00\x00\x18ftypheic", [("Content-Type", "image/heic")])
        elif route == "/notype":
            self.send(200, b"<p>plain</p>")
        elif route == "/lowertype":
            self.send_response(200)
            data = b"lower"
            # BaseHTTPRequestHandler keeps the name as given.
            self._headers_buffer.append(("content-type: %s\r\n" % query.get("value", "text/plain")).encode())
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
        elif route == "/slow":
            chunks = int(query.get("chunks", "5"))
            size = int(query.get("size", "100"))
            pause = int(query.get("ms", "50")) / 1000.0
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            try:
                for i in range(chunks):
                    piece = bytes([i % 256]) * size
                    self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                    self.wfile.flush()
                    time.sleep(pause)
                self.wfile.write(b"0\r\n\r\n")
            except (BrokenPipeError, ConnectionResetError):
                self.close_connection = True
        elif route == "/big":
            self.send(200, pattern(int(query.get("size", "1024"))), [("Content-Type", "application/octet-stream")])
        elif route == "/range":
            whole = pattern(1000)
            wanted = self.headers.get("Range")
            if wanted and wanted.startswith("bytes="):
                first, _, last = wanted[6:].partition("-")
                first = int(first or 0)
                last = min(int(last) if last else len(whole) - 1, len(whole) - 1)
                self.send(206, whole[first:last + 1], [("Content-Type", "application/octet-stream"),
                                                       ("Content-Range", "bytes %d-%d/%d" % (first, last, len(whole)))])
            else:
                self.send(200, whole, [("Content-Type", "application/octet-stream")])
        elif route == "/record":
            tag = self.headers.get("random")
            with RECORDS_LOCK:
                RECORDS[query.get("id", "") + ("/" + tag if tag else "")] = {
                    "body": base64.b64encode(data).decode(),
                    "content_type": self.headers.get("Content-Type"),
                    "path": self.path,
                    "random": tag}
            self.send(200, b"<html><body>recorded</body></html>", [("Content-Type", "text/html")])
        elif route == "/recorded":
            with RECORDS_LOCK:
                kept = RECORDS.get(query.get("id", ""))
            if kept is None:
                self.send(404, b"{}", [("Content-Type", "application/json")])
            else:
                self.send(200, json.dumps(kept).encode(), [("Content-Type", "application/json")])
        elif (route == "/page" or route.startswith("/pages/")) and self.pages:
            name = os.path.basename(query.get("name", "") if route == "/page" else route)
            path = os.path.join(self.pages, name)
            if not name or not os.path.isfile(path):
                self.send(404, b"no such page", [("Content-Type", "text/plain")])
                return
            with open(path, "rb") as f:
                page = f.read()
            if name.endswith("_gbk.html"):
                kind = "text/html; charset=gbk"
            elif name.endswith("_gb18030.html"):
                kind = "text/html; charset=gb18030"
            elif name.endswith(".html"):
                kind = "text/html; charset=utf-8"
            else:
                kind = "application/javascript"
            self.send(200, page, [("Content-Type", kind)])
        else:
            self.send(404, b"not found", [("Content-Type", "text/plain")])

    do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = do_HEAD = do_OPTIONS = handle_any


def serve(server):
    threading.Thread(target=server.serve_forever, daemon=True).start()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--pages")
    args = parser.parse_args()
    Handler.pages = args.pages
    plain = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    plain.daemon_threads = True
    serve(plain)
    tls_port = 0
    if args.cert and args.key:
        secure = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        secure.daemon_threads = True
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        secure.socket = context.wrap_socket(secure.socket, server_side=True)
        serve(secure)
        tls_port = secure.server_address[1]
    print("PORT %d %d" % (plain.server_address[1], tls_port), flush=True)
    sys.stdin.read()


if __name__ == "__main__":
    main()
