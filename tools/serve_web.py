#!/usr/bin/env python3
"""Serves the browser build's folder as a static host should: the precompressed copy a browser
accepts (brotli, else gzip) with Content-Encoding, the right types, revalidation by ETag (so the
offline worker's check of an unchanged file costs a 304). When the port asked for is taken it
takes a free one and says so.

usage: serve_web.py DIR [--host H] [--port P]   (prints the address to open)
"""
import argparse
import email.utils
import errno
import http.server
import os
import socketserver
import sys

TYPES = {".html": "text/html; charset=utf-8", ".js": "text/javascript", ".wasm": "application/wasm",
         ".data": "application/octet-stream", ".png": "image/png", ".webmanifest": "application/manifest+json",
         ".json": "application/json", ".txt": "text/plain; charset=utf-8", ".md": "text/plain; charset=utf-8"}


class Handler(http.server.BaseHTTPRequestHandler):
    root = "."

    def log_message(self, *args):  # quiet: one line at start is all the console shows
        pass

    def do_HEAD(self):
        self.serve(body=False)

    def do_GET(self):
        self.serve(body=True)

    def serve(self, body):
        name = self.path.split("?", 1)[0].split("#", 1)[0]
        name = "index.html" if name in ("", "/") else name.lstrip("/")
        path = os.path.realpath(os.path.join(self.root, name))
        if not path.startswith(self.root + os.sep) or not os.path.isfile(path):
            self.send_error(404)
            return
        accepted = self.headers.get("Accept-Encoding", "")
        encoding, send = None, path
        for enc, suffix in (("br", ".br"), ("gzip", ".gz")):
            if enc in accepted and os.path.isfile(path + suffix):
                encoding, send = enc, path + suffix
                break
        stat = os.stat(send)
        etag = '"%x-%x%s"' % (int(stat.st_mtime_ns), stat.st_size, "-" + encoding if encoding else "")
        if self.headers.get("If-None-Match") == etag:
            self.send_response(304)
            self.send_header("ETag", etag)
            self.end_headers()
            return
        self.send_response(200)
        self.send_header("Content-Type", TYPES.get(os.path.splitext(path)[1], "application/octet-stream"))
        self.send_header("Content-Length", str(stat.st_size))
        self.send_header("ETag", etag)
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        self.send_header("Cache-Control", "no-cache")
        self.send_header("Vary", "Accept-Encoding")
        if encoding:
            self.send_header("Content-Encoding", encoding)
        self.end_headers()
        if body:
            with open(send, "rb") as f:
                self.wfile.write(f.read())


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=8080)
    parser.add_argument("--shown-host", default=None, help="the address to print instead of --host")
    args = parser.parse_args()
    Handler.root = os.path.realpath(args.dir)
    try:
        server = Server((args.host, args.port), Handler)
    except OSError as e:
        if e.errno != errno.EADDRINUSE or args.port == 0:
            sys.exit("serve: cannot listen on %s:%d: %s" % (args.host, args.port, e.strerror))
        server = Server((args.host, 0), Handler)
        print("serve: port %d is in use; took %d instead" % (args.port, server.server_address[1]), flush=True)
    shown = args.shown_host or args.host
    print("crowdrun: serving the browser build; open http://%s:%d/ (Ctrl-C stops)" % (shown, server.server_address[1]),
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
