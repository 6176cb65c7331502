#!/usr/bin/env python3
"""Runs clang-tidy over the translation units of a built tree, in parallel,
and skips a unit whose clean result is already known.

A unit's key is a hash of everything its result depends on: the clang-tidy
version, the .clang-tidy file, the header filter, the compile command and
the contents of every file the unit includes (the build's own dependency
record, so no second preprocessing; the compiler's -M for a unit the tree
does not build). Only clean results are kept, as empty files named by
their key, much as ccache keeps objects; paths inside the tree are hashed
relative to it, so a clone elsewhere on the same machine reuses them. A
unit whose object is older than one of its inputs (the tree was not
rebuilt after an edit) is always run and never kept.

Usage: tidy_runner.py --tree DIR --root DIR --tidy BIN --jobs N
                      --header-filter RE --log FILE [regex...]
The diagnostics go to FILE, clang-tidy's own chatter to FILE.stderr; the
exit status is 1 if any run failed or found something.
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys
import time

CACHE_DAYS = 30
FINDING = re.compile(r"^[^ :]+:\d+:\d+: (warning|error): ", re.MULTILINE)


def cache_dir():
    base = os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache")
    path = os.path.join(base, "quenvaro", "tidy")
    os.makedirs(path, exist_ok=True)
    return path


def dependency_record(tree):
    """Object path (absolute) -> the files it was compiled from, as ninja
    recorded them at the last build."""
    done = subprocess.run(["ninja", "-C", tree, "-t", "deps"], capture_output=True, text=True)
    if done.returncode != 0:
        return {}  # not a ninja tree: every unit runs, none is kept
    record, current = {}, None
    for line in done.stdout.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" "):
            target = line.split(": #deps", 1)[0]
            current = record.setdefault(os.path.normpath(os.path.join(tree, target)), [])
        elif current is not None:
            current.append(os.path.normpath(os.path.join(tree, line.strip())))
    return record


class ContentHashes:
    def __init__(self):
        self.known = {}

    def __call__(self, path):
        if path not in self.known:
            with open(path, "rb") as f:
                self.known[path] = hashlib.sha256(f.read()).hexdigest()
        return self.known[path]


def object_of(entry):
    if "output" in entry:
        return os.path.normpath(os.path.join(entry["directory"], entry["output"]))
    args = arguments_of(entry)
    out = args[args.index("-o") + 1]
    return os.path.normpath(os.path.join(entry["directory"], out))


UNITY_INCLUDE = re.compile(r'^#include "([^"]+)"  // NOLINT\(bugprone-suspicious-include\)$', re.MULTILINE)


def unity_sources(path):
    """The sources a unit of cmake/Unity.cmake includes (none for any other
    unit), so that a pattern naming a source picks the unit it is in."""
    if "_unity_" not in os.path.basename(path):
        return []
    with open(path) as f:
        included = UNITY_INCLUDE.findall(f.read())
    return [os.path.normpath(os.path.join(os.path.dirname(path), p)) for p in included]


def arguments_of(entry):
    return entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])


def included_now(entry):
    """The files a unit includes, asked of the compiler (-M): for a unit the
    tree does not build (the benchmarks of a test tree). None if it fails."""
    args, kept, skip = arguments_of(entry), [], False
    for arg in args:
        if skip:
            skip = False
        elif arg in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
        elif arg not in ("-c", "-MD", "-MMD"):
            kept.append(arg)
    done = subprocess.run(kept + ["-M"], cwd=entry["directory"], capture_output=True, text=True)
    if done.returncode != 0:
        return None
    rule = done.stdout.replace("\\\n", " ").split(":", 1)[1]
    return [os.path.normpath(os.path.join(entry["directory"], p)) for p in rule.split()]


def key_of(command, inputs, built, hashes, root):
    """The hash of the command and of every input's name and content, or None
    when an input is missing or newer than the object built from it."""
    key = hashlib.sha256(command)
    # Sorted as hashed, relative to the tree: sorted as absolute paths, a tree
    # under /tmp and one under /work would order /usr's headers differently.
    for name, path in sorted((p.replace(root, ""), p) for p in inputs):
        if not os.path.exists(path) or (built is not None and os.path.getmtime(path) > built):
            return None
        key.update(name.encode() + b"\0" + hashes(path).encode())
    return key.hexdigest()


def unit_key(entry, deps, hashes, common, root, cache):
    """The unit's key, or None when its object is older than what it was
    built from (the tree was not rebuilt after an edit)."""
    command = common + shlex.join(arguments_of(entry)).replace(root, "").encode()
    obj = object_of(entry)
    if obj in deps:
        if not os.path.exists(obj):
            return None
        return key_of(command, deps[obj], os.path.getmtime(obj), hashes, root)
    # A unit the tree does not build (clang-tidy's own tree builds none): its
    # list of inputs is kept from the last time it was asked of the compiler,
    # as ccache's direct mode does. While none of those inputs has changed,
    # the unit includes the same files, so a marker for that key is a clean
    # result; otherwise the compiler is asked again.
    listed = os.path.join(cache, "inputs-" + hashlib.sha256(command).hexdigest())
    if os.path.exists(listed):
        with open(listed) as f:
            inputs = [p if p.startswith("/") else root + p for p in f.read().splitlines()]
        key = key_of(command, inputs, None, hashes, root)
        if key and os.path.exists(os.path.join(cache, key)):
            os.utime(listed)
            return key
    inputs = included_now(entry)
    if not inputs:
        return None
    with open(listed + ".new", "w") as f:
        f.write("".join(p.replace(root, "", 1) + "\n" for p in inputs))
    os.replace(listed + ".new", listed)
    return key_of(command, inputs, None, hashes, root)


# libstdc++ 12's std::stable_sort calls get_temporary_buffer, which clang 22
# reports as deprecated from inside that header; the gcc builds still warn
# (as errors) on a deprecated call in our own code.
EXTRA_ARGS = ["--extra-arg=-Wno-deprecated-declarations"]


def run_one(tidy, tree, header_filter, path):
    done = subprocess.run([tidy, "-p", tree, "-quiet", "-header-filter=" + header_filter, *EXTRA_ARGS, path],
                          capture_output=True, text=True)
    clean = done.returncode == 0 and not FINDING.search(done.stdout)
    return clean, done.returncode, done.stdout, done.stderr


def main():
    parser = argparse.ArgumentParser()
    for name in ("--tree", "--root", "--tidy", "--header-filter", "--log"):
        parser.add_argument(name, required=True)
    parser.add_argument("--jobs", type=int, required=True)
    parser.add_argument("patterns", nargs="*")
    opts = parser.parse_args()
    root = os.path.realpath(opts.root) + "/"
    tree = os.path.realpath(opts.tree)

    with open(os.path.join(tree, "compile_commands.json")) as f:
        entries = json.load(f)
    patterns = [re.compile(p) for p in opts.patterns] or [re.compile(".")]
    units = {}
    for entry in entries:
        path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
        if any(p.search(name) for p in patterns for name in [path, *unity_sources(path)]):
            units.setdefault(path, entry)

    version = subprocess.run([opts.tidy, "--version"], check=True, capture_output=True).stdout
    with open(os.path.join(root, ".clang-tidy"), "rb") as f:
        config = f.read()
    with open(__file__, "rb") as f:
        runner = f.read()  # what counts as clean is decided here
    common = b"\0".join([version, config, runner, opts.header_filter.replace(root, "").encode()])
    deps, hashes, cache = dependency_record(tree), ContentHashes(), cache_dir()

    paths = sorted(units)
    with concurrent.futures.ThreadPoolExecutor(max(1, opts.jobs)) as pool:
        keys = dict(zip(paths, pool.map(
            lambda p: unit_key(units[p], deps, hashes, common, root, cache), paths)))
    to_run = []
    for path in paths:
        marker = keys[path] and os.path.join(cache, keys[path])
        if marker and os.path.exists(marker):
            os.utime(marker)  # still in use: kept by the pruning below
        else:
            to_run.append(path)

    failed = False
    with open(opts.log, "w") as log, open(opts.log + ".stderr", "w") as chatter, \
            concurrent.futures.ThreadPoolExecutor(max(1, opts.jobs)) as pool:
        runs = {pool.submit(run_one, opts.tidy, tree, opts.header_filter, p): p for p in to_run}
        for future in concurrent.futures.as_completed(runs):
            path = runs[future]
            clean, status, out, err = future.result()
            log.write(out)
            chatter.write(err)
            if clean and keys[path]:
                open(os.path.join(cache, keys[path]), "w").close()
            failed |= not clean or status != 0

    old = time.time() - CACHE_DAYS * 86400
    for name in os.listdir(cache):
        marker = os.path.join(cache, name)
        if os.path.getmtime(marker) < old:
            os.remove(marker)
    print(f"check-tidy: {len(units) - len(to_run)} of {len(units)} translation units "
          "were clean before and are unchanged", file=sys.stderr)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
