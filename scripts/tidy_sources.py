"""Our own sources in a compile database, each once: files of the given folders, not the test fixtures.

Usage: tidy_sources.py COMPILE_COMMANDS.json ROOT 'app|bench|...'; prints one path a line, relative to ROOT.
"""
import json, os, re, sys
database, root, folders = sys.argv[1:]
ours = re.compile(r"^(%s)/" % folders)
seen = set()
for entry in json.load(open(database)):
    path = os.path.relpath(os.path.join(entry["directory"], entry["file"]), root)
    if ours.match(path) and not path.startswith("tests/fixtures/") and path not in seen:
        seen.add(path)
        print(path)
