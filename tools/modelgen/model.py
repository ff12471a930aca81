"""What a description file declares, once parsed: the error type with its file and
line, the vocabulary of the format (value types, known attributes, cascades, setter
kinds, C++ keywords) and the classes holding files, classes, enumerations, members,
methods and attributes."""

import os
import re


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
        self.sparse_slot = None   # index in the class's sparse store (sparse members), else None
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
