"""What the header, source and registration emitters share: the package and its paths,
the header that declares a class or enumeration, and the order classes are written and
registered in."""

import os


def ordered_classes(parser, resolver, generated_only):
    """Classes of the package in context order: file order, declaration order, parents first."""
    out, done = [], set()

    def visit(c):
        if c.name in done or c.imported:
            return
        if c.parent and not c.parent.imported:
            visit(c.parent)
        done.add(c.name)
        out.append(c)

    for f in parser.files:
        if f.imported:
            continue
        for c in f.classes:
            visit(c)
    return out


def qs(text):
    return f'QStringLiteral("{text}")'


class EmitterBase:
    """Package, paths and output folder of a generation run; where a class or enumeration
    is declared and in which order a file's classes are written."""

    def __init__(self, parser, resolver, package, prefix, outdir, sources_root):
        self.parser = parser
        self.resolver = resolver
        self.package = package
        self.prefix = prefix
        self.outdir = outdir
        self.sources_root = sources_root
        self.written = []

    def header_of_class(self, c):
        if c.name == "TObject":
            return "platform/rtl/Object.h"
        if c.kind == "external":
            return c.header
        return f"{self.prefix_of(c.file)}/{c.file.base}.h"

    def header_of_enum(self, e):
        return f"{self.prefix_of(e.file)}/{e.file.base}.h"

    def prefix_of(self, f):
        return f.package_prefix if f.imported else self.prefix

    def rel(self, path):
        try:
            return os.path.relpath(path, self.sources_root).replace(os.sep, "/")
        except ValueError:
            return path

    def file_class_order(self, f):
        out, done = [], set()

        def visit(c):
            if c.name in done:
                return
            if c.parent and c.parent.file is f:
                visit(c.parent)
            done.add(c.name)
            out.append(c)

        for c in f.classes:
            visit(c)
        return out

    def cpp_parent(self, c):
        return "rtl::TObject" if c.parent.name == "TObject" else c.parent.name
