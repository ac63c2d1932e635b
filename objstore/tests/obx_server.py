#!/usr/bin/env python3
"""A loopback object-storage service for the SDK's tests and benchmarks.

It checks every request's "vkc-auth-v1" authorization by computing the
canonical request itself, keeps objects in memory and answers the object,
multipart, bucket and access-control requests the SDK makes. Requests under
/__control/ (unsigned) switch on faults and read statistics.

Prints "PORT <n>" once it listens on 127.0.0.1.
"""

import argparse
import base64
import calendar
import hashlib
import hmac
import json
import socket
import ssl
import sys
import threading
import time
import uuid
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import quote, unquote, unquote_to_bytes

SAFE = "-._~"
# What the client trims from query names and values before signing.
SPACES = b" \n\t\r\v\f"
# An answer nested deeper than JSON readers go.
DEEP_JSON = "[" * 1001 + "]" * 1001


def enc(data):
    if isinstance(data, str):
        data = data.encode()
    return quote(data, safe=SAFE)


def iso(ts):
    return time.strftime("%Y-%m-%dT%H:%M:%SZ", time.gmtime(ts))


def rfc822(ts):
    return time.strftime("%a, %d %b %Y %H:%M:%S GMT", time.gmtime(ts))


class State:
    def __init__(self, access_key, secret):
        self.lock = threading.Lock()
        self.access_key = access_key
        self.secret = secret
        self.objects = {}  # (bucket, key) -> dict
        self.buckets = {}  # name -> dict
        self.uploads = {}  # upload id -> dict
        self.faults = []  # dicts: kind, times, match, status, method (empty: any)
        self.delay_ms = 0
        self.in_flight = 0
        self.max_in_flight = 0
        self.log = []

    def take_fault(self, kinds, path, method=""):
        with self.lock:
            for fault in self.faults:
                if (fault["kind"] in kinds and fault["times"] > 0 and fault["match"] in path
                        and fault["method"] in ("", method)):
                    fault["times"] -= 1
                    return dict(fault)
        return None


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "obx-test"

    def log_message(self, *args):
        pass

    # --- plumbing -------------------------------------------------------
    def split(self):
        raw_path, _, raw_query = self.path.partition("?")
        params = []
        if raw_query:
            for item in raw_query.split("&"):
                name, eq, value = item.partition("=")
                params.append((unquote(name), unquote_to_bytes(value) if eq else b""))
        return raw_path, params

    def body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def send(self, status, body=b"", headers=None, content_type=None):
        if isinstance(body, str):
            body = body.encode()
        self.send_response(status)
        for name, value in (headers or {}).items():
            self.send_header(name, value)
        if content_type:
            self.send_header("Content-Type", content_type)
        self.send_header("x-vkc-request-id", self.headers.get("x-vkc-request-id") or "srv-" + uuid.uuid4().hex)
        self.send_header("x-vkc-debug-id", "dbg-1")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD" and body:
            self.wfile.write(body)

    def send_json(self, status, value):
        self.send(status, json.dumps(value), content_type="application/json")

    def error(self, status, code, message=""):
        self.send_json(status, {"code": code, "message": message,
                                "requestId": self.headers.get("x-vkc-request-id") or ""})

    # --- authorization --------------------------------------------------
    def raw_header(self, name):
        # The header parser decodes every value as Latin-1, which gives back
        # exactly the bytes the client sent (and signed).
        value = self.headers.get(name)
        return None if value is None else value.encode("latin-1")

    def check_auth(self, raw_path, params):
        state = self.server.state
        auth = self.headers.get("Authorization")
        query_auth = [v for n, v in params if n == "authorization"]
        if auth is None and query_auth:
            auth = query_auth[0].decode()
        # A presigned URL carries the token in its query, where a signed
        # request carries it in its header; either way it is not a query
        # parameter of the canonical request.
        token = self.raw_header("x-vkc-security-token")
        query_token = [v for n, v in params if n == "x-vkc-security-token"]
        if token is None and query_token:
            token = query_token[0]
        if not auth:
            return "AccessDenied"
        parts = auth.split("/")
        if len(parts) != 6 or parts[0] != "vkc-auth-v1":
            return "AccessDenied"
        _, access_key, stamp, expire, signed_headers, signature = parts
        if access_key != state.access_key:
            return "InvalidAccessKeyId"
        try:
            signed_at = calendar.timegm(time.strptime(stamp, "%Y-%m-%dT%H:%M:%SZ"))
            expire = int(expire)
        except ValueError:
            return "AccessDenied"
        now = time.time()
        if now > signed_at + expire or signed_at > now + 900:
            return "RequestExpired"
        # The canonical request is built over the bytes as they travel, so
        # texts that are not ASCII verify as the client signed them.
        _, _, raw_query = self.path.partition("?")
        raw_params = []
        for item in raw_query.split("&") if raw_query else []:
            name, _, value = item.partition("=")
            raw_params.append((unquote_to_bytes(name), unquote_to_bytes(value)))
        query = sorted({enc(n.strip(SPACES)) + "=" + enc(v.strip(SPACES)) for n, v in raw_params
                        if n not in (b"authorization", b"x-vkc-security-token")})
        lines = [self.command, quote(unquote_to_bytes(raw_path), safe="/" + SAFE), "&".join(query),
                 "host:" + enc(self.raw_header("Host") or b"")]
        if signed_headers == "host;x-vkc-security-token":
            if token is None:
                return "AccessDenied"
            lines[-1] += "\nx-vkc-security-token:" + enc(token)
        elif signed_headers != "host":
            return "AccessDenied"
        canonical = "\n".join(lines)
        prefix = "/".join(parts[:4])
        key = hmac.new(state.secret.encode(), prefix.encode(), hashlib.sha256).hexdigest()
        expected = hmac.new(key.encode(), canonical.encode(), hashlib.sha256).hexdigest()
        if not hmac.compare_digest(expected, signature):
            return "SignatureDoesNotMatch"
        return None

    # --- dispatch -------------------------------------------------------
    def handle_any(self):
        state = self.server.state
        raw_path, params = self.split()
        if raw_path.startswith("/__control/"):
            return self.control(raw_path[len("/__control/"):], dict(params))
        body = self.body()
        with state.lock:
            state.in_flight += 1
            state.max_in_flight = max(state.max_in_flight, state.in_flight)
            state.log.append({"method": self.command, "path": raw_path,
                              "query": [[n, v.decode(errors="replace")] for n, v in params],
                              "headers": {k.lower(): v for k, v in self.headers.items()},
                              "body_size": len(body)})
        try:
            if state.delay_ms:
                time.sleep(state.delay_ms / 1000.0)
            # Matched against the query too, so a fault can pick one part of an upload.
            fault = state.take_fault(("status",), self.path, self.command)
            if fault:
                return self.error(fault["status"], "InjectedFault", "injected")
            problem = self.check_auth(raw_path, params)
            if problem:
                return self.error(403, problem, "authorization refused")
            fault = state.take_fault(("deep_error",), raw_path)
            if fault:
                return self.send(fault["status"], DEEP_JSON, content_type="application/json")
            fault = state.take_fault(("big_error",), raw_path)
            if fault:
                return self.send(500, b"x" * (5 << 20))
            fault = state.take_fault(("big_json",), raw_path)
            if fault:
                # Well-formed JSON under the fault's status, with one text of 4 MiB.
                return self.send_json(fault["status"], {"code": "Big", "message": "m" * (4 << 20)})
            fault = state.take_fault(("big_text",), raw_path, self.command)
            if fault:
                # 3 MiB that are not JSON under the fault's status.
                return self.send(fault["status"], b"x" * (3 << 20), content_type="application/json")
            self.route(raw_path, dict(params), body)
        finally:
            with state.lock:
                state.in_flight -= 1

    do_GET = do_PUT = do_POST = do_DELETE = do_HEAD = handle_any

    def route(self, raw_path, params, body):
        path = unquote(raw_path)
        pieces = path.lstrip("/").split("/", 1)
        bucket = pieces[0]
        key = pieces[1] if len(pieces) > 1 else ""
        method = self.command
        if not bucket:
            return self.list_buckets()
        if not key:
            return self.bucket_request(method, bucket, params, body)
        if "acl" in params:
            return self.object_acl(method, bucket, key, body)
        if method == "POST" and "uploads" in params:
            return self.init_upload(bucket, key)
        if "uploadId" in params:
            return self.upload_request(method, bucket, key, params, body)
        if method == "POST" and "append" in params:
            return self.append(bucket, key, params, body)
        if method == "PUT" and self.headers.get("x-vkc-copy-source"):
            return self.copy(bucket, key)
        if method == "PUT":
            return self.put(bucket, key, body)
        if method in ("GET", "HEAD"):
            return self.get(bucket, key)
        if method == "DELETE":
            with self.server.state.lock:
                self.server.state.objects.pop((bucket, key), None)
            return self.send(200)
        return self.error(405, "MethodNotAllowed")

    def json_answer(self, value):
        fault = self.server.state.take_fault(("malformed", "empty", "deep", "big"), self.path)
        if fault and fault["kind"] == "big":
            # The right answer behind 5 MiB of blanks, which a JSON reader skips.
            return self.send(200, " " * (5 << 20) + json.dumps(value), content_type="application/json")
        if fault and fault["kind"] == "malformed":
            return self.send(200, "{not json", content_type="application/json")
        if fault and fault["kind"] == "deep":
            return self.send(200, DEEP_JSON, content_type="application/json")
        if fault:
            return self.send(200, b"", content_type="application/json")
        return self.send_json(200, value)

    # --- objects --------------------------------------------------------
    def meta_from_headers(self):
        meta = {}
        for name, value in self.headers.items():
            lower = name.lower()
            if lower.startswith("x-vkc-meta-"):
                meta[lower] = value
            elif lower in ("content-type", "content-disposition", "content-encoding", "cache-control",
                           "expires", "x-vkc-storage-class"):
                meta[lower] = value
        return meta

    def store(self, bucket, key, data, meta, kind="Normal"):
        record = {"data": bytes(data), "meta": meta, "etag": hashlib.md5(data).hexdigest(),
                  "modified": time.time(), "type": kind, "acl": None}
        with self.server.state.lock:
            self.server.state.buckets.setdefault(bucket, {"created": time.time(), "acl": None})
            self.server.state.objects[(bucket, key)] = record
        return record

    def put(self, bucket, key, body):
        md5 = self.headers.get("Content-MD5")
        if md5 is not None:
            if base64.b64encode(hashlib.md5(body).digest()).decode() != md5:
                return self.error(400, "BadDigest", "content md5 mismatch")
        record = self.store(bucket, key, body, self.meta_from_headers())
        self.send(200, headers={"ETag": '"%s"' % record["etag"]})

    def append(self, bucket, key, params, body):
        state = self.server.state
        offset = int(params.get("offset", b"0") or 0)
        with state.lock:
            record = state.objects.get((bucket, key))
            current = record["data"] if record else b""
        if offset != len(current):
            return self.error(409, "OffsetNotMatched", "offset does not match")
        record = self.store(bucket, key, current + body, record["meta"] if record else self.meta_from_headers(),
                            "Appendable")
        self.send(200, headers={"ETag": '"%s"' % record["etag"],
                                "x-vkc-next-append-offset": str(len(record["data"]))})

    def object_headers(self, record):
        headers = {"ETag": '"%s"' % record["etag"], "Last-Modified": rfc822(record["modified"]),
                   "x-vkc-object-type": record["type"]}
        for name, value in record["meta"].items():
            headers[name] = value
        return headers

    def get(self, bucket, key):
        with self.server.state.lock:
            record = self.server.state.objects.get((bucket, key))
        if record is None:
            return self.error(404, "NoSuchKey", "the object does not exist")
        data = record["data"]
        headers = self.object_headers(record)
        wanted = self.headers.get("Range")
        if wanted and self.server.state.take_fault(("ignore_range",), self.path):
            wanted = None
        if self.server.state.take_fault(("empty_get",), self.path):
            return self.send(200, b"", headers)
        status = 200
        if wanted and wanted.startswith("bytes="):
            first, _, last = wanted[6:].partition("-")
            size = len(data)
            if first == "":
                first, last = max(0, size - int(last)), size - 1
            else:
                first = int(first)
                last = size - 1 if last == "" else min(int(last), size - 1)
            if first >= size or first > last:
                return self.error(416, "InvalidRange", "range not satisfiable")
            headers["Content-Range"] = "bytes %d-%d/%d" % (first, last, size)
            data = data[first:last + 1]
            status = 206
        fault = self.server.state.take_fault(("reset",), self.path)
        if fault and self.command == "GET":
            self.send_response(status)
            for name, value in headers.items():
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        self.send(status, data, headers)

    def copy(self, bucket, key, part=None):
        state = self.server.state
        source = unquote(self.headers["x-vkc-copy-source"])
        src_bucket, _, src_key = source.lstrip("/").partition("/")
        with state.lock:
            record = state.objects.get((src_bucket, src_key))
        if record is None:
            return self.error(404, "NoSuchKey", "the source does not exist")
        match = self.headers.get("x-vkc-copy-source-if-match")
        if match and match != record["etag"]:
            return self.error(412, "PreconditionFailed", "etag does not match")
        data = record["data"]
        wanted = self.headers.get("x-vkc-copy-source-range")
        if wanted:
            first, _, last = wanted[6:].partition("-")
            data = data[int(first): int(last) + 1]
        if part is not None:
            etag = hashlib.md5(data).hexdigest()
            part[0][part[1]] = {"data": data, "etag": etag}
            return self.json_answer({"eTag": etag, "lastModified": iso(time.time())})
        meta = self.meta_from_headers() if self.headers.get("x-vkc-metadata-directive") == "replace" else dict(record["meta"])
        if self.headers.get("x-vkc-storage-class"):
            meta["x-vkc-storage-class"] = self.headers["x-vkc-storage-class"]
        stored = self.store(bucket, key, data, meta)
        self.json_answer({"eTag": stored["etag"], "lastModified": iso(stored["modified"])})

    # --- multipart ------------------------------------------------------
    def init_upload(self, bucket, key):
        upload_id = uuid.uuid4().hex
        if self.server.state.take_fault(("long_upload_id",), self.path):
            # An id of 640 KiB, still unique.
            upload_id += "u" * ((640 << 10) - len(upload_id))
        with self.server.state.lock:
            self.server.state.uploads[upload_id] = {"bucket": bucket, "key": key, "parts": {},
                                                    "meta": self.meta_from_headers(), "initiated": time.time()}
        self.json_answer({"bucket": bucket, "key": key, "uploadId": upload_id})

    def upload_request(self, method, bucket, key, params, body):
        state = self.server.state
        upload_id = params["uploadId"].decode()
        with state.lock:
            upload = state.uploads.get(upload_id)
        if upload is None:
            return self.error(404, "NoSuchUpload", "no such upload")
        if method == "PUT":
            number = int(params["partNumber"])
            if self.headers.get("x-vkc-copy-source"):
                return self.copy(bucket, key, part=(upload["parts"], number))
            md5 = self.headers.get("Content-MD5")
            if md5 is not None and base64.b64encode(hashlib.md5(body).digest()).decode() != md5:
                return self.error(400, "BadDigest", "content md5 mismatch")
            etag = hashlib.md5(body).hexdigest()
            with state.lock:
                upload["parts"][number] = {"data": body, "etag": etag}
            return self.send(200, headers={"ETag": '"%s"' % etag})
        if method == "DELETE":
            with state.lock:
                state.uploads.pop(upload_id, None)
            return self.send(200)
        if method == "GET":
            parts = [{"partNumber": n, "eTag": p["etag"], "size": len(p["data"]),
                      "lastModified": iso(time.time())} for n, p in sorted(upload["parts"].items())]
            return self.json_answer({"bucket": bucket, "key": key, "uploadId": upload_id,
                                     "initiated": iso(upload["initiated"]), "parts": parts,
                                     "maxParts": 1000, "isTruncated": False})
        if method == "POST":
            listed = json.loads(body)["parts"] if body else []
            data = b""
            for item in listed:
                part = upload["parts"].get(item["partNumber"])
                if part is None or part["etag"] != item["eTag"]:
                    return self.error(400, "InvalidPart", "part %d" % item["partNumber"])
                data += part["data"]
            meta = dict(upload["meta"])
            meta.update({k.lower(): v for k, v in self.headers.items() if k.lower().startswith("x-vkc-meta-")})
            record = self.store(bucket, key, data, meta)
            with state.lock:
                state.uploads.pop(upload_id, None)
            return self.json_answer({"bucket": bucket, "key": key, "location": "/%s/%s" % (bucket, key),
                                     "eTag": record["etag"]})
        return self.error(405, "MethodNotAllowed")

    # --- buckets and access control ---------------------------------------
    def list_buckets(self):
        with self.server.state.lock:
            names = sorted(self.server.state.buckets.items())
        self.json_answer({"owner": {"id": "owner-1", "displayName": "tester"},
                          "buckets": [{"name": n, "location": "local", "creationDate": iso(b["created"])}
                                      for n, b in names]})

    def bucket_request(self, method, bucket, params, body):
        state = self.server.state
        with state.lock:
            record = state.buckets.get(bucket)
        if method == "PUT" and "acl" in params:
            if record is None:
                return self.error(404, "NoSuchBucket")
            record["acl"] = json.loads(body)
            return self.send(200)
        if method == "PUT":
            with state.lock:
                state.buckets.setdefault(bucket, {"created": time.time(), "acl": None})
            return self.send(200)
        if record is None:
            return self.error(404, "NoSuchBucket", "no such bucket")
        if method == "HEAD":
            return self.send(200)
        if method == "DELETE":
            with state.lock:
                state.buckets.pop(bucket, None)
            return self.send(200)
        if "acl" in params:
            acl = record["acl"] or {"accessControlList": [{"grantee": [{"id": "*"}], "permission": ["READ"]}]}
            answer = dict(acl)
            answer["owner"] = {"id": "owner-1"}
            return self.json_answer(answer)
        if "location" in params:
            return self.json_answer({"locationConstraint": "local"})
        if "uploads" in params:
            with state.lock:
                uploads = [{"key": u["key"], "uploadId": i, "initiated": iso(u["initiated"]),
                            "owner": {"id": "owner-1", "displayName": "tester"}, "storageClass": "STANDARD"}
                           for i, u in state.uploads.items() if u["bucket"] == bucket]
            return self.json_answer({"bucket": bucket, "uploads": uploads, "maxUploads": 1000,
                                     "isTruncated": False})
        prefix = params.get("prefix", b"").decode()
        with state.lock:
            items = sorted((k, r) for (b, k), r in state.objects.items() if b == bucket and k.startswith(prefix))
        return self.json_answer({"name": bucket, "prefix": prefix, "maxKeys": 1000, "isTruncated": False,
                                 "contents": [{"key": k, "eTag": r["etag"], "size": len(r["data"]),
                                               "lastModified": iso(r["modified"]), "storageClass": "STANDARD",
                                               "owner": {"id": "owner-1", "displayName": "tester"}}
                                              for k, r in items]})

    def object_acl(self, method, bucket, key, body):
        state = self.server.state
        with state.lock:
            record = state.objects.get((bucket, key))
        if record is None:
            return self.error(404, "NoSuchKey")
        if method == "PUT":
            record["acl"] = json.loads(body)
            return self.send(200)
        if method == "DELETE":
            record["acl"] = None
            return self.send(200)
        return self.json_answer(record["acl"] or {"accessControlList": []})

    # --- control --------------------------------------------------------
    def control(self, verb, params):
        state = self.server.state
        self.body()
        value = {k: v.decode() for k, v in params.items()}
        if verb == "fault":
            with state.lock:
                state.faults.append({"kind": value["kind"], "times": int(value.get("times", "1")),
                                     "match": value.get("match", ""), "status": int(value.get("status", "503")),
                                     "method": value.get("method", "")})
            return self.send_json(200, {})
        if verb == "delay":
            state.delay_ms = int(value.get("ms", "0"))
            return self.send_json(200, {})
        if verb == "clear":
            with state.lock:
                state.faults.clear()
                state.log.clear()
                state.max_in_flight = 0
                state.delay_ms = 0
            return self.send_json(200, {})
        if verb == "stats":
            with state.lock:
                answer = {"max_in_flight": state.max_in_flight, "in_flight": state.in_flight,
                          "requests": state.log, "uploads": len(state.uploads),
                          "upload_ids": sorted(state.uploads)}
            return self.send_json(200, answer)
        if verb == "object":
            with state.lock:
                record = state.objects.get((value["bucket"], value["key"]))
            if record is None:
                return self.send_json(404, {})
            return self.send_json(200, {"size": len(record["data"]), "md5": record["etag"],
                                        "meta": record["meta"]})
        return self.send_json(404, {})


class Server(ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # A client that gave up mid-answer is part of what the tests do.
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--access-key", required=True)
    parser.add_argument("--secret", required=True)
    parser.add_argument("--cert")
    parser.add_argument("--key")
    args = parser.parse_args()
    server = Server(("127.0.0.1", 0), Handler)
    server.state = State(args.access_key, args.secret)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print("PORT %d" % server.server_address[1], flush=True)
    # Ends with the test that started it: when its stdin closes.
    threading.Thread(target=lambda: (sys.stdin.read(), server.shutdown()), daemon=True).start()
    server.serve_forever()


if __name__ == "__main__":
    main()
