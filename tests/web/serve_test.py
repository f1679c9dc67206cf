#!/usr/bin/env python3
"""The browser build's static server (tools/serve_web.py) on a small folder: a taken port gives
another with a line, each encoding the browser accepts is sent as stored, an ETag revalidates,
nothing outside the folder is served."""
import gzip
import os
import re
import socket
import subprocess
import sys
import tempfile
import unittest
import urllib.error
import urllib.request

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "serve_web.py")


class ServeWeb(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="crowdrun-serve-")
        self.body = b"(module)" * 500
        with open(os.path.join(self.dir.name, "game.wasm"), "wb") as f:
            f.write(self.body)
        # Compressed once: gzip stamps the time into its header.
        self.gz = gzip.compress(self.body)
        with open(os.path.join(self.dir.name, "game.wasm.gz"), "wb") as f:
            f.write(self.gz)
        with open(os.path.join(self.dir.name, "game.wasm.br"), "wb") as f:
            f.write(b"not really brotli")
        self.taken = socket.socket()
        self.taken.bind(("127.0.0.1", 0))
        self.taken.listen()
        port = self.taken.getsockname()[1]
        self.server = subprocess.Popen([sys.executable, SERVER, self.dir.name, "--port", str(port)],
                                       stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.lines = [self.server.stdout.readline().strip(), self.server.stdout.readline().strip()]
        self.port = port
        self.url = re.search(r"open (http://\S+/)", self.lines[1]).group(1)

    def tearDown(self):
        self.server.terminate()
        self.server.wait()
        errors = self.server.stderr.read()
        self.server.stdout.close()
        self.server.stderr.close()
        self.assertEqual(errors, "", "no traceback")
        self.taken.close()
        self.dir.cleanup()

    def get(self, name, **headers):
        try:
            return urllib.request.urlopen(urllib.request.Request(self.url + name, headers=headers))
        except urllib.error.HTTPError as e:
            return e

    def test_a_taken_port_gives_another_with_one_line(self):
        self.assertRegex(self.lines[0], r"^serve: port %d is in use; took \d+ instead$" % self.port)
        self.assertNotIn(":%d/" % self.port, self.url)

    def test_each_encoding_is_sent_as_stored(self):
        cases = [("br, gzip", "br", b"not really brotli"), ("gzip", "gzip", self.gz), ("", None, self.body)]
        for accepted, encoding, sent in cases:
            r = self.get("game.wasm", **{"Accept-Encoding": accepted})
            self.assertEqual((r.status, r.headers["Content-Encoding"]), (200, encoding), accepted)
            self.assertEqual(r.headers["Content-Type"], "application/wasm")
            self.assertEqual(r.headers["Vary"], "Accept-Encoding")
            self.assertEqual(r.read(), sent, accepted)

    def test_an_unchanged_file_revalidates_and_nothing_outside_is_served(self):
        etag = self.get("game.wasm", **{"Accept-Encoding": "gzip"}).headers["ETag"]
        self.assertEqual(self.get("game.wasm", **{"Accept-Encoding": "gzip", "If-None-Match": etag}).status, 304)
        for name in ("../" + os.path.basename(self.dir.name) + "x", "..%2f..%2fetc/passwd", "missing.js"):
            self.assertEqual(self.get(name).status, 404, name)


if __name__ == "__main__":
    unittest.main()
