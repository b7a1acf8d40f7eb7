#!/usr/bin/env python3
"""Writes a throw-away ODAX host tree for benchmarking the analyser.

The tree is <root>/ODAX with syspaths.cfg (main directory C:\\ODAX, data directory
C:\\ODAX\\DATA) and, in ODAX/DATA, one of:

  (default)            day files netlog<yy>.<ddd> for today and the DAYS days before it
                       (clamped at 1 January), about --size bytes in all;
  --single-record N    today's day file holding one call of N bytes: one call-start line,
                       then retained lines only;
  --long-lines N       today's day file of N bytes in lines of 10 MiB (calls whose chatter
                       line and one retained line are each 10 MiB long);
  --network-log N      network.log of N bytes whose first call lies in the previous year, so
                       the analyser only copies it; no day file of the window exists.

Lines end in CR LF. Output is fixed by --seed and today's date. Standard library only.
"""

import argparse
import datetime
import os
import random
import sys

MIB = 1 << 20
CRLF = "\r\n"
CHUNK = 16 * MIB
LONG_LINE = 10 * MIB


def parse_size(text):
    """Bytes from text such as 1G, 512M, 64k or 12345 (binary multiples)."""
    units = {"k": 1 << 10, "m": 1 << 20, "g": 1 << 30}
    t = text.strip().lower().rstrip("ib")
    factor = 1
    if t and t[-1] in units:
        factor = units[t[-1]]
        t = t[:-1]
    try:
        value = int(float(t) * factor)
    except ValueError:
        raise argparse.ArgumentTypeError(f"not a size: {text!r}")
    if value <= 0:
        raise argparse.ArgumentTypeError(f"size must be positive: {text!r}")
    return value


def day_index(day):
    return (day - datetime.date(day.year, 1, 1)).days


def day_file_name(day):
    return "netlog%02d.%03d" % (day.year % 100, day_index(day))


def date_text(day):
    return day.strftime("%m-%d-%Y")


def write_host(root):
    """Creates <root>/ODAX with its path record and returns the data directory."""
    main_dir = os.path.join(root, "ODAX")
    data_dir = os.path.join(main_dir, "DATA")
    os.makedirs(data_dir, exist_ok=True)
    record = "C:\\ODAX".ljust(40) + " " * 40 + "C:\\ODAX\\DATA".ljust(40)
    record = record.ljust(360).encode("ascii")
    assert len(record) == 360
    with open(os.path.join(main_dir, "syspaths.cfg"), "wb") as f:
        f.write(record)
    return data_dir


# --- one call ----------------------------------------------------------------------------

# Lines that hold none of the filter's keywords (the analyser drops them). None of them may
# contain "send", "receive", "connect", "remote", "pending" or "network transfer" in any case.
CHATTER = [
    "ATZ",
    "OK",
    "ATDT {phone}",
    "RING",
    "NO CARRIER",
    "Carrier detected, {baud} bps",
    "EMSI handshake complete",
    "Session password ok",
    "Bad CRC on block {n}, retrying",
    "Hangup after {secs} seconds",
    "Waiting for {what}",
    "Zmodem block size {n} bytes",
    "Mailer version 2.{n} ready",
    "Dialling {phone}",
    "Link quality {n} percent",
]

CONNECT_WORDS = ["Connect", "CONNECT", "connect"]
SEND_WORDS = ["Sending", "SENDING", "sending", "Sending"]
RECV_WORDS = ["Received", "RECEIVED", "received", "Received"]
TIME_WORDS = ["Connect Time", "CONNECT TIME", "connect time", "Connect Time"]
PACKET_WORDS = ["Max Packet:", "MAX PACKET:", "max packet:", "Max Packet:"]


def prefix(rng, seconds):
    """The five characters the analyser drops: a time of day or a bare counter."""
    if rng.random() < 0.5:
        return "%02d:%02d" % (seconds // 3600, seconds // 60 % 60)
    return "%4d " % rng.randrange(1, 1000)


def make_call(rng, day, node):
    """The lines of one call (8 to 15), as one text ending in CR LF."""
    t = rng.randrange(0, 86400 - 3600)
    answering = rng.random() < 0.3
    failed = rng.random() < 0.08
    sent = rng.randrange(0, 400000)
    received = rng.randrange(0, 400000)
    connect = rng.randrange(5, 1800)
    baud = rng.choice([2400, 9600, 14400, 16800, 19200, 28800])
    stamp = "%s %02d:%02d:%02d" % (date_text(day) if day else DATE_MARK, t // 3600, t // 60 % 60, t % 60)
    if answering:
        start = rng.choice(
            [
                "*%s Answering Remote @%d (2:250/%d)",
                "*%s Answering call, Network Transfer with @%d, 2:250/%d",
            ]
        ) % (stamp, node, node)
    else:
        start = rng.choice(
            [
                "*%s Network Transfer with @%d (2:250/%d@fidonet)",
                "*%s Calling Remote @%d (2:250/%d)",
                "*%s NETWORK TRANSFER to @%d, 2:250/%d",
            ]
        ) % (stamp, node, node)
    # The first line's prefix is its own time, the others a counter or a time.
    lines = ["%02d:%02d" % (t // 3600, t // 60 % 60) + start]

    def chatter():
        return rng.choice(CHATTER).format(
            phone="%03d-%04d" % (rng.randrange(200, 999), rng.randrange(10000)),
            baud=baud,
            n=rng.randrange(1, 512),
            secs=rng.randrange(1, 60),
            what=rng.choice(["carrier", "dial tone", "the other side"]),
        )

    body = []
    if rng.random() < 0.8:
        body.append("%s %d/ARQ/V42bis" % (rng.choice(CONNECT_WORDS), baud))
    if rng.random() < 0.6:
        body.append("Remote system: BBS %d, sysop %d" % (node, rng.randrange(100)))
    if rng.random() < 0.4:
        body.append("Pending for remote: %d packets, %d bytes" % (rng.randrange(1, 9), sent))
    body.append("Remote options: %s %d bytes" % (rng.choice(PACKET_WORDS), rng.choice([512, 1024, 2048, 4096])))
    body.append("%s %d bytes" % (rng.choice(SEND_WORDS), sent))
    if not failed or rng.random() < 0.5:
        body.append(rng.choice(["Send OK", "SEND OK", "send ok"]) + ", %d cps" % rng.randrange(200, 3000))
    body.append("%s %d bytes" % (rng.choice(RECV_WORDS), received))
    if not failed:
        body.append(rng.choice(["Receive OK", "RECEIVE OK", "receive ok"]) + ", %d cps" % rng.randrange(200, 3000))
    body.append("%s %d seconds" % (rng.choice(TIME_WORDS), connect))
    # Modem chatter before and between, up to 8 to 15 lines in all.
    total = rng.randrange(8, 16)
    while len(body) + 1 < total:
        body.insert(rng.randrange(0, len(body) + 1), chatter())
    for i, text in enumerate(body):
        lines.append(prefix(rng, t + i) + " " + text)
    return CRLF.join(lines) + CRLF


# Calls are made once with this stand-in for the date and dated per file by replacement.
DATE_MARK = "MM-DD-YYYY"


def make_pool(rng, nodes, count):
    return [make_call(rng, None, rng.choice(nodes)).encode("ascii") for _ in range(count)]


def dated(pool, day):
    mark, text = DATE_MARK.encode("ascii"), date_text(day).encode("ascii")
    return [c.replace(mark, text, 1) for c in pool]


def write_calls(path, rng, pool, size):
    """Writes whole calls drawn from the pool until the file holds about size bytes."""
    average = sum(len(c) for c in pool) / len(pool)
    written = 0
    with open(path, "wb") as f:
        while written < size:
            want = min(CHUNK, size - written)
            count = max(1, int(want / average))
            chunk = b"".join(rng.choices(pool, k=count))
            f.write(chunk)
            written += len(chunk)
    return written


# --- modes -------------------------------------------------------------------------------


def day_files(data_dir, rng, today, size, days, nodes, pool_size):
    first = max(datetime.date(today.year, 1, 1), today - datetime.timedelta(days=days))
    window = [first + datetime.timedelta(days=i) for i in range((today - first).days + 1)]
    per_file = max(1, size // len(window))
    pool = make_pool(rng, nodes, pool_size)
    total = 0
    for day in window:
        total += write_calls(os.path.join(data_dir, day_file_name(day)), rng, dated(pool, day), per_file)
    return [day_file_name(d) for d in window], total


def single_record(data_dir, rng, today, size, node):
    """One call: its start line, then retained lines until the file holds size bytes."""
    head = "14:03*%s 14:03:11 Network Transfer with @%d (2:250/%d)" % (date_text(today), node, node)
    head += CRLF
    body = []
    for i in range(64):
        body.append("%4d  Sending %d bytes of mail to remote" % (i + 1, rng.randrange(1, 99999)))
        body.append("%4d  Received %d bytes from remote" % (i + 1, rng.randrange(1, 99999)))
        body.append("%4d  Connect Time %d seconds" % (i + 1, rng.randrange(1, 999)))
    block = (CRLF.join(body) + CRLF).encode("ascii")
    tail = ("  99  Send OK" + CRLF + "  99  Receive OK" + CRLF).encode("ascii")
    name = day_file_name(today)
    with open(os.path.join(data_dir, name), "wb") as f:
        f.write(head.encode("ascii"))
        written = len(head)
        big = block * max(1, CHUNK // len(block))
        while written + len(tail) < size:
            piece = big[: size - len(tail) - written]
            cut = piece.rfind(b"\n") + 1  # whole lines only
            if cut == 0:
                break
            f.write(piece[:cut])
            written += cut
        f.write(tail)
        written += len(tail)
    return [name], written


def long_lines(data_dir, rng, today, size, nodes):
    """Calls whose modem chatter line and one retained line are 10 MiB each."""
    noise = b"RING OK ATZ NO CARRIER ~~+++ ATH0 "
    dropped = b"  12  " + (noise * (LONG_LINE // len(noise) + 1))[: LONG_LINE - 8] + b"\r\n"
    kept_tail = b" Sending 123456 bytes\r\n"
    kept = b"  13  " + (noise * (LONG_LINE // len(noise) + 1))[: LONG_LINE - 6 - len(kept_tail)] + kept_tail
    name = day_file_name(today)
    written = 0
    calls = max(1, round(size / (len(dropped) + len(kept))))
    with open(os.path.join(data_dir, name), "wb") as f:
        for _ in range(calls):
            node = rng.choice(nodes)
            head = "14:03*%s 14:03:11 Network Transfer with @%d" % (date_text(today), node) + CRLF
            tail = CRLF.join(
                [
                    "  14   Received 4567 bytes",
                    "  15   Send OK",
                    "  16   Receive OK",
                    "  17   Connect Time %d seconds" % rng.randrange(5, 900),
                ]
            ) + CRLF
            for part in (head.encode("ascii"), dropped, kept, tail.encode("ascii")):
                f.write(part)
                written += len(part)
    return [name], written


def network_log(data_dir, rng, today, size, nodes, pool_size):
    """network.log whose first call is on 31 December of the previous year."""
    day = datetime.date(today.year - 1, 12, 31)
    pool = dated(make_pool(rng, nodes, pool_size), day)
    written = write_calls(os.path.join(data_dir, "network.log"), rng, pool, size)
    return ["network.log"], written


def main(argv):
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("root", help="directory to hold the host tree (created if missing)")
    p.add_argument("--size", type=parse_size, default=1 << 30, help="total size of the day files (default 1G)")
    p.add_argument("--days", type=int, default=7, help="days before today to cover (default 7)")
    p.add_argument("--nodes", type=int, default=1500, help="distinct remote nodes (default 1500)")
    p.add_argument("--pool", type=int, default=16384, help="distinct calls to draw from (default 16384)")
    p.add_argument("--seed", type=int, default=1993, help="random seed (default 1993)")
    p.add_argument("--today", help="date to build the window from, YYYY-MM-DD (default: today)")
    mode = p.add_mutually_exclusive_group()
    mode.add_argument("--single-record", type=parse_size, metavar="SIZE")
    mode.add_argument("--long-lines", type=parse_size, metavar="SIZE")
    mode.add_argument("--network-log", type=parse_size, metavar="SIZE")
    a = p.parse_args(argv)
    if a.days < 0:
        p.error("--days must not be negative")
    if not 1 <= a.nodes <= 9999:
        p.error("--nodes must lie between 1 and 9999")
    if a.pool < 1:
        p.error("--pool must be positive")

    today = datetime.date.fromisoformat(a.today) if a.today else datetime.date.today()
    rng = random.Random(a.seed)
    # The report prints node numbers 1 to 9999 (four positions).
    nodes = rng.sample(range(1, 10000), a.nodes)
    data_dir = write_host(a.root)
    if a.single_record:
        files, total = single_record(data_dir, rng, today, a.single_record, nodes[0])
    elif a.long_lines:
        files, total = long_lines(data_dir, rng, today, a.long_lines, nodes)
    elif a.network_log:
        files, total = network_log(data_dir, rng, today, a.network_log, nodes, a.pool)
    else:
        files, total = day_files(data_dir, rng, today, a.size, a.days, nodes, a.pool)
    # One line per file written, for the caller to pick up.
    for name in files:
        print(os.path.join(data_dir, name))
    print("%d bytes in %d file(s)" % (total, len(files)), file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
