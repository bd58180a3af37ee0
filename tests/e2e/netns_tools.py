#!/usr/bin/env python3
"""What the third machine of the two-machine scenario does, run inside a network namespace of the
scenario's own (ip netns exec): forge UDP datagrams with another machine's address and port
through a raw socket, and record the datagrams one machine sends another on a link of the
scenario's virtual network. Nothing here can reach beyond the namespace it runs in.

  netns_tools.py forge --src IP:PORT --dst IP:PORT --hex PAYLOAD [--count N] [--rate PER_SECOND]
  netns_tools.py sniff --interface IF --src IP --dst IP --out FILE --seconds S
"""
import argparse
import socket
import struct
import sys
import time


def ip_header(src, dst, length):
    """An IPv4 header for a UDP packet of `length` bytes; the kernel fills in the checksum and the
    identification of a raw socket's packets."""
    return struct.pack("!BBHHHBBH4s4s", 0x45, 0, 20 + length, 0, 0, 64, socket.IPPROTO_UDP, 0,
                       socket.inet_aton(src), socket.inet_aton(dst))


def forge(a):
    src_ip, src_port = a.src.rsplit(":", 1)
    dst_ip, dst_port = a.dst.rsplit(":", 1)
    payload = bytes.fromhex(a.hex)
    # UDP checksum 0: none, which IPv4 allows.
    udp = struct.pack("!HHHH", int(src_port), int(dst_port), 8 + len(payload), 0) + payload
    packet = ip_header(src_ip, dst_ip, len(udp)) + udp
    s = socket.socket(socket.AF_INET, socket.SOCK_RAW, socket.IPPROTO_RAW)
    s.setsockopt(socket.IPPROTO_IP, socket.IP_HDRINCL, 1)
    start = time.monotonic()
    for i in range(a.count):
        if a.rate:
            # Paced on the monotonic clock: packet i leaves no earlier than i / rate seconds in.
            wait = start + i / a.rate - time.monotonic()
            if wait > 0:
                time.sleep(wait)
        s.sendto(packet, (dst_ip, 0))
    print(f"sent {a.count} in {time.monotonic() - start:.2f} s")


def sniff(a):
    """Every UDP payload from `src` to `dst` seen on the interface within the time, one line each:
    the source port and the payload in hex."""
    # Every protocol: on a bridge's port the bridge takes IPv4 frames before a tap for IPv4 alone
    # sees them; only a tap for all of them does.
    eth_p_all, eth_p_ip = 0x0003, b"\x08\x00"
    s = socket.socket(socket.AF_PACKET, socket.SOCK_RAW, socket.htons(eth_p_all))
    s.bind((a.interface, eth_p_all))
    src, dst = socket.inet_aton(a.src), socket.inet_aton(a.dst)
    end = time.monotonic() + a.seconds
    with open(a.out, "w") as out:
        while (left := end - time.monotonic()) > 0:
            s.settimeout(left)
            try:
                frame = s.recv(65535)
            except socket.timeout:
                break
            if frame[12:14] != eth_p_ip:
                continue
            ip = frame[14:]
            ihl = (ip[0] & 0x0F) * 4
            if len(ip) < ihl + 8 or ip[9] != socket.IPPROTO_UDP or ip[12:16] != src or ip[16:20] != dst:
                continue
            sport, _, length, _ = struct.unpack("!HHHH", ip[ihl:ihl + 8])
            out.write(f"{sport} {ip[ihl + 8:ihl + length].hex()}\n")
            out.flush()


def main():
    ap = argparse.ArgumentParser()
    sub = ap.add_subparsers(dest="command", required=True)
    f = sub.add_parser("forge")
    f.add_argument("--src", required=True)
    f.add_argument("--dst", required=True)
    f.add_argument("--hex", required=True)
    f.add_argument("--count", type=int, default=1)
    f.add_argument("--rate", type=float, default=0.0)
    n = sub.add_parser("sniff")
    n.add_argument("--interface", required=True)
    n.add_argument("--src", required=True)
    n.add_argument("--dst", required=True)
    n.add_argument("--out", required=True)
    n.add_argument("--seconds", type=float, required=True)
    a = ap.parse_args()
    forge(a) if a.command == "forge" else sniff(a)
    return 0


if __name__ == "__main__":
    sys.exit(main())
