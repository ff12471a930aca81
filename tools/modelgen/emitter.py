"""The emitter of a package: checks the members' attributes, then writes the header and
source of every description file of the package and its registration, leaving files
whose text is unchanged untouched (so their time stamps, and the builds that depend on
them, stay as they are)."""

import os

from attributes import member_attributes
from headeremitter import HeaderEmitter
from registrationemitter import RegistrationEmitter
from sourceemitter import SourceEmitter


class Emitter(HeaderEmitter, SourceEmitter, RegistrationEmitter):
    """Writes every file of the package."""

    def write(self, name, text):
        path = os.path.join(self.outdir, name)
        self.written.append(path)
        try:
            with open(path, encoding="utf-8") as fh:
                if fh.read() == text:
                    return
        except OSError:
            pass
        with open(path + ".tmp", "w", encoding="utf-8") as fh:
            fh.write(text)
        os.replace(path + ".tmp", path)

    def run(self, imports):
        os.makedirs(self.outdir, exist_ok=True)
        for f in self.parser.files:
            if f.imported:
                continue
            # Validate member attributes before writing anything.
            for c in f.classes:
                for m in c.members:
                    member_attributes(self.parser, c, m)
        for f in self.parser.files:
            if f.imported:
                continue
            self.write(f.base + ".h", self.headeremitter(f))
            self.write(f.base + ".cpp", self.sourceemitter(f))
        h, s = self.registrationemitter(imports)
        self.write(f"{self.package}Registration.h", h)
        self.write(f"{self.package}Registration.cpp", s)
