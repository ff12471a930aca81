"""Attributes to C++: the new-expressions of written attributes, aliases expanded in
place, and the mapping and JSON attributes a member's options stand for."""

from model import CASCADES, IDENT, KNOWN_ATTRIBUTES, ORM_FIELD_ATTRIBUTES, ModelError
from parsing import parse_attr, unquote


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
