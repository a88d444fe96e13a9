#!/usr/bin/python3
"""Checks DKIM signatures with dkimpy, its key lookups answered from a file
instead of DNS. Usage: dkim_verify.py RECORDS FILE...; RECORDS holds lines
"NAME<TAB>TXT record". Prints "pass" or "fail" for each file, in order."""
import sys

import dkim


def main():
    records = {}
    with open(sys.argv[1], encoding="ascii") as f:
        for line in f:
            name, record = line.rstrip("\n").split("\t", 1)
            records[name.lower().rstrip(".")] = record.encode("ascii")

    def lookup(name, timeout=5):
        if isinstance(name, bytes):
            name = name.decode("ascii")
        return records.get(name.lower().rstrip("."))

    for path in sys.argv[2:]:
        with open(path, "rb") as f:
            message = f.read()
        print("pass" if dkim.verify(message, dnsfunc=lookup) else "fail")


main()
