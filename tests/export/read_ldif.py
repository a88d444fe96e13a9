"""Reads an LDIF file with python-ldap's parser and prints its records as
JSON: each with its dn, the dn's parts, its attributes (values as text) and
the parts of every member's dn. A file the parser refuses exits non-zero."""
import json
import sys

import ldap.dn
import ldif


def parts(dn):
    return [[attr, value] for rdn in ldap.dn.str2dn(dn) for attr, value, _ in rdn]


with open(sys.argv[1], 'rb') as f:
    records = ldif.LDIFRecordList(f)
    records.parse()

out = []
for dn, entry in records.all_records:
    attrs = {k: [v.decode('utf-8') for v in values] for k, values in entry.items()}
    out.append({
        'dn': dn,
        'parts': parts(dn),
        'attrs': attrs,
        'members': [parts(m) for m in attrs.get('member', [])],
    })
json.dump(out, sys.stdout)
