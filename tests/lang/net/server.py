#!/usr/bin/env python3
"""The HTTP server of the internet-transfer scripts. Binds 127.0.0.1 on a port the system
chooses, prints the port as its first line, and serves fixed answers until it is stopped."""
import http.server
import os
import socketserver
import sys
import time

BLOB = bytes((i * 7 + i // 256) % 256 for i in range(20000))
PAGE = "日本語のページ"


def page(meta):
    return meta + PAGE


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers=(), length=True):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        if length:
            self.send_header("Content-Length", str(len(body)))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        path = self.path
        if path == "/blob" or path.startswith("/blob?"):
            self.answer(200, BLOB)
        elif path == "/nolen":
            self.answer(200, BLOB, length=False)
        elif path == "/chunked":
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for i in range(0, len(BLOB), 3000):
                part = BLOB[i:i + 3000]
                self.wfile.write(b"%x\r\n" % len(part) + part + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
        elif path == "/empty":
            self.answer(200, b"")
        elif path.startswith("/d/q.txt"):
            self.answer(200, b"q")
        elif path.startswith("/d/"):
            self.answer(200, b"escaped")
        elif path == "/missing":
            self.answer(404, b"not here")
        elif path == "/error":
            self.answer(500, b"broken")
        elif path == "/short":
            self.send_response(200)
            self.send_header("Content-Length", "20000")
            self.end_headers()
            self.wfile.write(BLOB[:100])
            self.wfile.flush()
            self.close_connection = True
        elif path == "/redirect":
            self.answer(302, b"", [("Location", "/blob")])
        elif path == "/loop":
            self.answer(302, b"", [("Location", "/loop")])
        elif path == "/to-file":
            secret = os.path.abspath("data/secret.txt")
            self.answer(302, b"", [("Location", "file://" + secret)])
        elif path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100000")
            self.end_headers()
            self.wfile.write(BLOB[:5000])
            self.wfile.flush()
            time.sleep(30)
            self.close_connection = True
        elif path == "/euc":
            self.answer(200, page('<META HTTP-EQUIV="Content-Type" '
                                  'CONTENT="text/html; charset=EUC-JP">').encode("euc_jp"))
        elif path == "/jis":
            self.answer(200, page('<meta http-equiv="content-type" '
                                  'content="text/html; charset=iso-2022-jp">')
                        .encode("iso2022_jp"))
        elif path == "/sjis":
            self.answer(200, page("<p>").encode("cp932"))
        elif path == "/utf8":
            self.answer(200, page('<meta charset="utf-8">').encode("utf-8"))
        elif path == "/utf8-header":
            self.answer(200, page("<p>").encode("utf-8"),
                        [("Content-Type", "text/html; charset=UTF-8")])
        elif path == "/binary":
            self.answer(200, bytes([0, 1, 2, 255]))
        elif path == "/cr":
            self.answer(200, b"a\rb\r")
        else:
            self.answer(404, b"unknown")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length)
        text = "%s %s\n%s\n%s" % (self.command, self.request_version,
                                  self.headers.get("Content-Type", ""), body.hex())
        self.answer(200, text.encode("ascii"))


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    server = Server(("127.0.0.1", 0), Handler)
    print(server.server_address[1], flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    sys.exit(main())
