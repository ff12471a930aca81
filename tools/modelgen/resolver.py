"""The type system and the checks across description files: member and method types
resolved to Type (with their C++ spellings, value conversions and registry types),
parent classes linked, names and options checked, default values turned into C++
initialisers."""

import re

from model import CASCADES, CPP_KEYWORDS, NULLABLE_SCALARS, SCALARS, Cls, ModelError, Where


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

    def element_cpp(self):
        """C++ type of a scalar's value without its nullable wrapper."""
        return SCALARS[self.name][0]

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

    def field_alignment(self):
        """Alignment of the field's C++ type, so that a class can order its fields
        without padding between them (see platform/rtl/Nullable.h for the nullables)."""
        if self.kind == "scalar":
            return {"char": 2, "int": 4, "cardinal": 4, "guid": 4, "bool": 1}.get(self.name, 8)
        if self.kind == "enum":
            return 4
        return 8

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
            return f"Rtl.Nullable<{base}>" if self.nullable else base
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
        self.number_sparse_slots(c)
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

    @staticmethod
    def number_sparse_slots(c):
        """Numbers the class's sparse members in declaration order: their slots in the
        class's one sparse store (platform/meta/SparseSlots.h)."""
        sparse = [m for m in c.members if m.sparse_slot is not None]
        if not sparse:
            return
        a = c.parent
        while a is not None:
            if any(m.sparse_slot is not None for m in a.members):
                raise ModelError(sparse[0].where, f"sparse members are declared in one class of a line ({a.name} has some)")
            a = a.parent
        if len(sparse) > 65535:
            raise ModelError(sparse[0].where, "too many sparse members")
        for i, m in enumerate(sparse):
            m.sparse_slot = i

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
        if "sparse" in flags:
            if c.kind not in ("entity", "class") or m.field is None or t.kind != "scalar" or not t.nullable:
                raise ModelError(m.where, "sparse applies to nullable value fields of entities and classes")
            if m.setter in ("custom", "computed") or "default" in opts:
                raise ModelError(m.where, "a sparse member has a generated getter and setter and no default=")
            if t.name not in ("string", "int", "int64", "double", "currency", "bool", "datetime", "date", "time",
                              "guid"):
                raise ModelError(m.where, f"no sparse slots of {t.name}")
            m.sparse_slot = -1  # numbered once the class's members are known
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
