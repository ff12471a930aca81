#!/usr/bin/env python3
"""Model generator: reads the model description files (*.model) and writes, per
description file, a C++ header/source pair with the classes, their accessors and
their registration in the reflection registry (platform/meta), plus one
registration entry point per package. The format is described in README.md next
to this script. Python standard library only.
"""

import argparse
import os
import re
import sys

# ---------------------------------------------------------------------------------
# Errors


class ModelError(Exception):
    def __init__(self, where, message):
        super().__init__(f"{where}: error: {message}")


class Where:
    def __init__(self, path, line):
        self.path = path
        self.line = line

    def __str__(self):
        return f"{self.path}:{self.line}"


# ---------------------------------------------------------------------------------
# Vocabulary

# name -> (C++ type, meta::TypeKind, TValue from C++ value, C++ value from TValue v, pass by reference)
SCALARS = {
    "string": ("QString", "String", "meta::TValue({x})", "{v}.AsString()", True),
    "char": ("QChar", "Char", "meta::TValue({x})", "{v}.AsChar()", False),
    "int": ("int32_t", "Int32", "meta::TValue(int32_t({x}))", "{v}.AsInteger()", False),
    "cardinal": ("uint32_t", "UInt32", "meta::TValue(uint32_t({x}))", "{v}.AsCardinal()", False),
    "int64": ("int64_t", "Int64", "meta::TValue(int64_t({x}))", "{v}.AsInt64()", False),
    "double": ("double", "Double", "meta::TValue(double({x}))", "{v}.AsDouble()", False),
    "currency": ("rtl::Currency", "Currency", "meta::TValue({x})", "{v}.AsCurrency()", False),
    "bool": ("bool", "Boolean", "meta::TValue(bool({x}))", "{v}.AsBoolean()", False),
    "datetime": ("rtl::TDateTime", "DateTime", "meta::TValue::FromDateTime({x})", "{v}.AsDateTime()", False),
    "date": ("rtl::TDateTime", "Date", "meta::TValue::FromDateTime({x})", "{v}.AsDateTime()", False),
    "time": ("rtl::TDateTime", "Time", "meta::TValue::FromDateTime({x})", "{v}.AsDateTime()", False),
    "guid": ("rtl::TGUID", "Guid", "meta::TValue({x})", "{v}.AsGuid()", True),
    "variant": ("rtl::Variant", "Variant", "meta::TValue::FromVariant({x})", "{v}.AsVariant()", True),
    "bytes": ("QByteArray", "ByteArray", "meta::TValue({x})", "{v}.AsBytes()", True),
}
NULLABLE_SCALARS = {"string", "int", "int64", "double", "currency", "bool", "datetime", "date", "time", "guid"}

# Attributes the generator knows: description name -> (C++ class, prefix for bare identifiers)
KNOWN_ATTRIBUTES = {
    "Entity": ("orm::EntityAttribute", None),
    "Automapping": ("orm::AutomappingAttribute", None),
    "Table": ("orm::TableAttribute", None),
    "Transient": ("orm::TransientAttribute", None),
    "Inheritance": ("orm::InheritanceAttribute", "orm::InheritanceStrategy::"),
    "Enumeration": ("orm::EnumerationAttribute", "orm::EnumMappingType::"),
    "JSONName": ("meta::JSONNameAttribute", None),
}
ORM_FIELD_ATTRIBUTES = {"Transient"}

CASCADES = {"save": "orm::CascadeType::SaveUpdate", "merge": "orm::CascadeType::Merge",
            "remove": "orm::CascadeType::Remove", "orphans": "orm::CascadeType::RemoveOrphan"}

SETTER_KINDS = {"report", "silent", "direct", "custom", "readonly", "computed"}

CPP_KEYWORDS = set("""alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t
char16_t char32_t class compl concept const consteval constexpr constinit const_cast continue co_await
co_return co_yield decltype default delete do double dynamic_cast else enum explicit export extern false
float for friend goto if inline int long mutable namespace new noexcept not not_eq nullptr operator or
or_eq private protected public register reinterpret_cast requires return short signed sizeof static
static_assert static_cast struct switch template this thread_local throw true try typedef typeid typename
union unsigned using virtual void volatile wchar_t while xor xor_eq signals slots emit""".split())

IDENT = re.compile(r"^[A-Za-z_][A-Za-z0-9_]*$")

# ---------------------------------------------------------------------------------
# Model


class Attr:
    def __init__(self, name, args, target, where):
        self.name = name          # as written, e.g. "DisplayName" or "Column"
        self.args = args          # list of argument texts as written
        self.target = target      # "auto", "field" or "property"
        self.where = where


class Member:
    def __init__(self, where):
        self.where = where
        self.prop = None          # property name or None
        self.field = None         # field name or None (computed properties have none)
        self.type_text = None
        self.type = None          # resolved Type
        self.setter = None        # report|silent|direct|readonly|computed|None (fields only)
        self.items = []           # ordered list of ("attr", Attr) / ("opt", key, value) / ("flag", word)
        self.options = {}
        self.owned = None
        self.default = None
        self.is_id = False
        self.getter_name = None   # external classes
        self.setter_name = None


class Method:
    def __init__(self, where, name, params, result, flags):
        self.where = where
        self.name = name
        self.params = params      # list of (name, type_text)
        self.result = result      # type text or None
        self.flags = flags        # set of words
        self.ptypes = []
        self.rtype = None


class Cls:
    def __init__(self, where, kind, name, parent, unit):
        self.where = where
        self.kind = kind          # entity | json | class | external
        self.name = name
        self.parent_name = parent
        self.parent = None
        self.unit = unit
        self.options = {}
        self.flags = set()
        self.attrs = []
        self.members = []
        self.methods = []
        self.cpp_lines = []
        self.header = None
        self.file = None
        self.imported = False

    @property
    def is_generated(self):
        return self.kind != "external" and self.name != "TObject"


class Enum:
    def __init__(self, where, name, unit):
        self.where = where
        self.name = name
        self.unit = unit
        self.values = []
        self.attrs = []
        self.file = None
        self.imported = False


class DescFile:
    def __init__(self, path, imported, package):
        self.path = path
        self.base = os.path.splitext(os.path.basename(path))[0]
        self.imported = imported
        self.package = package
        self.unit = None
        self.includes = []
        self.source_includes = []
        self.classes = []
        self.enums = []


# ---------------------------------------------------------------------------------
# Tokenizer


def split_tokens(text, where):
    """Splits at blanks outside quotes, parentheses and angle brackets."""
    tokens, cur, depth, angle, quote = [], [], 0, 0, False
    i = 0
    while i < len(text):
        c = text[i]
        if quote:
            cur.append(c)
            if c == "\\" and i + 1 < len(text):
                cur.append(text[i + 1])
                i += 1
            elif c == '"':
                quote = False
        elif c == '"':
            quote = True
            cur.append(c)
        elif c == "(":
            depth += 1
            cur.append(c)
        elif c == ")":
            depth -= 1
            if depth < 0:
                raise ModelError(where, "unbalanced ')'")
            cur.append(c)
        elif c == "<":
            angle += 1
            cur.append(c)
        elif c == ">" and angle > 0:
            angle -= 1
            cur.append(c)
        elif c.isspace() and depth == 0 and angle == 0:
            if cur:
                tokens.append("".join(cur))
                cur = []
        else:
            cur.append(c)
        i += 1
    if quote:
        raise ModelError(where, "unterminated text")
    if depth or angle:
        raise ModelError(where, "unbalanced brackets")
    if cur:
        tokens.append("".join(cur))
    return tokens


def split_args(text, where):
    """Splits an argument text at top-level commas."""
    args, cur, depth, quote = [], [], 0, False
    i = 0
    while i < len(text):
        c = text[i]
        if quote:
            cur.append(c)
            if c == "\\" and i + 1 < len(text):
                cur.append(text[i + 1])
                i += 1
            elif c == '"':
                quote = False
        elif c == '"':
            quote = True
            cur.append(c)
        elif c in "(<":
            depth += 1
            cur.append(c)
        elif c in ")>":
            depth -= 1
            cur.append(c)
        elif c == "," and depth == 0:
            args.append("".join(cur).strip())
            cur = []
        else:
            cur.append(c)
        i += 1
    if quote:
        raise ModelError(where, "unterminated text")
    last = "".join(cur).strip()
    if last or args:
        args.append(last)
    return args


def strip_comment(line):
    quote = False
    for i, c in enumerate(line):
        if c == '"' and (i == 0 or line[i - 1] != "\\"):
            quote = not quote
        elif c == "#" and not quote:
            return line[:i]
    return line


ATTR_RE = re.compile(r"^@(?:(field|property):)?([A-Za-z_][A-Za-z0-9_:]*)(?:\((.*)\))?$", re.S)


def parse_attr(token, where):
    m = ATTR_RE.match(token)
    if not m:
        raise ModelError(where, f"malformed attribute '{token}'")
    target = m.group(1) or "auto"
    args = split_args(m.group(3), where) if m.group(3) is not None else []
    return Attr(m.group(2), args, target, where)


# ---------------------------------------------------------------------------------
# Parser


class Parser:
    def __init__(self):
        self.files = []
        self.aliases = {}   # word -> (list of attribute token templates, where)

    def parse_file(self, path, imported=False, package=None):
        f = DescFile(path, imported, package)
        self.files.append(f)
        block = None
        with open(path, encoding="utf-8") as fh:
            raw_lines = fh.read().split("\n")
        lines = []
        pending, pending_no = None, 0
        for no, raw in enumerate(raw_lines, 1):
            text = strip_comment(raw).rstrip()
            if pending is not None:
                text = pending + " " + text.strip()
                no = pending_no
                pending = None
            if text.endswith("\\"):
                pending, pending_no = text[:-1].rstrip(), no
                continue
            lines.append((no, text))
        if pending is not None:
            lines.append((pending_no, pending))

        for no, text in lines:
            where = Where(path, no)
            if not text.strip():
                continue
            indented = text[0].isspace()
            body = text.strip()
            if indented:
                if block is None:
                    raise ModelError(where, "indented line outside a class or enumeration")
                if isinstance(block, Enum):
                    for tok in split_tokens(body, where):
                        if tok.startswith("@"):
                            block.attrs.append(parse_attr(tok, where))
                        else:
                            if not IDENT.match(tok):
                                raise ModelError(where, f"'{tok}' is not a valid enumeration value name")
                            block.values.append((tok, where))
                else:
                    for line in expand_range(body, where):
                        self.parse_class_line(block, line, where)
                continue
            block = None
            word, _, rest = body.partition(" ")
            rest = rest.strip()
            if word == "unit":
                if f.unit:
                    raise ModelError(where, "a description file declares one unit")
                if not re.match(r"^[A-Za-z_][A-Za-z0-9_.]*$", rest):
                    raise ModelError(where, f"'{rest}' is not a valid unit name")
                f.unit = rest
            elif word == "include":
                f.includes.append(rest)
            elif word == "source-include":
                f.source_includes.append(rest)
            elif word == "alias":
                self.parse_alias(rest, where)
            elif word == "enum":
                self.need_unit(f, where)
                toks = split_tokens(rest, where)
                if not toks or not IDENT.match(toks[0]):
                    raise ModelError(where, "enum needs a name")
                e = Enum(where, toks[0], f.unit)
                e.file = f
                e.imported = imported
                for tok in toks[1:]:
                    if not tok.startswith("@"):
                        raise ModelError(where, f"unexpected '{tok}' after the enumeration name")
                    e.attrs.append(parse_attr(tok, where))
                f.enums.append(e)
                block = e
            elif word in ("entity", "json", "class", "external"):
                self.need_unit(f, where)
                block = self.parse_class_header(f, word, rest, where)
                block.imported = imported
            else:
                raise ModelError(where, f"unknown declaration '{word}'")
        if not f.unit and (f.classes or f.enums):
            raise ModelError(Where(path, 1), "missing 'unit' line")
        return f

    @staticmethod
    def need_unit(f, where):
        if not f.unit:
            raise ModelError(where, "the 'unit' line must come first")

    def parse_alias(self, rest, where):
        m = re.match(r"^(!?[A-Za-z_][A-Za-z0-9_]*)\s*=\s*(.+)$", rest)
        if not m:
            raise ModelError(where, "alias needs the form: alias word = @Attribute(...) ...")
        toks = split_tokens(m.group(2), where)
        for t in toks:
            if not t.startswith("@"):
                raise ModelError(where, f"an alias expands to attributes only, not '{t}'")
            parse_attr(t.replace("$", '""'), where)
        if m.group(1) in self.aliases:
            raise ModelError(where, f"alias '{m.group(1)}' is defined twice")
        self.aliases[m.group(1)] = (toks, where)

    def parse_class_header(self, f, kind, rest, where):
        head, sep, tail = rest.partition(":")
        name = head.strip()
        if not IDENT.match(name):
            raise ModelError(where, f"'{name}' is not a valid class name")
        toks = split_tokens(tail, where) if sep else []
        parent = "TObject"
        if sep:
            if not toks or toks[0].startswith("@") or "=" in toks[0]:
                raise ModelError(where, "missing parent class after ':'")
            parent = toks.pop(0)
        c = Cls(where, kind, name, parent, f.unit)
        c.file = f
        for tok in toks:
            if tok.startswith("@"):
                c.attrs.append(parse_attr(tok, where))
            elif "=" in tok:
                k, _, v = tok.partition("=")
                if k not in ("header", "unit", "setters"):
                    raise ModelError(where, f"unknown class option '{k}'")
                c.options[k] = unquote(v)
            elif tok in ("abstract", "customctor", "customdtor"):
                c.flags.add(tok)
            else:
                raise ModelError(where, f"unknown class option '{tok}'")
        if kind == "external" and "header" not in c.options:
            raise ModelError(where, "an external class needs header=<path of its hand-written header>")
        if "setters" in c.options and c.options["setters"] not in SETTER_KINDS:
            raise ModelError(where, f"unknown setter kind '{c.options['setters']}'")
        if "unit" in c.options:
            c.unit = c.options["unit"]
        c.header = c.options.get("header")
        f.classes.append(c)
        return c

    def parse_class_line(self, c, body, where):
        word, _, rest = body.partition(" ")
        if body.startswith("@"):
            for tok in split_tokens(body, where):
                if not tok.startswith("@"):
                    raise ModelError(where, f"class attribute lines hold attributes only, not '{tok}'")
                c.attrs.append(parse_attr(tok, where))
        elif word == "cpp":
            if c.kind == "external":
                raise ModelError(where, "cpp lines belong to generated classes")
            c.cpp_lines.append(rest.strip())
        elif word == "method":
            c.methods.append(self.parse_method(rest, where))
        elif word == "id":
            m = Member(where)
            toks = split_tokens(rest, where)
            if not toks or toks[0] != "ID":
                raise ModelError(where, "the identifier member is named ID: write 'id ID'")
            m.field = "ID"
            m.type_text = "guid"
            m.is_id = True
            self.parse_member_words(m, toks[1:], where)
            c.members.append(m)
        else:
            c.members.append(self.parse_member(c, body, where))

    def parse_method(self, rest, where):
        m = re.match(r"^([A-Za-z_][A-Za-z0-9_]*)\s*\((.*)\)\s*(?:->\s*(\S+))?\s*(.*)$", rest)
        if not m:
            raise ModelError(where, "method needs the form: method Name(param: type, ...) -> type flags")
        params = []
        for p in split_args(m.group(2), where):
            pm = re.match(r"^([A-Za-z_][A-Za-z0-9_]*)\s*:\s*(\S+)$", p)
            if not pm:
                raise ModelError(where, f"parameter '{p}' needs the form name: type")
            params.append((pm.group(1), pm.group(2)))
        flags = set(m.group(4).split())
        unknown = flags - {"const", "static", "virtual", "override", "noreflect"}
        if unknown:
            raise ModelError(where, f"unknown method flag '{sorted(unknown)[0]}'")
        return Method(where, m.group(1), params, m.group(3), flags)

    def parse_member(self, c, body, where):
        m = Member(where)
        toks = split_tokens(body, where)
        is_field_only = False
        if toks[0] == "field":
            is_field_only = True
            toks = toks[1:]
        if not toks:
            raise ModelError(where, "member needs a name")
        head = toks.pop(0)
        if head.endswith(":"):
            head = head[:-1]
        elif toks and toks[0] == ":":
            toks.pop(0)
        elif toks and toks[0].startswith(":"):
            toks[0] = toks[0][1:]
        else:
            raise ModelError(where, "member needs the form: Name: type ...")
        if not toks:
            raise ModelError(where, "member needs a type")
        m.type_text = toks.pop(0)
        hm = re.match(r"^([A-Za-z_][A-Za-z0-9_]*)(?:\(([A-Za-z_][A-Za-z0-9_]*)\))?$", head)
        if not hm:
            raise ModelError(where, f"'{head}' is not a valid member name")
        if is_field_only or c.kind == "json":
            if hm.group(2):
                raise ModelError(where, "a field-only member has no property name")
            m.field = hm.group(1)
        else:
            m.prop = hm.group(1)
            m.field = hm.group(2) or ("F" + hm.group(1))
        self.parse_member_words(m, toks, where)
        if m.setter == "computed":
            m.field = None
        if m.prop:
            m.getter_name = unquote(m.options.pop("get", m.prop))
            m.setter_name = unquote(m.options.pop("set", "Set" + m.prop))
            if m.setter_name == "-":
                m.setter_name = None
            for name in (m.getter_name, m.setter_name):
                if name in CPP_KEYWORDS:
                    raise ModelError(where, f"'{name}' is a C++ keyword: choose another name (get=, set=)")
                if name is not None and not IDENT.match(name):
                    raise ModelError(where, f"'{name}' is not a valid accessor name")
            if c.kind == "external":
                m.field = None
        elif "get" in m.options or "set" in m.options:
            raise ModelError(where, "get= and set= name the accessors of a property")
        return m

    def parse_member_words(self, m, toks, where):
        for tok in toks:
            if tok.startswith("@"):
                m.items.append(("attr", parse_attr(tok, where)))
            elif "=" in tok and not tok.startswith("="):
                k, _, v = tok.partition("=")
                if k in self.aliases:
                    m.items.append(("alias", k, v))
                elif k in ("column", "length", "join", "mappedby", "foreign", "cascade", "json", "default",
                           "get", "set", "fetch"):
                    if k in m.options:
                        raise ModelError(where, f"option '{k}' given twice")
                    m.options[k] = v
                else:
                    raise ModelError(where, f"unknown member option '{k}'")
            elif tok in SETTER_KINDS:
                if m.setter:
                    raise ModelError(where, f"two setter kinds: '{m.setter}' and '{tok}'")
                m.setter = tok
            elif tok in ("owned", "notowned", "notnull"):
                m.items.append(("flag", tok))
            elif tok in self.aliases:
                m.items.append(("alias", tok, None))
            else:
                raise ModelError(where, f"unknown word '{tok}' (not a setter kind, option, flag or alias)")


RANGE_RE = re.compile(r"\{(\d+)\.\.(\d+)\}")


def expand_range(body, where):
    """A member line with {N..M} stands for one line per number from N to M, with
    every {N..M} of the line replaced by the number (slot banks: S100_{1..50})."""
    word = body.split(None, 1)[0]
    ranges = set(RANGE_RE.findall(body))
    if not ranges:
        return [body]
    if word in ("cpp", "method", "id") or body.startswith("@"):
        raise ModelError(where, "a {N..M} range expands member lines only")
    if len(ranges) > 1:
        raise ModelError(where, "one member line expands one range: every {N..M} of it must be the same")
    first, last = (int(x) for x in ranges.pop())
    if last < first:
        raise ModelError(where, f"empty range {{{first}..{last}}}")
    return [RANGE_RE.sub(str(n), body) for n in range(first, last + 1)]


def unquote(v):
    if len(v) >= 2 and v[0] == '"' and v[-1] == '"':
        return v[1:-1]
    return v


# ---------------------------------------------------------------------------------
# Types


class Type:
    """A resolved member type."""

    def __init__(self, kind, name=None, elem=None, nullable=False, cls=None, enum=None):
        self.kind = kind        # scalar | enum | class | lazy | lazylist | list | objlist
        self.name = name        # scalar name, enum name or class name
        self.elem = elem        # element Type for lists
        self.nullable = nullable
        self.cls = cls
        self.enum = enum

    # C++ spellings ----------------------------------------------------------------
    def cpp_plain(self):
        """C++ type of a value of this type (what getters return, setters take)."""
        if self.kind == "scalar":
            base = SCALARS[self.name][0]
            return f"rtl::Nullable<{base}>" if self.nullable else base
        if self.kind == "enum":
            return self.name
        if self.kind in ("class", "lazy"):
            return f"{self.name}*"
        if self.kind == "lazylist":
            return f"meta::TList<{self.name}*>*"
        if self.kind in ("list", "objlist"):
            return f"{self.list_cpp()}*"
        raise AssertionError(self.kind)

    def list_cpp(self):
        if self.kind == "objlist":
            return f"meta::TObjectList<{self.elem.name}>"
        e = self.elem
        inner = f"{e.name}*" if e.kind == "class" else e.cpp_plain()
        return f"meta::TList<{inner}>"

    def cpp_field(self, owned):
        if self.kind == "class":
            return f"std::unique_ptr<{self.name}>" if owned else f"{self.name}*"
        if self.kind == "lazy":
            return f"orm::Proxy<{self.name}>"
        if self.kind == "lazylist":
            return f"orm::ProxyList<{self.name}>"
        if self.kind in ("list", "objlist"):
            return self.list_cpp()
        return self.cpp_plain()

    def cpp_param(self):
        t = self.cpp_plain()
        if self.kind == "scalar" and (self.nullable or SCALARS[self.name][4]):
            return f"const {t}&"
        return t

    def is_list(self):
        return self.kind in ("lazylist", "list", "objlist")

    def is_object(self):
        return self.kind in ("class", "lazy")

    # conversions ------------------------------------------------------------------
    def to_value(self, x):
        """C++ expression: the TValue of C++ value x (x is evaluated once)."""
        if self.kind == "scalar":
            conv = SCALARS[self.name][2]
            if self.nullable:
                return f"({x}).HasValue() ? {conv.format(x=f'({x}).Value()')} : meta::TValue::Null()"
            return conv.format(x=x)
        if self.kind == "enum":
            return f"meta::TValue(int32_t({x}))"
        return f"meta::TValue(static_cast<rtl::TObject*>({x}))"

    def from_value(self, v):
        if self.kind == "scalar":
            if self.nullable:
                return f"{v}.AsNullable<{SCALARS[self.name][0]}>()"
            return SCALARS[self.name][3].format(v=v)
        if self.kind == "enum":
            return f"{self.name}({v}.AsOrdinal())"
        if self.kind in ("class", "lazy"):
            return f"{v}.AsInstance<{self.name}>()"
        raise AssertionError("lists are not assigned")

    # registry ---------------------------------------------------------------------
    def qualified(self):
        """Qualified registry name of the element/referenced type."""
        if self.kind == "scalar":
            base = "System." + {"string": "string", "char": "Char", "int": "Integer", "cardinal": "Cardinal",
                                "int64": "Int64", "double": "Double", "currency": "Currency",
                                "bool": "Boolean", "datetime": "TDateTime", "date": "TDate", "time": "TTime",
                                "guid": "TGUID", "variant": "Variant", "bytes": "TBytes"}[self.name]
            return f"System.Nullable<{base}>" if self.nullable else base
        if self.kind == "enum":
            return f"{self.enum.unit}.{self.name}"
        if self.kind == "class":
            return f"{self.cls.unit}.{self.name}"
        raise AssertionError(self.kind)

    def list_name(self):
        if self.kind == "objlist":
            return f"TObjectList<{self.elem.qualified()}>"
        return f"TList<{self.elem.qualified()}>"

    def registry_expr(self, for_field):
        """C++ expression (inside a Define function with `reg`) for the registry type."""
        if self.kind == "scalar":
            base = f"reg.Builtin(meta::TypeKind::{SCALARS[self.name][1]})"
            return f"reg.NullableOf({base})" if self.nullable else base
        if self.kind == "enum":
            return f'reg.FindType(QStringLiteral("{self.qualified()}"))'
        if self.kind == "class":
            return f"reg.FindClass(typeid({self.name}))"
        if self.kind == "lazy":
            target = f"reg.FindClass(typeid({self.name}))"
            return f"reg.ProxyOf({target})" if for_field else target
        if self.kind == "lazylist":
            lst = Type("list", elem=Type("class", self.name, cls=self.cls))
            expr = lst.registry_expr(False)
            return f"reg.ProxyOf({expr})" if for_field else expr
        if self.kind in ("list", "objlist"):
            return (f"meta::RegisterListClass<{self.list_cpp()}>(reg, QStringLiteral(\"{self.list_name()}\"), "
                    f"{self.elem.registry_expr(False)})")
        raise AssertionError(self.kind)

    def referenced_classes(self):
        if self.kind in ("class", "lazy", "lazylist"):
            return [self.cls]
        if self.kind in ("list", "objlist"):
            return self.elem.referenced_classes()
        return []

    def referenced_enums(self):
        if self.kind == "enum":
            return [self.enum]
        if self.kind in ("list", "objlist"):
            return self.elem.referenced_enums()
        return []


TYPE_RE = re.compile(r"^(lazy|lazylist|list|objlist|array)<([A-Za-z_][A-Za-z0-9_]*\??)>$")


class Resolver:
    def __init__(self, parser):
        self.parser = parser
        self.classes = {}
        self.enums = {}
        root = Cls(Where("<builtin>", 0), "external", "TObject", None, "System")
        root.header = "platform/rtl/Object.h"
        root.imported = True
        self.classes["TObject"] = root
        for f in parser.files:
            for e in f.enums:
                self.check_new_name(e.name, e.where)
                self.enums[e.name] = e
            for c in f.classes:
                self.check_new_name(c.name, c.where)
                self.classes[c.name] = c

    def check_new_name(self, name, where):
        if name in self.classes or name in self.enums:
            raise ModelError(where, f"'{name}' is declared twice")
        if name in CPP_KEYWORDS:
            raise ModelError(where, f"'{name}' is a C++ keyword")

    def resolve_type(self, text, where, allow_void=False):
        if allow_void and text == "void":
            return None
        m = TYPE_RE.match(text)
        if m:
            outer, inner = m.group(1), m.group(2)
            if outer in ("lazy", "lazylist", "objlist"):
                c = self.classes.get(inner)
                if not c or c.name == "TObject" and outer != "objlist":
                    raise ModelError(where, f"{outer}<...> needs a class, not '{inner}'")
                kind = outer
                return Type(kind, inner, cls=c, elem=Type("class", inner, cls=c) if outer == "objlist" else None)
            elem = self.resolve_type(inner, where)
            if elem.kind not in ("scalar", "enum", "class"):
                raise ModelError(where, f"a list holds values or references, not '{inner}'")
            if outer == "array" and elem.kind == "class":
                return Type("objlist", elem.name, elem=elem, cls=elem.cls)
            return Type("list", elem=elem)
        nullable = text.endswith("?")
        base = text[:-1] if nullable else text
        if base in SCALARS:
            if nullable and base not in NULLABLE_SCALARS:
                raise ModelError(where, f"'{text}': no nullable form of {base}")
            return Type("scalar", base, nullable=nullable)
        if nullable:
            raise ModelError(where, f"'{text}': only values have a nullable form")
        if base in self.enums:
            return Type("enum", base, enum=self.enums[base])
        if base in self.classes:
            return Type("class", base, cls=self.classes[base])
        raise ModelError(where, f"unknown type '{text}'")

    def run(self):
        for c in self.classes.values():
            if c.name == "TObject":
                continue
            p = self.classes.get(c.parent_name)
            if not p:
                raise ModelError(c.where, f"unknown parent class '{c.parent_name}'")
            c.parent = p
        for c in self.classes.values():
            seen = set()
            a = c
            while a:
                if a.name in seen:
                    raise ModelError(c.where, f"class '{c.name}' derives from itself")
                seen.add(a.name)
                a = a.parent
        for e in self.enums.values():
            if not e.values:
                raise ModelError(e.where, f"enumeration '{e.name}' has no values")
            names = set()
            for v, w in e.values:
                if v in names:
                    raise ModelError(w, f"value '{v}' appears twice in '{e.name}'")
                names.add(v)
        for c in self.classes.values():
            if c.name != "TObject":
                self.resolve_class(c)

    def resolve_class(self, c):
        seen_fields, seen_props = {}, {}
        ids = [m for m in c.members if m.is_id]
        if len(ids) > 1:
            raise ModelError(ids[1].where, "a class has one identifier")
        if ids and c.kind != "entity":
            raise ModelError(ids[0].where, "only entities have an identifier")
        if c.kind == "json" and c.parent and c.parent.kind not in ("json", "external"):
            raise ModelError(c.where, "a JSON model derives from TObject or another JSON model")
        for m in c.members:
            m.type = self.resolve_type(m.type_text, m.where)
            for name, table, what in ((m.prop, seen_props, "property"), (m.field, seen_fields, "field")):
                if name is None:
                    continue
                if name in CPP_KEYWORDS:
                    raise ModelError(m.where, f"'{name}' is a C++ keyword: choose another name and set json=")
                if name.lower() in table:
                    raise ModelError(m.where, f"{what} '{name}' is declared twice in {c.name}")
                table[name.lower()] = m
            self.check_member(c, m)
        method_names = set()
        for me in c.methods:
            me.ptypes = [self.resolve_type(t, me.where) for _, t in me.params]
            me.rtype = self.resolve_type(me.result, me.where, allow_void=True) if me.result else None
            for t in me.ptypes + ([me.rtype] if me.rtype else []):
                if t.kind in ("lazy", "lazylist"):
                    raise ModelError(me.where, "method parameters and results are values, references or lists")
            if me.name in CPP_KEYWORDS:
                raise ModelError(me.where, f"'{me.name}' is a C++ keyword")
            method_names.add(me.name)
        for a in c.attrs:
            if a.target != "auto":
                raise ModelError(a.where, "class attributes have no field: or property: target")
        if c.kind != "external":
            names = {}
            for m in c.members:
                accessors = []
                if m.prop:
                    accessors.append(m.getter_name)
                    if m.setter in ("report", "silent", "direct", "custom"):
                        accessors.append(m.setter_name)
                if m.prop is None and m.field is not None:
                    accessors.append(m.field)
                for a in accessors:
                    if a in names or a == c.name:
                        raise ModelError(m.where, f"C++ member '{a}' clashes with another member of {c.name}")
                    names[a] = m
            for me in c.methods:
                if me.name in names:
                    raise ModelError(me.where, f"method '{me.name}' clashes with an accessor of {c.name}")

    def check_member(self, c, m):
        t = m.type
        opts = m.options
        flags = {it[1] for it in m.items if it[0] == "flag"}
        if "owned" in flags and "notowned" in flags:
            raise ModelError(m.where, "owned and notowned together")
        if flags & {"owned", "notowned"} and t.kind != "class":
            raise ModelError(m.where, "owned/notowned apply to class-typed members")
        m.owned = t.kind == "class" and ("owned" in flags or (c.kind == "json" and "notowned" not in flags))
        if c.kind == "json" or m.prop is None:
            if m.setter and not (m.is_id and m.setter is None):
                raise ModelError(m.where, f"a field has no setter kind ('{m.setter}')")
        else:
            if m.setter is None:
                m.setter = c.options.get("setters", "report" if c.kind == "entity" else "silent")
                if t.is_list():
                    m.setter = "readonly"
            if t.is_list() and m.setter not in ("readonly", "computed"):
                raise ModelError(m.where, "list members are read-only: their list is filled, not replaced")
            if m.setter in ("report", "custom") and c.kind == "external":
                raise ModelError(m.where, "external classes implement their setters themselves")
            if m.setter == "custom" and m.setter_name is None:
                raise ModelError(m.where, "a custom property has a setter (set=- removes it)")
        if m.is_id and t.kind != "scalar":
            raise ModelError(m.where, "the identifier is a GUID")
        for k in ("join",):
            if k in opts and t.kind not in ("lazy", "class"):
                raise ModelError(m.where, f"{k}= applies to references")
        for k in ("mappedby", "foreign"):
            if k in opts and t.kind not in ("lazylist", "list", "objlist"):
                raise ModelError(m.where, f"{k}= applies to lists")
        if "mappedby" in opts and "foreign" in opts:
            raise ModelError(m.where, "mappedby= and foreign= exclude each other")
        if "cascade" in opts:
            for part in opts["cascade"].split(","):
                if part not in CASCADES:
                    raise ModelError(m.where, f"unknown cascade '{part}' (save, merge, remove, orphans)")
            if not (t.is_object() or t.is_list()):
                raise ModelError(m.where, "cascade= applies to references and lists")
        if "fetch" in opts and opts["fetch"] not in ("lazy", "eager"):
            raise ModelError(m.where, "fetch= is lazy or eager")
        if ("column" in opts or "length" in opts or "notnull" in flags) and (t.is_object() or t.is_list()):
            raise ModelError(m.where, "column=, length= and notnull apply to value members")
        if "length" in opts and not re.match(r"^-?\d+$", opts["length"]):
            raise ModelError(m.where, "length= takes a number (-1: unlimited)")
        if m.field is None and ("column" in opts or "length" in opts or "json" in opts):
            raise ModelError(m.where, "a computed property has no column or JSON key")
        if m.setter == "computed" and m.prop is None:
            raise ModelError(m.where, "computed applies to properties")
        if "default" in opts:
            if m.field is None or t.kind not in ("scalar", "enum"):
                raise ModelError(m.where, "default= applies to value fields")
            m.default = default_initializer(t, opts["default"], m.where)


def default_initializer(t, text, where):
    if t.kind == "enum":
        names = [v for v, _ in t.enum.values]
        if text not in names:
            raise ModelError(where, f"'{text}' is no value of {t.name}")
        return f"{t.name}::{text}"
    if text == "null":
        if not t.nullable:
            raise ModelError(where, "null is the default of nullable members only")
        return None
    base = t.name
    if base == "string":
        if not (text.startswith('"') and text.endswith('"')):
            raise ModelError(where, "a text default is written in double quotes")
        return f"QStringLiteral({text})"
    if base == "bool":
        if text not in ("true", "false"):
            raise ModelError(where, "a Boolean default is true or false")
        return text
    if base in ("int", "int64", "cardinal"):
        if not re.match(r"^-?\d+$", text):
            raise ModelError(where, f"'{text}' is not an integer")
        return text
    if base in ("double", "datetime", "date", "time"):
        if not re.match(r"^-?\d+(\.\d+)?([eE][-+]?\d+)?$", text):
            raise ModelError(where, f"'{text}' is not a number")
        return text if ("." in text or "e" in text.lower()) else text + ".0"
    raise ModelError(where, f"no default values for {base}")


# ---------------------------------------------------------------------------------
# Attributes to C++


def cpp_attr(attr, aliases_arg=None):
    """C++ new-expression for an attribute."""
    name = attr.name
    prefix = None
    if name in KNOWN_ATTRIBUTES:
        cls, prefix = KNOWN_ATTRIBUTES[name]
    else:
        cls = name if name.endswith("Attribute") else name + "Attribute"
    args = []
    for a in attr.args:
        a = a.strip()
        if a.startswith('"'):
            args.append(f"QStringLiteral({a})")
        elif prefix and IDENT.match(a) and a not in ("true", "false"):
            args.append(prefix + a)
        else:
            args.append(a)
    return f"new {cls}({', '.join(args)})"


def expand_alias(parser, word, value, where):
    toks, _ = parser.aliases[word]
    out = []
    for t in toks:
        if value is not None:
            t = t.replace("$", value)
        elif "$" in t:
            raise ModelError(where, f"alias '{word}' takes a value: {word}=...")
        out.append(parse_attr(t, where))
    return out


def member_attributes(parser, c, m):
    """Lists (target, C++ new-expression) in declaration order for a member."""
    result = []
    t = m.type
    opts = m.options
    flags = {it[1] for it in m.items if it[0] == "flag"}
    # ORM mapping attributes on the field, first.
    if m.field is not None and c.kind == "entity":
        if m.is_id:
            col = opts.get("column", c.name[1:] + "_ID" if c.name.startswith("T") else c.name + "_ID")
            result.append(("field", f'new orm::ColumnAttribute(QStringLiteral("{unquote(col)}"), orm::Required)'))
        elif t.kind in ("scalar", "enum"):
            if "column" in opts or "length" in opts or "notnull" in flags:
                col = unquote(opts["column"]) if "column" in opts else None
                props = "orm::Required" if "notnull" in flags else "0"
                length = opts.get("length", "0")
                name = f'QStringLiteral("{col}")' if col else "QString()"
                if not col:
                    raise ModelError(m.where, "length= and notnull need column=NAME (the naming rule applies otherwise)")
                result.append(("field", f"new orm::ColumnAttribute({name}, {props}, {length})"))
        elif t.kind in ("lazy", "class"):
            fetch = opts.get("fetch", "lazy" if t.kind == "lazy" else "eager")
            if t.kind == "lazy" and fetch != "lazy":
                raise ModelError(m.where, "a lazy<> reference is fetched lazily")
            casc = cascade_expr(opts.get("cascade", ""))
            fetch_cpp = "orm::FetchMode::Lazy" if fetch == "lazy" else "orm::FetchMode::Eager"
            result.append(("field", f"new orm::AssociationAttribute({fetch_cpp}, {casc})"))
            join = opts.get("join")
            if join is None:
                if t.kind == "lazy":
                    join = c.name[1:] + "_" + (m.field[1:] if m.field.startswith("F") else m.field) + "_ID"
                else:
                    join = "-"
            join = unquote(join)
            if join != "-":
                result.append(("field", f'new orm::JoinColumnAttribute(QStringLiteral("{join}"))'))
        elif t.is_list():
            if t.kind == "lazylist" or "mappedby" in opts or "foreign" in opts or "cascade" in opts:
                fetch = "orm::FetchMode::Lazy" if t.kind == "lazylist" else "orm::FetchMode::Eager"
                casc = cascade_expr(opts.get("cascade", ""))
                mapped = unquote(opts.get("mappedby", ""))
                mapped_cpp = f', QStringLiteral("{mapped}")' if mapped else ""
                result.append(("field", f"new orm::ManyValuedAssociationAttribute({fetch}, {casc}{mapped_cpp})"))
                if "foreign" in opts:
                    result.append(("field",
                                   f'new orm::ForeignJoinColumnAttribute(QStringLiteral("{unquote(opts["foreign"])}"))'))
    elif m.field is not None and any(k in opts for k in ("column", "join", "mappedby", "foreign", "cascade")):
        raise ModelError(m.where, "mapping options apply to entity members")
    if "json" in opts:
        result.append(("field", f'new meta::JSONNameAttribute(QStringLiteral("{unquote(opts["json"])}"))'))
    # Written attributes and aliases, in the order written.
    for it in m.items:
        if it[0] == "attr":
            attrs = [it[1]]
        elif it[0] == "alias":
            attrs = expand_alias(parser, it[1], it[2], m.where)
        else:
            continue
        for a in attrs:
            target = a.target
            if a.name in ORM_FIELD_ATTRIBUTES:
                target = "field"
            if target == "auto":
                target = "property" if m.prop else "field"
            if target == "property" and not m.prop:
                raise ModelError(m.where, f"@{a.name} targets a property, but the member has none")
            if target == "field" and m.field is None:
                raise ModelError(m.where, f"@{a.name} targets a field, but the member has none")
            result.append((target, cpp_attr(a)))
    return result


def cascade_expr(text):
    parts = [p for p in text.split(",") if p]
    return "orm::CascadeSet{" + ", ".join(CASCADES[p] for p in parts) + "}"


# ---------------------------------------------------------------------------------
# Emitter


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


class Emitter:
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

    # ---- header ------------------------------------------------------------------
    def emit_header(self, f):
        out = []
        out.append("#pragma once")
        out.append(f"// Generated by tools/modelgen from {self.rel(f.path)} (unit {f.unit}). Do not edit.")
        out.append("")
        includes = {"platform/meta/Types.h", "platform/rtl/Object.h"}
        forwards = set()
        own_names = {c.name for c in f.classes} | {e.name for e in f.enums}
        for inc in f.includes:
            includes.add(inc)
        for c in f.classes:
            if c.kind == "external":
                includes.add(c.header)
                continue
            if c.parent and c.parent.file is not f:
                includes.add(self.header_of_class(c.parent))
            for m in c.members:
                t = m.type
                if t.kind == "scalar":
                    if t.nullable:
                        includes.add("platform/rtl/Nullable.h")
                    if t.name == "guid":
                        includes.add("platform/rtl/Guid.h")
                    if t.name in ("datetime", "date", "time"):
                        includes.add("platform/rtl/DateTime.h")
                    if t.name == "currency":
                        includes.add("platform/rtl/Currency.h")
                    if t.name == "variant":
                        includes.add("platform/rtl/Variant.h")
                if t.kind in ("lazy", "lazylist"):
                    includes.add("platform/orm/Proxy.h")
                if t.is_list():
                    includes.add("platform/meta/Collections.h")
                if t.kind == "class" and m.owned:
                    includes.add("<memory>")
                for e in t.referenced_enums():
                    if e.file is not f:
                        includes.add(self.header_of_enum(e))
                for rc in t.referenced_classes():
                    if rc.name not in own_names and rc.name != "TObject":
                        forwards.add(rc.name)
            for me in c.methods:
                for t in me.ptypes + ([me.rtype] if me.rtype else []):
                    if t.kind == "scalar" and t.nullable:
                        includes.add("platform/rtl/Nullable.h")
                    if t.is_list():
                        includes.add("platform/meta/Collections.h")
                    for e in t.referenced_enums():
                        if e.file is not f:
                            includes.add(self.header_of_enum(e))
                    for rc in t.referenced_classes():
                        if rc.name not in own_names and rc.name != "TObject":
                            forwards.add(rc.name)
        for inc in sorted(i for i in includes if i.startswith("<")):
            out.append(f"#include {inc}")
        for inc in sorted(i for i in includes if not i.startswith("<")):
            out.append(f'#include "{inc}"')
        out.append("#include <QString>")
        out.append("#include <cstdint>")
        out.append("")
        external_names = {c.name for c in f.classes if c.kind == "external"}
        fw = sorted(forwards - external_names)
        if fw:
            for n in fw:
                out.append(f"class {n};")
            out.append("")
        for e in f.enums:
            vals = ", ".join(v for v, _ in e.values)
            out.append(f"enum class {e.name} : int32_t {{ {vals} }};")
        if f.enums:
            out.append("")
        # Forward declarations of this file's classes (members may refer to later ones).
        gen = [c for c in f.classes if c.is_generated]
        if len(gen) > 1:
            for c in gen:
                out.append(f"class {c.name};")
            out.append("")
        for c in self.file_class_order(f):
            if c.is_generated:
                out.extend(self.emit_class_decl(c))
                out.append("")
        # Classes of other description files that members refer to: their headers come
        # last (they may refer back to this file), so that every class a member holds is
        # complete by the end of any translation unit including this header (a lazy
        # holder converts its pointer to TObject* in its virtual functions).
        trailing = set()
        for c in f.classes:
            if not c.is_generated:
                continue
            for m in c.members:
                for rc in m.type.referenced_classes():
                    if rc.file is not f and rc.is_generated:
                        trailing.add(self.header_of_class(rc))
        trailing -= includes
        if trailing:
            for inc in sorted(trailing):
                out.append(f'#include "{inc}"')
            out.append("")
        out.append(f"// Registration of the unit's types: see {self.package}Registration.h.")
        return "\n".join(out) + "\n"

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

    def emit_class_decl(self, c):
        o = []
        o.append(f"class {c.name} : public {self.cpp_parent(c)} {{")
        o.append("public:")
        o.append(f"    {c.name}();")
        o.append(f"    ~{c.name}() override;")
        o.append(f"    {c.name}(const {c.name}&) = delete;")
        o.append(f"    {c.name}& operator=(const {c.name}&) = delete;")
        public_fields = [m for m in c.members
                         if m.prop is None and m.field is not None and (c.kind == "json" or m.is_id)]
        if public_fields:
            o.append("")
            for m in public_fields:
                init = f"{{{m.default}}}" if m.default else "{}"
                o.append(f"    {m.type.cpp_field(m.owned)} {m.field}{init};")
        props = [m for m in c.members if m.prop]
        if props:
            o.append("")
        for m in props:
            t = m.type
            getter = m.getter_name
            if m.setter == "computed":
                o.append(f"    {t.cpp_plain()} {getter}() const;")
                continue
            if m.setter == "custom":
                o.append(f"    {t.cpp_plain()} {getter}() const;")
                o.append(f"    void {m.setter_name}({t.cpp_param()} value);")
                continue
            if t.kind == "lazy" or t.kind == "lazylist":
                body = f"{m.field}.Get()"
            elif t.kind == "class":
                body = f"{m.field}.get()" if m.owned else m.field
            elif t.kind in ("list", "objlist"):
                body = f"const_cast<{t.list_cpp()}*>(&{m.field})"
            else:
                body = m.field
            o.append(f"    {t.cpp_plain()} {getter}() const {{ return {body}; }}")
            if m.setter in ("report", "silent", "direct"):
                o.append(f"    void {m.setter_name}({t.cpp_param()} value);")
        if c.methods:
            o.append("")
            for me in c.methods:
                o.append("    " + self.method_decl(me))
        if c.cpp_lines:
            o.append("")
            for line in c.cpp_lines:
                o.append(f"    {line}")
        hidden = [m for m in c.members if m.field is not None and m not in public_fields]
        o.append("")
        o.append("protected:")
        o.append(f"    friend struct kgen_{c.name};")
        for m in hidden:
            init = f"{{{m.default}}}" if m.default else "{}"
            o.append(f"    {m.type.cpp_field(m.owned)} {m.field}{init};")
        o.append("};")
        return o

    def method_decl(self, me):
        ret = me.rtype.cpp_plain() if me.rtype else "void"
        params = ", ".join(f"{t.cpp_param()} {n}" for (n, _), t in zip(me.params, me.ptypes))
        pre = ""
        if "static" in me.flags:
            pre = "static "
        elif "virtual" in me.flags:
            pre = "virtual "
        post = ""
        if "const" in me.flags:
            post += " const"
        if "override" in me.flags:
            post += " override"
        return f"{pre}{ret} {me.name}({params}){post};"

    # ---- source ------------------------------------------------------------------
    def emit_source(self, f):
        out = []
        out.append(f"// Generated by tools/modelgen from {self.rel(f.path)} (unit {f.unit}). Do not edit.")
        out.append("")
        out.append(f'#include "{self.prefix}/{f.base}.h"')
        out.append("")
        includes = {"platform/meta/Registry.h"}
        for inc in f.source_includes:
            includes.add(inc)
        needs_orm = False
        for c in f.classes:
            if c.parent and c.parent.name != "TObject":
                includes.add(self.header_of_class(c.parent))
            if c.kind == "entity":
                needs_orm = True
            for m in c.members:
                for rc in m.type.referenced_classes():
                    if rc.name != "TObject":
                        includes.add(self.header_of_class(rc))
                for e in m.type.referenced_enums():
                    includes.add(self.header_of_enum(e))
                if m.type.is_list():
                    includes.add("platform/meta/Collections.h")
            for me in c.methods:
                for t in me.ptypes + ([me.rtype] if me.rtype else []):
                    for rc in t.referenced_classes():
                        if rc.name != "TObject":
                            includes.add(self.header_of_class(rc))
                    if t.is_list():
                        includes.add("platform/meta/Collections.h")
            for a in c.attrs:
                if a.name in KNOWN_ATTRIBUTES and KNOWN_ATTRIBUTES[a.name][0].startswith("orm::"):
                    needs_orm = True
        for e in f.enums:
            for a in e.attrs:
                if a.name in KNOWN_ATTRIBUTES and KNOWN_ATTRIBUTES[a.name][0].startswith("orm::"):
                    needs_orm = True
        if needs_orm:
            includes.add("platform/orm/MappingAttributes.h")
        includes.discard(f"{self.prefix}/{f.base}.h")
        for inc in sorted(includes):
            out.append(f'#include "{inc}"')
        out.append("")
        out.append("#include <QStringList>")
        out.append("#include <typeinfo>")
        out.append("")
        for c in self.file_class_order(f):
            if c.is_generated:
                out.extend(self.emit_class_impl(c))
        for c in self.file_class_order(f):
            out.extend(self.emit_reflection(c))
        for e in f.enums:
            out.extend(self.emit_enum_registration(e))
        return "\n".join(out) + "\n"

    def emit_class_impl(self, c):
        o = []
        if "customctor" not in c.flags:
            o.append(f"{c.name}::{c.name}() = default;")
        if "customdtor" not in c.flags:
            o.append(f"{c.name}::~{c.name}() = default;")
        for m in c.members:
            if not m.prop or m.setter not in ("report", "silent", "direct"):
                continue
            t = m.type
            o.append("")
            o.append(f"void {c.name}::{m.setter_name}({t.cpp_param()} value) {{")
            if m.setter == "report":
                if t.kind == "lazy":
                    changed = f"{m.field}.Get() != value"
                elif t.kind == "class" and m.owned:
                    changed = f"{m.field}.get() != value"
                else:
                    changed = f"{m.field} != value"
                o.append(f"    PropertyChanged({qs(m.prop)}, {changed});")
            if t.kind == "lazy":
                o.append(f"    {m.field}.Set(value);")
            elif t.kind == "class" and m.owned:
                o.append(f"    if ({m.field}.get() != value) {m.field}.reset(value);")
            else:
                o.append(f"    {m.field} = value;")
            o.append("}")
        o.append("")
        return o

    def emit_reflection(self, c):
        """The friend struct with the access functions, and the Declare/Define functions."""
        o = []
        n = c.name
        s = f"kgen_{n}"
        o.append(f"struct {s} {{")
        o.append(f"    using C = {n};")
        can_create = "abstract" not in c.flags
        if can_create:
            o.append("    static rtl::TObject* Create() { return new C(); }")
        for i, m in enumerate(c.members):
            t = m.type
            self_c = "static_cast<const C*>(s)"
            self_m = "static_cast<C*>(s)"
            if m.field is not None:
                fa = f"{self_c}->{m.field}"
                fm = f"{self_m}->{m.field}"
                if t.kind in ("lazy", "lazylist"):
                    read = f"{fa}.Get()"
                elif t.kind == "class":
                    read = f"{fa}.get()" if m.owned else fa
                elif t.is_list():
                    read = f"const_cast<{t.list_cpp()}*>(&{fa})"
                else:
                    read = fa
                o.append(f"    static meta::TValue fget_{i}(const rtl::TObject* s) {{")
                o.append(f"        const auto& x = {read};")
                o.append(f"        return {t.to_value('x')};")
                o.append("    }")
                if not t.is_list():
                    o.append(f"    static void fset_{i}(rtl::TObject* s, const meta::TValue& v) {{")
                    if t.kind == "lazy":
                        o.append(f"        {fm}.Set({t.from_value('v')});")
                    elif t.kind == "class" and m.owned:
                        o.append(f"        {t.name}* p = {t.from_value('v')};")
                        o.append(f"        if ({fm}.get() != p) {fm}.reset(p);")
                    else:
                        o.append(f"        {fm} = {t.from_value('v')};")
                    o.append("    }")
                o.append(f"    static void* faddr_{i}(rtl::TObject* s) {{ return &{fm}; }}")
            if m.prop:
                o.append(f"    static meta::TValue pget_{i}(const rtl::TObject* s) {{")
                o.append(f"        const auto& x = const_cast<C*>({self_c})->{m.getter_name}();")
                o.append(f"        return {t.to_value('x')};")
                o.append("    }")
                setter = self.prop_setter_name(c, m)
                if setter:
                    o.append(f"    static void pset_{i}(rtl::TObject* s, const meta::TValue& v) {{")
                    o.append(f"        {self_m}->{setter}({t.from_value('v')});")
                    o.append("    }")
        for i, me in enumerate(c.methods):
            if "noreflect" in me.flags:
                continue
            args = ", ".join(pt.from_value(f"a[{k}]") if not pt.is_list() else
                             f"a[{k}].AsInstance<{pt.list_cpp()}>()" for k, pt in enumerate(me.ptypes))
            callee = f"C::{me.name}" if "static" in me.flags else f"static_cast<C*>(s)->{me.name}"
            o.append(f"    static meta::TValue invoke_{i}(rtl::TObject* s, meta::TValue* a) {{")
            if "static" in me.flags:
                o.append("        (void)s;")
            if not me.ptypes:
                o.append("        (void)a;")
            if me.rtype:
                o.append(f"        const auto& x = {callee}({args});")
                o.append(f"        return {me.rtype.to_value('x')};")
            else:
                o.append(f"        {callee}({args});")
                o.append("        return meta::TValue();")
            o.append("    }")
        o.append("};")
        o.append("")
        kind = {"entity": "Entity", "json": "JsonModel"}.get(c.kind, "Plain")
        factory = f"&{s}::Create" if can_create else "nullptr"
        parent_expr = f"reg.FindClass(typeid({self.cpp_parent(c)}))"
        o.append(f"static meta::ClassInfo* s_{n} = nullptr;")
        o.append("")
        o.append(f"void kgen_Declare_{n}(meta::Registry& reg) {{")
        o.append(f"    s_{n} = reg.DeclareClass({qs(n)}, {qs(c.unit)}, {parent_expr}, typeid({n}), {factory},")
        o.append(f"                          meta::ClassKind::{kind});")
        o.append("}")
        o.append("")
        o.append(f"void kgen_Define_{n}(meta::Registry& reg) {{")
        o.append(f"    meta::ClassInfo* c = s_{n};")
        cattrs = []
        if c.kind == "entity":
            cattrs.append("new orm::EntityAttribute()")
            cattrs.append("new orm::AutomappingAttribute()")
            if any(m.is_id for m in c.members):
                cattrs.append('new orm::IdAttribute(QStringLiteral("ID"), orm::IdGenerator::Guid)')
        for a in c.attrs:
            cattrs.append(cpp_attr(a))
        for a in cattrs:
            o.append(f"    reg.AddAttribute(c, {a});")
        for i, m in enumerate(c.members):
            t = m.type
            attrs = member_attributes(self.parser, c, m)
            o.append("    {")
            fvar = "nullptr"
            targets = {target for target, _ in attrs}
            if m.field is not None:
                fset = f"&{s}::fset_{i}" if not t.is_list() else "nullptr"
                decl = "meta::FieldInfo* f = " if ("field" in targets or m.prop) else ""
                o.append(f"        {decl}reg.AddField(c, {qs(m.field)}, {t.registry_expr(True)},")
                o.append(f"                     &{s}::fget_{i}, {fset}, &{s}::faddr_{i});")
                fvar = "f"
            if m.prop:
                pset = f"&{s}::pset_{i}" if self.prop_setter_name(c, m) else "nullptr"
                decl = "meta::PropertyInfo* p = " if "property" in targets else ""
                o.append(f"        {decl}reg.AddProperty(c, {qs(m.prop)}, {t.registry_expr(False)},")
                o.append(f"                        &{s}::pget_{i}, {pset}, {fvar});")
            for target, expr in attrs:
                var = "f" if target == "field" else "p"
                o.append(f"        reg.AddAttribute({var}, {expr});")
            o.append("    }")
        for i, me in enumerate(c.methods):
            if "noreflect" in me.flags:
                continue
            params = ", ".join(f"{{{qs(pn)}, {pt.registry_expr(False)}}}" for (pn, _), pt in zip(me.params, me.ptypes))
            rexpr = me.rtype.registry_expr(False) if me.rtype else "nullptr"
            static = "true" if "static" in me.flags else "false"
            o.append(f"    reg.AddMethod(c, {qs(me.name)}, {{{params}}}, {rexpr}, &{s}::invoke_{i}, {static});")
        o.append("}")
        o.append("")
        return o

    def prop_setter_name(self, c, m):
        if c.kind == "external":
            return m.setter_name if m.setter not in ("readonly", "computed") else None
        if m.setter in ("report", "silent", "direct", "custom"):
            return m.setter_name
        return None

    def emit_enum_registration(self, e):
        o = []
        names = ", ".join(qs(v) for v, _ in e.values)
        o.append(f"void kgen_DeclareEnum_{e.name}(meta::Registry& reg) {{")
        o.append(f"    meta::TypeInfo* t = reg.DeclareEnum({qs(e.name)}, {qs(e.unit)}, QStringList{{{names}}});")
        for a in e.attrs:
            o.append(f"    reg.AddAttribute(t, {cpp_attr(a)});")
        if not e.attrs:
            o.append("    (void)t;")
        o.append("}")
        o.append("")
        return o

    # ---- package registration --------------------------------------------------------
    def emit_registration(self, imports):
        classes = ordered_classes(self.parser, self.resolver, True)
        enums = [e for f in self.parser.files if not f.imported for e in f.enums]
        h = []
        h.append("#pragma once")
        h.append(f"// Generated by tools/modelgen: registration of the {self.package} package. Do not edit.")
        h.append("")
        h.append(f"// Registers every enumeration and class of the package with the reflection registry")
        h.append(f"// (after the packages it imports). Safe to call more than once and from any thread;")
        h.append(f"// the first call does the work.")
        h.append(f"void Register{self.package}Types();")
        s = []
        s.append(f"// Generated by tools/modelgen: registration of the {self.package} package. Do not edit.")
        s.append("")
        s.append(f'#include "{self.prefix}/{self.package}Registration.h"')
        s.append("")
        s.append('#include "platform/meta/Registry.h"')
        s.append("")
        s.append("#include <mutex>")
        s.append("")
        for p in imports:
            s.append(f"void Register{p}Types();")
        for e in enums:
            s.append(f"void kgen_DeclareEnum_{e.name}(meta::Registry& reg);")
        for c in classes:
            s.append(f"void kgen_Declare_{c.name}(meta::Registry& reg);")
            s.append(f"void kgen_Define_{c.name}(meta::Registry& reg);")
        s.append("")
        s.append(f"void Register{self.package}Types() {{")
        s.append("    static std::once_flag once;")
        s.append("    std::call_once(once, [] {")
        for p in imports:
            s.append(f"        Register{p}Types();")
        s.append("        meta::Registry& reg = meta::Registry::Instance();")
        s.append("        std::lock_guard lock(reg.RegistrationMutex());")
        for e in enums:
            s.append(f"        kgen_DeclareEnum_{e.name}(reg);")
        for c in classes:
            s.append(f"        kgen_Declare_{c.name}(reg);")
        for c in classes:
            s.append(f"        kgen_Define_{c.name}(reg);")
        s.append("        reg.EndRegistration();")
        s.append("    });")
        s.append("}")
        return "\n".join(h) + "\n", "\n".join(s) + "\n"

    # ---- files -------------------------------------------------------------------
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
            self.write(f.base + ".h", self.emit_header(f))
            self.write(f.base + ".cpp", self.emit_source(f))
        h, s = self.emit_registration(imports)
        self.write(f"{self.package}Registration.h", h)
        self.write(f"{self.package}Registration.cpp", s)


# ---------------------------------------------------------------------------------
# Entry point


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
