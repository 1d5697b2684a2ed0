#!/usr/bin/env python3
"""A small HTTP server for the download tests, with fault modes.

Serves GET /update/<name>. Segments of the name that start with "~" are directives;
the file served is generated, byte i being (7 * i + 3) mod 256, unless the name without
directives exists under --root, which is then served as it is.

  ~size<N>     the body has N bytes (default 1000)
  ~404 ~500    answer with that status
  ~reset       send half the body, then reset the connection
  ~short       announce the full length, send half, close
  ~trickle     send the body in 100-byte pieces 20 ms apart
  ~pause<S>    send half, pause S seconds, send the rest

GET /_requests gives the request targets received so far (JSON list, raw as sent) and
GET /_clear forgets them. The port (0 = a free one) is written to --port-file.
"""
import argparse
import json
import os
import socket
import struct
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

REQUESTS = []
LOCK = threading.Lock()


def pattern(size):
    return bytes((7 * i + 3) % 256 for i in range(256)) * (size // 256) + \
        bytes((7 * i + 3) % 256 for i in range(size % 256))


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, *args):
        pass

    def send_plain(self, status, body=b""):
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/_requests":
            with LOCK:
                body = json.dumps(REQUESTS).encode()
            return self.send_plain(200, body)
        if self.path == "/_clear":
            with LOCK:
                REQUESTS.clear()
            return self.send_plain(200)
        with LOCK:
            REQUESTS.append(self.path)
        if not self.path.startswith("/update/"):
            return self.send_plain(404)
        segments = self.path[len("/update/"):].split("/")
        directives = [s[1:] for s in segments if s.startswith("~")]
        plain = [s for s in segments if not s.startswith("~")]
        size, mode, pause = 1000, None, 0.0
        for d in directives:
            if d.startswith("size"):
                size = int(d[4:])
            elif d.startswith("pause"):
                mode, pause = "pause", float(d[5:] or 3)
            else:
                mode = d
        if mode in ("404", "500"):
            return self.send_plain(int(mode), b"no")
        local = os.path.join(self.root, *plain)
        if os.path.isfile(local):
            with open(local, "rb") as f:
                body = f.read()
        else:
            body = pattern(size)
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        half = len(body) // 2
        if mode == "reset":
            self.wfile.write(body[:half])
            self.wfile.flush()
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            self.close_connection = True
        elif mode == "short":
            self.wfile.write(body[:half])
            self.wfile.flush()
            self.close_connection = True
        elif mode == "trickle":
            for i in range(0, len(body), 100):
                self.wfile.write(body[i:i + 100])
                self.wfile.flush()
                time.sleep(0.02)
        elif mode == "pause":
            self.wfile.write(body[:half])
            self.wfile.flush()
            time.sleep(pause)
            self.wfile.write(body[half:])
        else:
            self.wfile.write(body)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--port-file")
    parser.add_argument("--root", default=".")
    args = parser.parse_args()
    Handler.root = args.root
    server = ThreadingHTTPServer(("127.0.0.1", args.port), Handler)
    server.daemon_threads = True
    port = server.server_address[1]
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write(str(port))
        os.replace(tmp, args.port_file)
    print(port, flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
