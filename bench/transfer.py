#!/usr/bin/env python3
"""Archive and download benches: tavomi against bsdtar and curl on the same work, printed as
times and ratios (not part of make test or make bench).

    python3 bench/transfer.py [TAVOMI] [--scale S]

T1 zip, T2 tgz: 圧縮 then 解凍 of 2,000 files (50 MB) against bsdtar (goal: within 1.5x).
T3 lzh: our lzh writer's speed on 20 MB of text (goal: at least 10 MB/s).
T4 download: 100 MB from a server on 127.0.0.1 against curl (goal: at least 80% of its speed).
"""
import http.server
import os
import random
import shutil
import socketserver
import subprocess
import sys
import tempfile
import threading
import time


def timed(cmd, cwd):
    start = time.perf_counter()
    r = subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if r.returncode != 0 or r.stderr:
        sys.exit("FAIL %s: %s" % (" ".join(cmd), r.stderr.decode(errors="replace")))
    return elapsed


def kex(work, name, text):
    path = os.path.join(work, name)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return path


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    scale = 1.0
    if "--scale" in sys.argv:
        scale = float(sys.argv[sys.argv.index("--scale") + 1])
        args = [a for a in args if a != sys.argv[sys.argv.index("--scale") + 1]]
    tavomi = os.path.abspath(args[0] if args else "build/tavomi")
    work = tempfile.mkdtemp(prefix="tavomi-transfer-")
    try:
        rng = random.Random(1)
        words = [w.encode() for w in ("alpha", "beta", "gamma", "日本語", "テキスト", "data")]
        files = int(2000 * scale)
        per_file = 25_000
        for i in range(files):
            folder = os.path.join(work, "src", "d%02d" % (i % 40))
            os.makedirs(folder, exist_ok=True)
            with open(os.path.join(folder, "f%04d.txt" % i), "wb") as f:
                half = b" ".join(rng.choice(words) for _ in range(per_file // 12))[:per_file // 2]
                f.write(half + rng.randbytes(per_file - len(half)))
        for tid, fmt, flags in (("T1", "zip", ["--format", "zip"]), ("T2", "tgz", ["-z"])):
            ours = timed([tavomi, "--console", kex(work, fmt + ".kex",
                          "「src/」を「t.%s」に圧縮\n「t.%s」を「o_%s」に解凍\n" % (fmt, fmt, fmt))],
                         work)
            os.makedirs(os.path.join(work, "b_" + fmt))
            theirs = timed(["bsdtar", "-cf", "b." + fmt] + flags + ["src"], work)
            theirs += timed(["bsdtar", "-xf", "b." + fmt, "-C", "b_" + fmt], work)
            print("%s %-4s tavomi %7.0f ms  bsdtar %7.0f ms  ratio %.2f" %
                  (tid, fmt, ours * 1000, theirs * 1000, ours / theirs))
        with open(os.path.join(work, "big.txt"), "wb") as f:
            size = int(20_000_000 * scale)
            text = b"\n".join(b" ".join(rng.choice(words) for _ in range(12))
                              for _ in range(size // 60))
            f.write(text[:size])
        seconds = timed([tavomi, "--console", kex(work, "lzh.kex", "「big.txt」を「b.lzh」に圧縮\n")],
                        work)
        print("T3 lzh  %.1f MB/s" % (size / seconds / 1e6))
        blob = os.path.join(work, "blob.bin")
        with open(blob, "wb") as f:
            f.write(os.urandom(int(100_000_000 * scale)))
        handler = lambda *a, **k: http.server.SimpleHTTPRequestHandler(*a, directory=work, **k)
        http.server.SimpleHTTPRequestHandler.log_message = lambda *a: None
        server = socketserver.ThreadingTCPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        url = "http://127.0.0.1:%d/blob.bin" % server.server_address[1]
        env = {k: v for k, v in os.environ.items() if "proxy" not in k.lower()}
        os.environ.clear()
        os.environ.update(env)
        ours = timed([tavomi, "--console", kex(work, "dl.kex", "「%s」を「got.bin」にダウンロード\n" % url)],
                     work)
        theirs = timed(["curl", "-s", "-o", "curl.bin", url], work)
        server.shutdown()
        print("T4 download tavomi %7.0f ms  curl %7.0f ms  speed %.0f%% of curl's" %
              (ours * 1000, theirs * 1000, 100 * theirs / ours))
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
