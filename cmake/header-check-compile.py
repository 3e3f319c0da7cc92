#!/usr/bin/env python3
"""The header check's compiler launcher.

    header-check-compile.py <prefixes file> <compile command...>

Runs a header's check, a compile that only parses (-fsyntax-only) and so
writes no object file, then writes the empty object file the build waits for,
so that a later build skips the header until it or a header it includes
changes.

Most of a check's time goes to the standard headers. Those come from a
precompiled prefix when the header reaches every one of them anyway: the
check walks the #include lines of the header and of the kit's headers it
includes (those found beside the including file or in an -I folder), and
takes the largest prefix whose headers are all among the others it names.
Pre-including a header the check reaches anyway changes nothing that the check
can see, and each kit header is checked on its own, so a kit header that
forgets an include still fails its own check. An #include inside #if counts as
not reached. After the compile, every file walked must be in the compiler's
own dependency list; if one is not, the header is checked again without the
prefix.

The prefixes file has a line per prefix, its fields tab-separated: the
precompiled file, the headers it holds (comma-separated), then the flags
that make a compile use it.
"""
import os
import re
import subprocess
import sys

DIRECTIVE = re.compile(r'^[ \t]*#[ \t]*(include|if|ifdef|ifndef|endif)\b[ \t]*(?:([<"])([^>"\n]+)[>"])?', re.M)


def arguments(command):
    """Answers the source, the object file, the depfile and the -I folders of a compile command."""
    source = output = depfile = None
    folders = []
    i = 0
    while i < len(command):
        argument = command[i]
        value = command[i + 1] if i + 1 < len(command) else None
        if argument in ("-c", "-o", "-MF", "-I"):
            if argument == "-c":
                source = value
            elif argument == "-o":
                output = value
            elif argument == "-MF":
                depfile = value
            else:
                folders.append(value)
            i += 2
            continue
        if argument.startswith("-I") and len(argument) > 2:
            folders.append(argument[2:])
        i += 1
    return source, output, depfile, folders


def walk(source, folders):
    """Answers the files of the kit that `source` includes (itself too) and the
    names of the other headers they include, #if branches left out."""
    walked, others, todo = set(), set(), [os.path.abspath(source)]
    while todo:
        path = todo.pop()
        if path in walked:
            continue
        walked.add(path)
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        depth = 0
        for match in DIRECTIVE.finditer(text):
            directive, kind, name = match.groups()
            if directive.startswith("if"):
                depth += 1
            elif directive == "endif":
                depth -= 1
            elif depth == 0 and name:
                search = ([os.path.dirname(path)] if kind == '"' else []) + folders
                for folder in search:
                    candidate = os.path.abspath(os.path.join(folder, name))
                    if os.path.isfile(candidate):
                        todo.append(candidate)
                        break
                else:
                    others.add(name)
    return walked, others


def read_prefixes(path):
    prefixes = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            pch_file, headers, *flags = line.rstrip("\n").split("\t")
            prefixes.append((pch_file, flags, set(headers.split(","))))
    return prefixes


def dependencies(depfile):
    """Answers the files of a make-style dependency file, resolved."""
    with open(depfile, encoding="utf-8", errors="replace") as f:
        text = f.read().replace("\\\n", " ")
    text = text.split(":", 1)[1] if ":" in text else ""
    names = re.findall(r"(?:\\ |[^\s])+", text)
    return {os.path.realpath(name.replace("\\ ", " ")) for name in names}


def choose(prefixes, walked_others):
    """Answers the use flags of the largest prefix whose headers are all among
    the others the check reaches, or None."""
    chosen = None
    for pch_file, flags, headers in prefixes:
        if not os.path.isfile(pch_file):
            raise FileNotFoundError(f"header check: the precompiled prefix {pch_file} is missing")
        size = os.path.getsize(pch_file)
        if headers <= walked_others and (chosen is None or size > chosen[0]):
            chosen = (size, flags)
    return None if chosen is None else chosen[1]


def check(prefixes, command):
    """Runs one header's check; answers its exit status."""
    source, output, depfile, folders = arguments(command)
    walked, others = walk(source, folders)
    flags = choose(prefixes, others)
    status = subprocess.call(command if flags is None else command[:1] + flags + command[1:])
    if status != 0:
        return status
    if flags is not None and depfile is not None:
        listed = dependencies(depfile)
        if any(os.path.realpath(path) not in listed for path in walked):
            status = subprocess.call(command)
            if status != 0:
                return status
    open(output, "w").close()
    return 0


def self_test(compiler):
    """Checks that a prefix never hides a missing include, on a prefix of <functional>."""
    import tempfile
    with tempfile.TemporaryDirectory() as work:
        kit = os.path.join(work, "kit")
        os.makedirs(os.path.join(kit, "sub"))
        prefix = os.path.join(work, "prefix.hpp")
        with open(prefix, "w") as f:
            f.write("#include <functional>\n")
        subprocess.check_call([compiler, "-std=c++20", "-x", "c++-header", prefix, "-o", prefix + ".gch"])
        prefixes = [(prefix + ".gch", ["-Winvalid-pch", "-Werror", "-include", prefix], {"functional"})]
        headers = {
            "Uses.hpp": "#include <functional>\nstd::function<void()> uses();\n",
            "sub/Nested.hpp": '#include "Uses.hpp"\n',  # found through -I, not beside it
            "Reaches.hpp": '#include "sub/Nested.hpp"\nstd::function<void()> reaches();\n',
            "Forgets.hpp": "#include <string>\nstd::function<void()> forgets();\n",
            "Disabled.hpp": "#if 0\n#include <functional>\n#endif\nstd::function<void()> disabled();\n",
        }
        for name, text in headers.items():
            with open(os.path.join(kit, name), "w") as f:
                f.write("#pragma once\n" + text)
        # header: (a prefix is used, the check passes)
        cases = {"Uses.hpp": (True, True), "Reaches.hpp": (True, True), "Forgets.hpp": (False, False),
                 "Disabled.hpp": (False, False)}
        failures = []
        for name, (prefixed, passes) in cases.items():
            unit = os.path.join(work, name + ".cpp")
            with open(unit, "w") as f:
                f.write(f'#include "{name}"\n')
            command = [compiler, "-std=c++20", "-fsyntax-only", "-I", kit, "-MD", "-MF", unit + ".d",
                       "-o", unit + ".o", "-c", unit]
            used = choose(prefixes, walk(unit, [kit])[1]) is not None
            with open(os.devnull, "w") as quiet:
                sys.stderr.flush()
                saved = os.dup(2)
                os.dup2(quiet.fileno(), 2)
                try:
                    passed = check(prefixes, command) == 0
                finally:
                    os.dup2(saved, 2)
                    os.close(saved)
            if (used, passed) != (prefixed, passes):
                failures.append(f"{name}: prefix used {used}, passed {passed}; expected {prefixed}, {passes}")
        for failure in failures:
            print("header-check-compile.py --self-test:", failure, file=sys.stderr)
        return 1 if failures else 0


def main():
    if sys.argv[1] == "--self-test":
        return self_test(sys.argv[2])
    try:
        prefixes = read_prefixes(sys.argv[1])
        return check(prefixes, sys.argv[2:])
    except FileNotFoundError as error:
        print(error, file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
