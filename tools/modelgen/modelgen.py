#!/usr/bin/env python3
"""Model generator: reads the model description files (*.model) and writes, per
description file, a C++ header/source pair with the classes, their accessors and
their registration in the reflection registry (platform/meta), plus one
registration entry point per package. The format is described in README.md next
to this script. Python standard library only.
"""

import argparse
import os
import sys

from emitter import Emitter
from model import ModelError, Where
from parsing import Parser
from resolver import Resolver


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--package", required=True, help="package name (RegisterPACKAGETypes)")
    ap.add_argument("--include-prefix", required=True, help="include path prefix of the generated headers")
    ap.add_argument("--out", required=True, help="output folder")
    ap.add_argument("--import", dest="imports", action="append", default=[],
                    help="PACKAGE:PREFIX:FILE of an imported description (known, not generated)")
    ap.add_argument("--sources-root", default=os.getcwd(), help="root for the paths named in comments")
    ap.add_argument("files", nargs="+", help="description files of the package")
    args = ap.parse_args(argv)

    parser = Parser()
    try:
        import_packages = []
        for spec in args.imports:
            parts = spec.split(":", 2)
            if len(parts) != 3:
                raise ModelError("command line", f"--import takes PACKAGE:PREFIX:FILE, not '{spec}'")
            pkg, prefix, path = parts
            f = parser.parse_file(path, imported=True, package=pkg)
            f.package_prefix = prefix
            if pkg not in import_packages:
                import_packages.append(pkg)
        bases = {}
        for path in args.files:
            f = parser.parse_file(path)
            if f.base in bases or f.base == f"{args.package}Registration":
                raise ModelError(Where(path, 1), f"another description file is named '{f.base}'")
            bases[f.base] = path
        resolver = Resolver(parser)
        resolver.run()
        Emitter(parser, resolver, args.package, args.include_prefix, args.out, args.sources_root).run(import_packages)
    except ModelError as e:
        print(str(e), file=sys.stderr)
        return 1
    except OSError as e:
        print(f"modelgen: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
