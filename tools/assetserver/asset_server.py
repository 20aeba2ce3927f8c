#!/usr/bin/env python3
"""A small asset server for trying the player's downloads and for its tests.

Serves the files of one folder (which holds a "versions.csv") over HTTP, or HTTPS with --cert and
--key, on a loopback address. Switches make it misbehave the way real servers and networks do:

  --status CODE       answer every file (not the version list) with this status and a page
  --drop-after N      send the headers and N bytes of a file's body, then close the connection
  --wrong-length      announce one byte more than the file has (the body is cut short)
  --hang              accept, then never answer
  --fail-first N      answer the first N requests (of any path) with 500, then behave
  --bandwidth BPS     send bodies at about this many bytes a second

It prints "listening on PORT" on its first line once it accepts connections (port 0 picks a free
one), and stops after --lifetime seconds (default 600) so that a forgotten server never lingers.
"""

import argparse
import http.server
import os
import socketserver
import ssl
import sys
import threading
import time


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("folder")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--status", type=int)
    p.add_argument("--drop-after", type=int)
    p.add_argument("--wrong-length", action="store_true")
    p.add_argument("--hang", action="store_true")
    p.add_argument("--fail-first", type=int, default=0)
    p.add_argument("--bandwidth", type=int, default=0)
    p.add_argument("--lifetime", type=float, default=600)
    args = p.parse_args()
    if not (args.host.startswith("127.") or args.host in ("localhost", "::1")):
        sys.exit("asset_server: serves only on this machine (a loopback address)")
    root = os.path.realpath(args.folder)
    state = {"requests": 0}
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *a):
            sys.stderr.write("asset_server: " + (fmt % a) + "\n")

        def do_GET(self):
            with lock:
                state["requests"] += 1
                n = state["requests"]
            if args.hang:
                time.sleep(args.lifetime)
                return
            if n <= args.fail_first:
                return self.page(500)
            name = self.path.split("?", 1)[0].lstrip("/")
            # One level of names inside the folder; nothing else is served.
            path = os.path.realpath(os.path.join(root, os.path.basename(name)))
            if os.path.dirname(path) != root or not os.path.isfile(path):
                return self.page(404)
            if args.status and name != "versions.csv":
                return self.page(args.status)
            with open(path, "rb") as f:
                body = f.read()
            length = len(body) + (1 if args.wrong_length and name != "versions.csv" else 0)
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.send_header("Content-Length", str(length))
            self.end_headers()
            if args.drop_after is not None and name != "versions.csv":
                body = body[: args.drop_after]
                self.send(body)
                self.close_connection = True
                try:
                    self.connection.shutdown(2)
                except OSError:
                    pass
                return
            self.send(body)
            if length != len(body):
                self.close_connection = True

        def send(self, body):
            # With a bandwidth, a tenth of a second's worth at a time.
            step = max(1, args.bandwidth // 10) if args.bandwidth > 0 else 65536
            for i in range(0, len(body), step):
                chunk = body[i : i + step]
                try:
                    self.wfile.write(chunk)
                except OSError:
                    return
                if args.bandwidth > 0:
                    time.sleep(len(chunk) / args.bandwidth)

        def page(self, code):
            text = ("<html><body>%d</body></html>" % code).encode()
            self.send_response(code)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(text)))
            self.end_headers()
            self.wfile.write(text)

    class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server((args.host, args.port), Handler)
    if args.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(args.cert, args.key)
        server.socket = ctx.wrap_socket(server.socket, server_side=True)
    timer = threading.Timer(args.lifetime, server.shutdown)
    timer.daemon = True
    timer.start()
    print("listening on %d" % server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
