#!/usr/bin/env python3
"""Builds Fieldhaul's content: the shared assets, the prefabs and the three scenes.

    python3 tools/content/build_content.py          # writes content/**.json
    python3 tools/content/build_content.py --check  # exits 1 if a file would change

The output is committed; the build never runs this script. Level layouts live in
levels.py beside it, one short entry per level index; content/README.md has the rules.
"""

import os
import sys

sys.dont_write_bytecode = True  # keep the source folder clean
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from content_lib import *  # noqa: E402,F401,F403
import prefabs  # noqa: E402
import scenes  # noqa: E402


def main():
    check = "--check" in sys.argv[1:]
    files = {}
    files.update(prefabs.build())
    files.update(scenes.build())
    changed = []
    for rel, data in sorted(files.items()):
        path = os.path.join(REPO, rel)
        text = dump(data) + "\n"
        old = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                old = f.read()
        if old == text:
            continue
        changed.append(rel)
        if not check:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
    for rel in changed:
        print(("would change " if check else "wrote ") + rel)
    if check and changed:
        sys.exit(1)


if __name__ == "__main__":
    main()
