"""Reading description files: comments and continued lines, splitting a line into
tokens and arguments, attributes, aliases, class headers and their member and method
lines, and the expansion of {N..M} member ranges."""

import re

from model import (CPP_KEYWORDS, IDENT, SETTER_KINDS, Attr, Cls, DescFile, Enum, Member, Method, ModelError,
                   Where)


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
            elif tok in ("owned", "notowned", "notnull", "sparse"):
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
