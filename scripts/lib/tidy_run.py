#!/usr/bin/env python3
"""Runs clang-tidy over the build's sources, re-checking only what changed.

scripts/tidy calls it:
  tidy_run.py <build folder> <header filter> <jobs> <source pattern>...

A source is checked again only when something its check depends on
changed. Its key is a hash of the clang-tidy version number, every
.clang-tidy of the tree, the header filter, the source's compile command
and the content of the source and of every header it reads (the build's
dependency list, `ninja -t deps`, written when the source was last
compiled). A clean check leaves an empty file named by its key in the cache
folder
($KZ_TIDY_CACHE, or ~/.cache/kzreport-tidy); a source with such a file is
not checked again. Paths under the tree are hashed relative to it, so a
fresh clone in another folder finds the same keys. A finding is never
cached: it is shown (and fails the run) every time until it is fixed.

The tree keeps the keys of its last clean whole-tree check in
scripts/lib/tidy-clean.txt, so a fresh machine with an empty cache checks
only the sources that changed since then (or whose headers, compile
command or configuration changed). KZ_TIDY_RECORD=1 rewrites that file
after a clean run over the whole tree; KZ_TIDY_ALL=1 checks every source
again, whatever is remembered.
"""
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

FINDING = re.compile(r": (warning|error|note): ")


def ninja_deps(build):
    """Answers {object path relative to the build folder: [dependency paths]}
    for the objects whose recorded dependencies are up to date."""
    out = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True, check=True).stdout
    deps, current = {}, None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            target, _, state = line.partition(": #deps")
            current = [] if state.rstrip().endswith("(VALID)") else None
            if current is not None:
                deps[target] = current
        elif current is not None:
            current.append(line.strip())
    return deps


class Hasher:
    """Content hashes of files, each file read once."""

    def __init__(self, root):
        self.root = root
        self.seen = {}

    def relative(self, text):
        return text.replace(self.root, "@ROOT@")

    def file(self, path):
        h = self.seen.get(path)
        if h is None:
            try:
                with open(path, "rb") as f:
                    h = hashlib.sha256(f.read()).hexdigest()
            except OSError:
                h = "missing"
            self.seen[path] = h
        return h


def output_of(command):
    args = shlex.split(command)
    for i, a in enumerate(args[:-1]):
        if a == "-o":
            return args[i + 1]
    return None


def tidy_version():
    """The version number alone: the whole text of --version also names the
    machine's processor ("Host CPU: znver3"), which would make every key of
    the tree's record miss on a machine with another processor."""
    text = subprocess.run(["clang-tidy", "--version"], capture_output=True, text=True, check=True).stdout
    found = re.search(r"version\s+(\d+(?:\.\d+)*)", text)
    if not found:
        raise SystemExit("clang-tidy: no version number in: " + text.strip())
    return found.group(1)


def configurations(root):
    listed = subprocess.run(["git", "-C", root, "ls-files", "*.clang-tidy", ".clang-tidy"], capture_output=True,
                            text=True, check=True).stdout.split()
    text = ""
    for name in sorted(set(listed)):
        with open(os.path.join(root, name), encoding="utf-8") as f:
            text += name + "\n" + f.read()
    return text


def findings(text):
    """The finding lines and the three after each, as scripts/tidy has always shown them."""
    lines = re.sub(r"\x1b\[[0-9;]*m", "", text).splitlines()
    keep = set()
    for i, line in enumerate(lines):
        if FINDING.search(line):
            keep.update(range(i, min(i + 4, len(lines))))
    return "\n".join(lines[i] for i in sorted(keep))


RECORD = os.path.join("scripts", "lib", "tidy-clean.txt")


def recorded_keys(root):
    try:
        with open(os.path.join(root, RECORD), encoding="utf-8") as f:
            return {line.strip() for line in f if line.strip() and not line.startswith("#")}
    except OSError:
        return set()


def write_record(root, keys):
    path = os.path.join(root, RECORD)
    with open(path + ".tmp", "w", encoding="utf-8") as f:
        f.write("# Keys of the sources clang-tidy found clean in the last whole-tree check\n")
        f.write("# (scripts/tidy with KZ_TIDY_RECORD=1); see scripts/lib/tidy_run.py.\n")
        for k in sorted(keys):
            f.write(k + "\n")
    os.replace(path + ".tmp", path)


def main():
    build, header_filter, jobs = sys.argv[1], sys.argv[2], int(sys.argv[3])
    patterns = [re.compile(p) for p in sys.argv[4:]]
    root = os.getcwd()
    build = os.path.abspath(build)
    cache = os.environ.get("KZ_TIDY_CACHE") or os.path.join(os.path.expanduser("~"), ".cache", "kzreport-tidy")
    os.makedirs(cache, exist_ok=True)

    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as f:
        entries = [e for e in json.load(f) if any(p.search(e["file"]) for p in patterns)]
    deps = ninja_deps(build)
    hasher = Hasher(root)
    common = "\0".join([tidy_version(), configurations(root), hasher.relative(header_filter)])

    check_all = os.environ.get("KZ_TIDY_ALL") == "1"
    record = os.environ.get("KZ_TIDY_RECORD") == "1"
    remembered = set() if check_all else recorded_keys(root)
    todo, cached, keys = [], 0, []
    for e in entries:
        key = None
        listed = deps.get(output_of(e["command"]) or "")
        if listed:
            h = hashlib.sha256(common.encode())
            h.update(hasher.relative(e["command"] + "\0" + e["directory"]).encode())
            for d in listed:
                path = os.path.normpath(os.path.join(e["directory"], d))
                h.update(("\0" + hasher.relative(path) + "\0" + hasher.file(path)).encode())
            key = h.hexdigest()
            keys.append(key)
            if not check_all and (key in remembered or os.path.exists(os.path.join(cache, key))):
                cached += 1
                continue
        todo.append((e["file"], key))

    def check(item):
        source, key = item
        run = subprocess.run(["clang-tidy", "-p", build, "-quiet", "-header-filter=" + header_filter, source],
                             capture_output=True, text=True)
        text = run.stdout + run.stderr
        clean = run.returncode == 0 and not FINDING.search(text)
        if clean and key:
            open(os.path.join(cache, key), "w").close()
        return source, run.returncode, "" if clean else findings(text) or text

    status = 0
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        for source, code, shown in pool.map(check, todo):
            if shown:
                print(shown, flush=True)
            if code != 0:
                status = 1
    print(f"clang-tidy: {len(entries)} sources, {cached} unchanged since a clean check, {len(todo)} checked")
    if record:
        if status != 0:
            print("clang-tidy: not recorded: the check found something", file=sys.stderr)
        elif os.environ.get("KZ_TIDY_WHOLE_TREE") != "1" or len(entries) != len(keys):
            print("clang-tidy: not recorded: only a clean run over the whole, built tree is", file=sys.stderr)
        else:
            write_record(root, keys)
            print(f"clang-tidy: {len(keys)} clean sources recorded in {RECORD}")
    return status


if __name__ == "__main__":
    sys.exit(main())
