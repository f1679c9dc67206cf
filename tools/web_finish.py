#!/usr/bin/env python3
"""Finishes the browser build's folder: build-info.js (version and sizes, for the page), sw.js
(the offline worker with this build's version and files) and a gzip (and, when the brotli
program is there, a brotli) copy of every file, for servers that send them with Content-Encoding.

usage: web_finish.py OUT_DIR SW_TEMPLATE
"""
import gzip
import hashlib
import json
import os
import shutil
import subprocess
import sys

out, template = sys.argv[1], sys.argv[2]
skip_suffixes = (".gz", ".br")
generated = {"sw.js", "build-info.js"}

shipped = sorted(name for name in os.listdir(out)
                 if os.path.isfile(os.path.join(out, name)) and not name.startswith(".")
                 and not name.endswith(skip_suffixes) and name not in generated)
digest = hashlib.sha256()
sizes = {}
for name in shipped:
    with open(os.path.join(out, name), "rb") as f:
        data = f.read()
    digest.update(name.encode() + b"\0" + data)
    sizes[name] = len(data)
version = digest.hexdigest()[:12]


def write_if_changed(name, text):
    path = os.path.join(out, name)
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


write_if_changed("build-info.js", "self.crowdrunBuild = %s;\n" % json.dumps({"version": version, "sizes": sizes}))
with open(template, encoding="utf-8") as f:
    worker = f.read()
build = json.dumps({"version": version, "files": ["./"] + shipped + ["build-info.js"]})
worker = worker.replace("const BUILD = null;  // the build writes {version, files} here", "const BUILD = %s;" % build)
write_if_changed("sw.js", worker)

brotli = shutil.which("brotli")
for name in shipped + sorted(generated):
    if name.endswith(".png"):  # compressed already
        continue
    path = os.path.join(out, name)
    mtime = os.path.getmtime(path)
    gz = path + ".gz"
    if not os.path.exists(gz) or os.path.getmtime(gz) < mtime:
        with open(path, "rb") as f, open(gz, "wb") as g:
            # No name or time in the header: the same file gives the same bytes.
            with gzip.GzipFile(filename="", mode="wb", fileobj=g, compresslevel=9, mtime=0) as z:
                shutil.copyfileobj(f, z)
    br = path + ".br"
    if brotli and (not os.path.exists(br) or os.path.getmtime(br) < mtime):
        subprocess.run([brotli, "-q", "11", "-f", "-o", br, path], check=True)
print("web: build %s, %d files, compressed copies%s" % (version, len(shipped) + len(generated),
                                                       " (gzip, brotli)" if brotli else " (gzip)"))
