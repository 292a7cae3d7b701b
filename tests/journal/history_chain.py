#!/usr/bin/env python3
"""The history's chain worked out again from its stored fields, as an auditor
would from the documented form, with Python's own hashlib: each entry's hash is
SHA-256 of the previous entry's hash and of its fields (number, moment, who,
kind, subject, before, after, why), each a 4-byte big-endian length and its
bytes; the number and the moment as their decimal text.

Reads JSON lines on standard input, one entry each: {"id", "at", and the rest
as hex}; prints one line an entry: its number and the hash worked out, in hex.
"""
import hashlib
import json
import sys


def field(data: bytes) -> bytes:
    return len(data).to_bytes(4, "big") + data


previous = bytes(32)
for line in sys.stdin:
    if not line.strip():
        continue
    entry = json.loads(line)
    content = field(str(entry["id"]).encode()) + field(str(entry["at"]).encode())
    for name in ("who", "kind", "subject", "before", "after", "why"):
        content += field(bytes.fromhex(entry[name]))
    stored_previous = bytes.fromhex(entry["previous_hash"])
    digest = hashlib.sha256(stored_previous + content).hexdigest()
    print(entry["id"], digest, "linked" if stored_previous == previous else "unlinked")
    previous = bytes.fromhex(entry["hash"])
