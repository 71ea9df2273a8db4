#!/usr/bin/env python3
"""The media test's HTTPS server on 127.0.0.1: the folder given (the page, the
wasm, the clip) plus a few answers the HTTP checks need. The same answers on
127.0.0.2, the same port, stand for a host that is not the local one. Prints
the port."""
import http.server
import ssl
import sys
import threading
import time


class Handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def answer(self, body, status=200, length=True):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        # The other host's answer reaches the page only with this.
        self.send_header("Access-Control-Allow-Origin", "*")
        if length:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path == "/hello":
            return self.answer(b"sundae")
        if self.path == "/big":
            return self.answer(b"x" * 5000)
        if self.path == "/big-chunked":
            # No length announced: the cap must hold on what arrives.
            self.protocol_version = "HTTP/1.0"
            self.send_response(200)
            self.send_header("Content-Type", "application/octet-stream")
            self.end_headers()
            for _ in range(5):
                self.wfile.write(b"y" * 1000)
                self.wfile.flush()
            return
        if self.path == "/stall":
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(b"a")
            self.wfile.flush()
            time.sleep(20)  # the client gives up long before
            return
        if self.path in ("/to-plain", "/to-other"):
            port = self.server.server_port
            self.send_response(302)
            self.send_header("Location", "http://127.0.0.1:%d/hello" % port if self.path == "/to-plain"
                             else "https://127.0.0.2:%d/hello" % port)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        return super().do_GET()


def main():
    folder, cert, key = sys.argv[1:4]
    handler = lambda *a, **k: Handler(*a, directory=folder, **k)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)

    def serve(host, port):
        server = http.server.ThreadingHTTPServer((host, port), handler)
        server.daemon_threads = True
        server.socket = context.wrap_socket(server.socket, server_side=True)
        return server

    local = serve("127.0.0.1", 0)
    other = serve("127.0.0.2", local.server_port)
    threading.Thread(target=other.serve_forever, daemon=True).start()
    print(local.server_port, flush=True)
    local.serve_forever()


if __name__ == "__main__":
    main()
