#!/usr/bin/python3
"""The lab's dyndns2 update server, on the router host: HTTPS only.

    dyndns_server.py --address ADDR --cert FILE --key FILE --untrusted-cert FILE
                     --untrusted-key FILE --user NAME --password-file FILE --hosts NAMES
                     --answer-file FILE --request-log FILE

Listens on ADDR port 443 with --cert (a certificate of the lab's CA) and on port 8443 with
--untrusted-cert (one nobody vouches for). GET /nic/update?hostname=H&myip=A with Basic
authentication is answered as a provider answers, in text/plain:
  - while --answer-file exists, with its first line, "{ip}" replaced by the myip asked for (the
    test's table: "good {ip}", "nochg {ip}", "badauth", "911" ...);
  - else "badauth" for a wrong account, "notfqdn" without a hostname, "nohost" for a host not in
    --hosts (comma-separated), "nochg A" when A is what the host has, "good A" otherwise.
Every request is appended to --request-log as one JSON line: path, query, user, password_ok,
user_agent, answer.
"""
import argparse
import base64
import json
import ssl
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def make_handler(args, password, hosts, addresses, lock):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, fmt, *a):
            print("%s %s" % (self.address_string(), fmt % a), flush=True)

        def do_GET(self):
            url = urllib.parse.urlsplit(self.path)
            query = urllib.parse.parse_qs(url.query)
            user, given = "", None
            auth = self.headers.get("Authorization", "")
            if auth.startswith("Basic "):
                try:
                    user, _, given = base64.b64decode(auth[6:]).decode("utf-8").partition(":")
                except ValueError:
                    pass
            password_ok = user == args.user and given == password
            host = query.get("hostname", [""])[0]
            ip = query.get("myip", [""])[0]
            with lock:
                answer = None
                try:
                    with open(args.answer_file, encoding="utf-8") as f:
                        answer = f.readline().strip().replace("{ip}", ip)
                except FileNotFoundError:
                    pass
                if answer is None:
                    if url.path != "/nic/update":
                        answer = "badagent"
                    elif not password_ok:
                        answer = "badauth"
                    elif not host or "." not in host:
                        answer = "notfqdn"
                    elif host not in hosts:
                        answer = "nohost"
                    elif addresses.get(host) == ip:
                        answer = "nochg " + ip
                    else:
                        addresses[host] = ip
                        answer = "good " + ip
                with open(args.request_log, "a", encoding="utf-8") as f:
                    f.write(json.dumps({
                        "path": url.path, "query": url.query, "user": user,
                        "password_ok": password_ok,
                        "user_agent": self.headers.get("User-Agent", ""),
                        "answer": answer}) + "\n")
            body = (answer + "\n").encode("utf-8")
            status = 401 if answer == "badauth" and not auth else 200
            self.send_response(status)
            if status == 401:
                self.send_header("WWW-Authenticate", 'Basic realm="lab"')
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    return Handler


def serve(address, port, cert, key, handler):
    server = ThreadingHTTPServer((address, port), handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.serve_forever()


def main():
    p = argparse.ArgumentParser()
    for name in ("address", "cert", "key", "untrusted-cert", "untrusted-key", "user",
                 "password-file", "hosts", "answer-file", "request-log"):
        p.add_argument("--" + name, required=True)
    args = p.parse_args()
    with open(args.password_file, encoding="utf-8") as f:
        password = f.readline().strip()
    handler = make_handler(args, password, set(args.hosts.split(",")), {}, threading.Lock())
    threading.Thread(target=serve, daemon=True,
                     args=(args.address, 8443, args.untrusted_cert, args.untrusted_key,
                           handler)).start()
    serve(args.address, 443, args.cert, args.key, handler)


if __name__ == "__main__":
    main()
