#!/usr/bin/env python3
"""Splits a callgrind profile of fx_bench into our code and the GL driver.

Our code is everything the bench executable runs itself (the effect module, the gpu device, the
bench loop) plus the C and C++ libraries it calls directly; the driver is the inclusive cost of
every call our code makes into the GL libraries (libepoxy's dispatch, libglapi, Mesa). Run it
on a profile collected from measureFrames only (see effect_bench.cpp).

    python3 split.py callgrind.out
"""
import re
import sys
from collections import defaultdict

# "???" is where GL calls land first: libglapi's generated dispatch stubs have no object file.
GL_OBJECTS = ("libepoxy", "libglapi", "swrast_dri", "libgallium", "libGLX", "libEGL", "libGL",
              "???")


def main(path):
    names = {"ob": {}, "fn": {}, "fl": {}}

    def resolve(kind, text):
        m = re.match(r"\((\d+)\)(?: (.*))?", text)
        if not m:
            return text
        if m.group(2) is not None:
            names[kind][m.group(1)] = m.group(2)
        return names[kind].get(m.group(1), text)

    total = 0
    ob = fn = cob = cfn = ""
    self_by_object = defaultdict(int)
    into_gl = defaultdict(int)  # callee object -> inclusive cost of calls from our code
    our_object = None
    pending_call = False
    with open(path) as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("summary:") or line.startswith("totals:"):
                total = int(line.split()[1])
                continue
            if line.startswith("ob="):
                ob = resolve("ob", line[3:])
                if our_object is None and "fx_bench" in ob:
                    our_object = ob
                continue
            if line.startswith("fn="):
                fn = resolve("fn", line[3:])
                cob = ob
                continue
            if line.startswith("cob="):
                cob = resolve("ob", line[4:])
                continue
            if line.startswith("cfn="):
                cfn = resolve("fn", line[4:])
                continue
            if line.startswith("calls="):
                pending_call = True
                continue
            if line.startswith(("fl=", "fi=", "fe=")):
                resolve("fl", line[3:])
                continue
            if not line or not (line[0].isdigit() or line[0] in "+-*"):
                continue
            parts = line.split()
            cost = int(parts[1]) if len(parts) > 1 else 0
            if pending_call:
                pending_call = False
                if ob == our_object and any(g in cob for g in GL_OBJECTS):
                    into_gl[cob.rsplit("/", 1)[-1]] += cost
                cob = ob
                continue
            self_by_object[ob.rsplit("/", 1)[-1]] += cost

    driver = sum(into_gl.values())
    ours = total - driver
    print(f"total            {total:>14,} instructions")
    print(f"our code         {ours:>14,}  ({100.0 * ours / total:.1f}%)")
    print(f"GL driver        {driver:>14,}  ({100.0 * driver / total:.1f}%)")
    for obj, cost in sorted(into_gl.items(), key=lambda kv: -kv[1]):
        print(f"  entered via {obj:<24} {cost:>14,}")
    print("self cost by object:")
    for obj, cost in sorted(self_by_object.items(), key=lambda kv: -kv[1])[:8]:
        print(f"  {obj:<32} {cost:>14,}")


if __name__ == "__main__":
    main(sys.argv[1])
