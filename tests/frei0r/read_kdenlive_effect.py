#!/usr/bin/env python3
"""Reads a Kdenlive effect description with a real XML parser and prints
what the test checks: the effect line, then one line per <parameter>, its
fields separated by tabs (missing attributes as "-"). Exit 1 with the
parser's message when the file is not well-formed XML."""
import sys
import xml.etree.ElementTree as ET

FIELDS = ["type", "name", "default", "min", "max", "factor", "offset", "decimals",
          "suffix", "paramlist"]

try:
    root = ET.parse(sys.argv[1]).getroot()
except ET.ParseError as e:
    print("not well-formed: %s" % e)
    sys.exit(1)
print("effect\t%s\t%s\t%s\t%s" % (root.tag, root.get("tag", "-"), root.get("id", "-"),
                                  (root.findtext("name") or "-")))
for p in root.iter("parameter"):
    values = [p.get(f, "-") for f in FIELDS]
    display = p.findtext("paramlistdisplay")
    values.append("-" if display is None else str(len(display.split(","))))
    values.append(p.findtext("name") or "-")
    values.append(p.findtext("comment") or "-")
    print("parameter\t" + "\t".join(values))
