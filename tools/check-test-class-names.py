#!/usr/bin/env python3
"""Fails when a test, benchmark or fuzz program declares a class under a name
that one of our libraries declares.

A later declaration of a name replaces the earlier class in the class
registry: a program that links the library and declares a stand-in under the
same name tests the stand-in instead of the real class, or swaps the real
class for the stand-in. Stand-ins take names of the tests' own.

The names come from the sources: the name a QIX_CLASS or QIX_ENUMERATION
declaration registers (its .name, else its C++ name), the C++ classes a
library declares with declare<T>(), the literal names given to declareClass
and declareClassGenerator, and the templates declared with a class.
"""
import re
import subprocess
import sys
from pathlib import Path

LIBRARY_FOLDERS = ("platform", "qix", "kglsl", "graphics", "kedid", "KavelSDK", "Plugins", "DemoPlayer")
PROGRAM_FOLDERS = ("tests", "bench", "fuzz")

STRING = r'"(?:[^"\\\n]|\\.)*"'
RAW_STRING = r'R"([^(\s]*)\(.*?\)\1"'
COMMENT_OR_STRING = re.compile(r"//[^\n]*|/\*.*?\*/|" + RAW_STRING + "|" + STRING + r"|'(?:[^'\\\n]|\\.)*'", re.S)
DIRECTIVE = re.compile(r"^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", re.M)
DECLARATION = re.compile(r"\bQIX_(?:CLASS|ENUMERATION)\s*\(")
DECLARE = re.compile(r"\bdeclare\s*<\s*([\w:]+)\s*>\s*\(")
TEMPLATE_PARAMETER = re.compile(r"\btemplate\s*<[^<>]*?\b(?:class|typename)\s+(\w+)")
LITERAL_DECLARATION = re.compile(r"\bdeclareClass(?:Generator)?\s*\(\s*(" + STRING + r")")
NAME_FIELD = re.compile(r"^\.name\s*=\s*(" + STRING + r")\s*$", re.S)
TEMPLATE_NAME = re.compile(r"\.name\s*=\s*(" + STRING + ")")


def strip(text):
    """The text without comments and preprocessor lines (a macro's body names
    its parameters, not classes); strings stay."""

    def keep(match):
        token = match.group(0)
        if token.startswith("/*") or token.startswith('R"'):
            return "\n" * token.count("\n") + ('""' if token.startswith("R") else "")
        if token.startswith("//") or token.startswith("'"):
            return ""
        return token

    return DIRECTIVE.sub(lambda m: "\n" * m.group(0).count("\n"), COMMENT_OR_STRING.sub(keep, text))


def arguments(text, start):
    """The top-level arguments of the call whose "(" is at start."""
    depth, current, out, i = 0, [], [], start
    while i < len(text):
        c = text[i]
        if c == '"':
            end = re.compile(STRING).match(text, i).end()
            current.append(text[i:end])
            i = end
            continue
        if c in "({[":
            depth += 1
            if depth == 1:
                i += 1
                continue
        elif c in ")}]":
            depth -= 1
            if depth == 0:
                out.append("".join(current).strip())
                return out
        elif c == "," and depth == 1:
            out.append("".join(current).strip())
            current = []
            i += 1
            continue
        current.append(c)
        i += 1
    return out


def literal(text):
    return text[1:-1]


def line_of(text, index):
    return text.count("\n", 0, index) + 1


def scan(files):
    """Registered names of the QIX declarations (C++ name -> names), the
    declared names with where each is declared, and the classes the files
    declare with declare<T>()."""
    registered, declared, declared_types = {}, {}, []
    for path in files:
        own = {}
        text = strip(path.read_text(encoding="utf-8", errors="replace"))
        for match in DECLARATION.finditer(text):
            args = arguments(text, match.end() - 1)
            if not args or not re.fullmatch(r"\w+", args[0]):
                continue
            name = args[0]
            for arg in args[2:]:
                field = NAME_FIELD.match(arg)
                if field:
                    name = literal(field.group(1))
                elif arg.startswith(".templates"):
                    for template in TEMPLATE_NAME.finditer(arg):
                        declared.setdefault(literal(template.group(1)), []).append(
                            (path, line_of(text, match.start()))
                        )
            registered.setdefault(args[0], set()).add(name)
            own.setdefault(args[0], set()).add(name)
            declared.setdefault(name, []).append((path, line_of(text, match.start())))
        for match in LITERAL_DECLARATION.finditer(text):
            declared.setdefault(literal(match.group(1)), []).append((path, line_of(text, match.start())))
        # declare<T>() inside a template of parameter T declares no class T.
        parameters = {m.group(1) for m in TEMPLATE_PARAMETER.finditer(text)}
        for match in DECLARE.finditer(text):
            cpp_name = match.group(1).split("::")[-1]
            if cpp_name in parameters and "::" not in match.group(1):
                continue
            declared_types.append((cpp_name, own.get(cpp_name), path, line_of(text, match.start())))
    return registered, declared, declared_types


def names_of(files, others=None):
    """The names the files declare. A class that declare<T>() declares is
    looked for in the declaring file first; a T that only the other files
    declare is their class, declared as it is (no stand-in)."""
    registered, declared, declared_types = scan(files)
    for cpp_name, own, path, line in declared_types:
        if own is None and cpp_name not in registered and others is not None and cpp_name in others:
            continue
        for name in own or registered.get(cpp_name, {cpp_name}):
            declared.setdefault(name, []).append((path, line))
    return registered, declared


def main():
    root = Path(__file__).resolve().parent.parent
    listed = subprocess.run(
        ["git", "ls-files", "-z", "--cached", "--others", "--exclude-standard", "*.cpp", "*.h"],
        cwd=root,
        check=True,
        capture_output=True,
    ).stdout.decode()
    paths = [Path(p) for p in listed.split("\0") if p]
    library_classes, libraries = names_of([root / p for p in paths if p.parts[0] in LIBRARY_FOLDERS])
    _, programs = names_of([root / p for p in paths if p.parts[0] in PROGRAM_FOLDERS], library_classes)
    collisions = sorted(set(libraries) & set(programs))
    for name in collisions:
        library_path, library_line = libraries[name][0]
        for path, line in sorted(set(programs[name])):
            print(
                f"{path.relative_to(root)}:{line}: declares the class {name},"
                f" which {library_path.relative_to(root)}:{library_line} declares",
                file=sys.stderr,
            )
    if collisions:
        print(f"{len(collisions)} class names declared by tests are our libraries' own", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
