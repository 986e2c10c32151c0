#!/usr/bin/env python3
"""Lists the longest function bodies of the C++ sources under the given folders.

A function is a brace block opened outside any other function, class or
lambda whose head (the text since the previous ';', '{' or '}') has a
parameter list; namespace, class, struct, union, enum and extern blocks are
looked into, not counted. Strings, characters and comments are skipped, so
braces inside them do not count. Lines are counted from the head's first
line to the closing brace.

Usage: function_lengths.py [--most N] [--over LINES] [--table PATH:NAME]... FOLDER...
Prints "lines path:line name", longest first; with --over, exits 1 when a
function is longer than LINES (and lists those only), leaving out the ones
named with --table (a table written as a function, such as the parameter
rows: PATH relative to where it is run, NAME the function).
"""
import argparse
import pathlib
import re
import sys

CONTAINER = re.compile(r"\b(namespace|class|struct|union|enum|extern)\b")


def strip(text):
    """The text with comments, strings and characters blanked (newlines kept)."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            out.append(" " * (j - i))
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif text.startswith('R"', i) and (i == 0 or not (text[i - 1].isalnum() or text[i - 1] == "_")):
            open_paren = text.find("(", i)
            delim = text[i + 2:open_paren]
            close = text.find(")" + delim + '"', open_paren)
            j = n if close < 0 else close + len(delim) + 2
            out.append("".join(ch if ch == "\n" else " " for ch in text[i:j]))
            i = j
        elif c in "\"'":
            if c == "'" and i > 0 and text[i - 1].isalnum():  # digit separator 1'000
                out.append(" ")
                i += 1
                continue
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(" " * (min(j + 1, n) - i))
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


def without_directives(text):
    """Preprocessor lines (and their continuations) blanked."""
    lines = text.split("\n")
    continued = False
    for k, line in enumerate(lines):
        if continued or line.lstrip().startswith("#"):
            continued = line.rstrip().endswith("\\")
            lines[k] = ""
    return "\n".join(lines)


def functions(path):
    text = without_directives(strip(path.read_text(errors="replace")))
    stack = []  # one entry per open brace: "container", "function" or "inner"
    head_start = 0
    found = []
    line = 1
    starts = []
    for i, c in enumerate(text):
        if c == "\n":
            line += 1
        if c in ";{}":
            head = text[head_start:i]
            if c == "{":
                inside_function = any(k == "function" for k, _, _ in stack)
                if inside_function:
                    stack.append(("inner", 0, ""))
                elif CONTAINER.search(head) and "(" not in head.split("=")[0]:
                    stack.append(("container", 0, ""))
                elif "(" in head and not head.rstrip().endswith("="):
                    name_line = line - head.count("\n") + head[: len(head) - len(head.lstrip())].count("\n")
                    name = re.findall(r"([~\w:]+)\s*\(", head)
                    stack.append(("function", name_line, name[0] if name else "?"))
                else:
                    stack.append(("inner", 0, ""))
            elif c == "}" and stack:
                kind, start, name = stack.pop()
                if kind == "function":
                    found.append((line - start + 1, start, name))
            head_start = i + 1
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--most", type=int, default=15)
    parser.add_argument("--over", type=int, default=0)
    parser.add_argument("--table", action="append", default=[])
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    rows = []
    for folder in args.folders:
        for path in sorted(pathlib.Path(folder).rglob("*")):
            if path.suffix in (".cpp", ".h", ".cc"):
                for length, start, name in functions(path):
                    rows.append((length, f"{path}:{start}", name))
    rows.sort(key=lambda r: -r[0])
    if args.over:
        tables = set(args.table)
        rows = [r for r in rows
                if r[0] > args.over and f"{r[1].rsplit(':', 1)[0]}:{r[2]}" not in tables]
    for length, where, name in rows[: args.most if not args.over else None]:
        print(f"{length:5d} {where} {name}")
    return 1 if args.over and rows else 0


if __name__ == "__main__":
    sys.exit(main())
