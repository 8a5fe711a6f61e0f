"""A read-only anonymous FTP server on 127.0.0.1 for the download tests and the demo.

Serves the folder given by --root on a free port (or --port) and prints "listening on PORT" once it accepts connections.
Exits 3 when pyftpdlib is missing, so a caller can try another interpreter.
"""
import argparse
import logging
import sys

try:
    from pyftpdlib.authorizers import DummyAuthorizer
    from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
    from pyftpdlib.servers import FTPServer
except ImportError:
    sys.exit(3)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--port", type=int, default=0, help="the port to listen on (0: a free one)")
    parser.add_argument("--rate", type=int, default=0, help="bytes a second a transfer may send (0: no limit)")
    args = parser.parse_args()

    logging.getLogger("pyftpdlib").addHandler(logging.NullHandler())
    logging.getLogger("pyftpdlib").setLevel(logging.ERROR)
    logging.getLogger("pyftpdlib").propagate = False

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(args.root)  # read-only
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.encoding = "utf-8"
    if args.rate > 0:
        # Slow enough that a test sees a download part-way.
        dtp = ThrottledDTPHandler
        dtp.write_limit = args.rate
        handler.dtp_handler = dtp
    server = FTPServer(("127.0.0.1", args.port), handler)
    print("listening on %d" % server.socket.getsockname()[1], flush=True)
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
