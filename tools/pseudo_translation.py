#!/usr/bin/env python3
"""Writes a pseudo-translation of a Qt .ts file: every text bracketed and
lengthened by about 40 %, its mnemonic and its %1 place-holders kept, so
that a window shown under it reveals texts that would clip in a longer
language and texts that are not translated at all.

usage: pseudo_translation.py SOURCE.ts OUT.ts
"""
import re
import sys
import xml.etree.ElementTree as ET

# Wide letters, so that the added length counts in pixels too; in words,
# so that a wrapped text can still break.
FILLER = "WMwm "


def lengthen(text: str) -> str:
    if not text.strip():
        return text
    extra = max(2, (len(text) * 4 + 9) // 10)
    pad = (FILLER * (extra // len(FILLER) + 1))[:extra].rstrip()
    # A text that ends in a line break or an ellipsis keeps it at its end.
    m = re.match(r"^(.*?)((?:\.\.\.|…|:|\s)*)$", text, re.S)
    body, tail = m.group(1), m.group(2)
    return "[" + body + " " + pad + "]" + tail


def main(source: str, out: str) -> None:
    tree = ET.parse(source)
    root = tree.getroot()
    root.set("language", "en_XA")
    root.attrib.pop("sourcelanguage", None)
    for message in root.iter("message"):
        text = message.findtext("source") or ""
        translation = message.find("translation")
        if translation is None:
            translation = ET.SubElement(message, "translation")
        translation.attrib.clear()
        for child in list(translation):
            translation.remove(child)
        if message.get("numerus") == "yes":
            translation.text = None
            for _ in range(2):
                ET.SubElement(translation, "numerusform").text = lengthen(text)
        else:
            translation.text = lengthen(text)
    tree.write(out, encoding="utf-8", xml_declaration=True)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
