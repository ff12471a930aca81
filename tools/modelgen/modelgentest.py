"""Tests of the model generator: what one described member produces, and the errors
a faulty description gets (with its file and line)."""

import contextlib
import io
import os
import tempfile
import unittest

import modelgen

HEADER = """unit Test.Units
external TBase : TObject header=test/Base.h
  method PropertyChanged(name: string, changed: bool)
"""


class GeneratorRun:
    def __init__(self, test, text):
        self.dir = tempfile.TemporaryDirectory()
        test.addCleanup(self.dir.cleanup)
        self.path = os.path.join(self.dir.name, "Test.model")
        with open(self.path, "w", encoding="utf-8") as fh:
            fh.write(text)
        self.out = os.path.join(self.dir.name, "out")
        self.stderr = io.StringIO()
        with contextlib.redirect_stderr(self.stderr):
            self.code = modelgen.main(["--package", "Test", "--include-prefix", "test", "--out", self.out,
                                       self.path])

    def read(self, name):
        with open(os.path.join(self.out, name), encoding="utf-8") as fh:
            return fh.read()


class OneMemberTest(unittest.TestCase):
    def test_a_changed_member_changes_class_registration_and_mapping_together(self):
        before = GeneratorRun(self, HEADER + "entity TLine : TBase\n  id ID\n  Amount: double\n")
        after = GeneratorRun(self, HEADER + "entity TLine : TBase\n  id ID\n  Amount: int column=AMT silent\n")
        self.assertEqual(before.code, 0, before.stderr.getvalue())
        self.assertEqual(after.code, 0, after.stderr.getvalue())
        h0, h1 = before.read("Test.h"), after.read("Test.h")
        s0, s1 = before.read("Test.cpp"), after.read("Test.cpp")
        # The class: field, getter and setter follow the type.
        self.assertIn("double FAmount{};", h0)
        self.assertIn("int32_t FAmount{};", h1)
        self.assertIn("double Amount() const { return FAmount; }", h0)
        self.assertIn("int32_t Amount() const { return FAmount; }", h1)
        # The setter follows the setter kind.
        self.assertIn('PropertyChanged(QStringLiteral("Amount"), FAmount != value);', s0)
        self.assertNotIn('PropertyChanged(QStringLiteral("Amount")', s1)
        # Either kind stores inside a change write, after the report.
        self.assertIn('FAmount != value);\n    const meta::TChangeWrite changing(this);\n    FAmount = value;\n}', s0)
        self.assertIn('SetAmount(int32_t value) {\n    const meta::TChangeWrite changing(this);\n    FAmount = value;\n}', s1)
        # The registration: a stored field of the new type, the property reading it and
        # writing through the setter.
        self.assertIn('reg.AddStoredField(c, QStringLiteral("FAmount"), reg.Builtin(meta::TypeKind::Double)', s0)
        self.assertIn('reg.AddStoredField(c, QStringLiteral("FAmount"), reg.Builtin(meta::TypeKind::Int32)', s1)
        self.assertIn('reg.AddFieldProperty(c, QStringLiteral("Amount"), reg.Builtin(meta::TypeKind::Int32)', s1)
        self.assertIn("static_cast<C*>(s)->SetAmount(v.AsInteger());", s1)
        self.assertNotIn("fget_", s1)
        self.assertNotIn("pget_", s1)
        # The mapping: the explicit column appears with the member.
        self.assertNotIn('ColumnAttribute(QStringLiteral("AMT")', s0)
        self.assertIn('new orm::ColumnAttribute(QStringLiteral("AMT"), 0, 0)', s1)

    def test_unchanged_output_keeps_its_time_stamp(self):
        run = GeneratorRun(self, HEADER + "class TThing : TBase\n  Name: string\n")
        self.assertEqual(run.code, 0, run.stderr.getvalue())
        header = os.path.join(run.out, "Test.h")
        os.utime(header, (1000, 1000))
        self.assertEqual(modelgen.main(["--package", "Test", "--include-prefix", "test", "--out", run.out,
                                        run.path]), 0)
        self.assertEqual(os.path.getmtime(header), 1000)


class ConstructedEmptyTest(unittest.TestCase):
    def test_a_field_is_marked_constructed_empty_only_when_a_new_object_holds_its_empty_value(self):
        run = GeneratorRun(self, HEADER +
                           "entity TThing : TBase\n  id ID\n  Name: string\n  Count: int?\n"
                           "  Cleared: int? default=null\n  Start: int? default=7\n  Level: int default=0\n"
                           "  Any: variant\n  Other: TPlain\n  Items: list<TPlain>\n"
                           "class TPlain : TObject\n  Label: string\n"
                           "class TBuilt : TObject\n  Label: string\n  cpp TBuilt();\n"
                           "class TRoot : TObject\n  Label: string\n"
                           "class TLeaf : TRoot\n  Tag: string\n  cpp explicit TLeaf (int tag);\n")
        self.assertEqual(run.code, 0, run.stderr.getvalue())
        source = run.read("Test.cpp")
        cases = [("TThing", "ID", True), ("TThing", "FName", True), ("TThing", "FCount", True),
                 ("TThing", "FCleared", True),
                 ("TThing", "FStart", False),   # an initial value of its own
                 ("TThing", "FLevel", False),   # initial values are not compared
                 ("TThing", "FAny", False), ("TThing", "FOther", False), ("TThing", "FItems", False),
                 ("TPlain", "FLabel", True),
                 ("TBuilt", "FLabel", False),   # a constructor written by hand
                 ("TRoot", "FLabel", False),    # a derived class's constructor may set it
                 ("TLeaf", "FTag", False)]
        for cls, field, marked in cases:
            with self.subTest(cls=cls, field=field):
                define = source.index(f"kgen_Define_{cls}(")
                start = min(at for at in (source.find(f'reg.{add}(c, QStringLiteral("{field}")', define)
                                          for add in ("AddField", "AddStoredField")) if at >= 0)
                call = source[start:source.index(";", start)]
                self.assertEqual(call.endswith(", true)"), marked, call)


class CustomAccessorTest(unittest.TestCase):
    def test_a_custom_property_keeps_its_field_and_leaves_both_accessors_to_hand_written_code(self):
        run = GeneratorRun(self, HEADER + "entity TAccount : TBase\n  id ID\n"
                           "  Password(FSecret): string custom @Label(\"x\")\n")
        self.assertEqual(run.code, 0, run.stderr.getvalue())
        header, source = run.read("Test.h"), run.read("Test.cpp")
        # Declared only: the bodies are hand-written.
        self.assertIn("    QString Password() const;\n", header)
        self.assertIn("    void SetPassword(const QString& value);\n", header)
        self.assertNotIn("TAccount::SetPassword(", source)
        # The field stays a mapped member; the property goes through the accessors.
        self.assertIn("QString FSecret{};", header)
        self.assertIn('reg.AddStoredField(c, QStringLiteral("FSecret")', source)
        self.assertIn('reg.AddProperty(c, QStringLiteral("Password")', source)
        self.assertIn("static_cast<C*>(s)->SetPassword(v.AsString());", source)
        self.assertIn("->Password();", source)


class CrossFileReferenceTest(unittest.TestCase):
    def test_a_header_includes_the_headers_of_referred_classes_of_other_files_last(self):
        d = tempfile.TemporaryDirectory()
        self.addCleanup(d.cleanup)
        paths = {}
        texts = {"A": HEADER + "entity TOwner : TBase\n  id ID\n  Parts: lazylist<TPart> mappedby=FOwner\n",
                 "B": "unit Test.Units\nentity TPart : TBase\n  id ID\n  Owner: lazy<TOwner>\n"}
        for name, text in texts.items():
            paths[name] = os.path.join(d.name, name + ".model")
            with open(paths[name], "w", encoding="utf-8") as fh:
                fh.write(text)
        out = os.path.join(d.name, "out")
        err = io.StringIO()
        with contextlib.redirect_stderr(err):
            code = modelgen.main(["--package", "Test", "--include-prefix", "test", "--out", out,
                                  paths["A"], paths["B"]])
        self.assertEqual(code, 0, err.getvalue())
        for own, other, cls in (("A", "B", "class TOwner :"), ("B", "A", "class TPart :")):
            with open(os.path.join(out, own + ".h"), encoding="utf-8") as fh:
                header = fh.read()
            # Forward-declared before the class, its header included after it.
            self.assertLess(header.index(f"class T{'Part' if own == 'A' else 'Owner'};"), header.index(cls))
            self.assertGreater(header.index(f'#include "test/{other}.h"'), header.index(cls))


class ListOwnerTest(unittest.TestCase):
    def test_an_entitys_lists_report_to_it_from_its_constructor(self):
        run = GeneratorRun(self, HEADER + "entity TOwner : TBase\n  id ID\n"
                                          "  Parts: lazylist<TOwner> mappedby=FParent\n  Parent: lazy<TOwner>\n"
                                          "  Names: list<string>\n  Count: int\n"
                                          "entity TLeaf : TBase\n  id ID\n  Name: string\n")
        self.assertEqual(run.code, 0, run.stderr.getvalue())
        source = run.read("Test.cpp")
        self.assertIn("TOwner::TOwner() {\n"
                      "    if (meta::TChangeTracked* tracked = meta::AsChangeTracked(this)) {\n"
                      "        FParts.RawList()->InitChangeOwner(tracked);\n"
                      "        FNames.InitChangeOwner(tracked);\n"
                      "    }\n}", source)
        self.assertIn("TLeaf::TLeaf() = default;", source)


class RangeTest(unittest.TestCase):
    def test_a_range_line_declares_one_member_per_number_in_order(self):
        run = GeneratorRun(self, HEADER + "entity TSlots : TBase\n  id ID\n"
                           "  S{9..11}: string? column=S_{9..11} length=100 @Size({9..11})\n  After: int\n")
        self.assertEqual(run.code, 0, run.stderr.getvalue())
        header, source = run.read("Test.h"), run.read("Test.cpp")
        positions = [header.index(f"rtl::Nullable<QString> FS{n}{{}};") for n in (9, 10, 11)]
        self.assertEqual(positions, sorted(positions))
        self.assertLess(positions[-1], header.index("int32_t FAfter{};"))
        for n in (9, 10, 11):
            self.assertIn(f'new orm::ColumnAttribute(QStringLiteral("S_{n}"), 0, 100)', source)
            self.assertIn(f"new SizeAttribute({n})", source)
            self.assertIn(f'PropertyChanged(QStringLiteral("S{n}"), FS{n} != value);', source)
        self.assertNotIn("FS8", header)
        self.assertNotIn("FS12", header)


class SparseTest(unittest.TestCase):
    def test_sparse_members_live_in_one_store_behind_the_same_accessors(self):
        run = GeneratorRun(self, HEADER + "entity TSlots : TBase\n  id ID\n  Name: string\n"
                           "  F{1..2}: double? sparse column=F_{1..2}\n  B{1..2}: bool? direct sparse\n")
        self.assertEqual(run.code, 0, run.stderr.getvalue())
        header, source = run.read("Test.h"), run.read("Test.cpp")
        self.assertIn('#include "platform/meta/SparseSlots.h"', header)
        self.assertIn("meta::SparseSlots FSparseSlots;", header)
        self.assertNotIn("FF1{}", header)
        # Slots numbered in declaration order across the banks.
        self.assertIn("rtl::Nullable<double> F2() const { return FSparseSlots.Get<double>(1); }", header)
        self.assertIn("rtl::Nullable<bool> B1() const { return FSparseSlots.Get<bool>(2); }", header)
        self.assertIn('PropertyChanged(QStringLiteral("F1"), FSparseSlots.Get<double>(0) != value);', source)
        self.assertIn("!= value);\n    const meta::TChangeWrite changing(this);\n    FSparseSlots.Set<double>(0, value);", source)
        self.assertIn("const meta::TChangeWrite changing(this);\n    FSparseSlots.Set<bool>(2, value);", source)
        self.assertNotIn('PropertyChanged(QStringLiteral("B1")', source)
        # Registered as sparse stored fields: written through the address that makes the
        # slot, read through the one that does not; the mapping as for a plain member.
        self.assertIn('reg.AddSparseField(c, QStringLiteral("FF2"), reg.NullableOf(reg.Builtin(meta::TypeKind::Double)), '
                      '&kgen_TSlots::faddr_3, &kgen_TSlots::fread_3, true);', source)
        self.assertIn("return &static_cast<C*>(s)->FSparseSlots.Ensure<double>(1); }", source)
        self.assertIn("return &static_cast<const C*>(s)->FSparseSlots.Get<double>(1); }", source)
        self.assertIn('new orm::ColumnAttribute(QStringLiteral("F_2")', source)
        self.assertIn('reg.AddStoredField(c, QStringLiteral("FName")', source)


class LayoutTest(unittest.TestCase):
    def test_fields_go_widest_alignment_first_in_declaration_order(self):
        run = GeneratorRun(self, HEADER + "entity TMixed : TBase\n  id ID\n  Flag: bool?\n  Count: int\n"
                           "  Name: string?\n  Letter: char\n  Ratio: double?\n  State: bool\n  Key: guid\n")
        self.assertEqual(run.code, 0, run.stderr.getvalue())
        header = run.read("Test.h")
        order = ["rtl::Nullable<QString> FName{};", "rtl::Nullable<double> FRatio{};", "int32_t FCount{};",
                 "rtl::TGUID FKey{};", "QChar FLetter{};", "rtl::Nullable<bool> FFlag{};", "bool FState{};"]
        positions = [header.index(line) for line in order]
        self.assertEqual(positions, sorted(positions))

    def test_entities_take_their_storage_from_the_object_pool(self):
        run = GeneratorRun(self, HEADER + "entity TRoot : TBase\n  id ID\n"
                           "entity TDerived : TRoot\n  Extra: int\n"
                           "class TPlain : TBase\n  Name: string\n")
        self.assertEqual(run.code, 0, run.stderr.getvalue())
        header = run.read("Test.h")
        self.assertIn('#include "platform/meta/ObjectPool.h"', header)

        def body(cls):
            start = header.index(f"class {cls} :")
            return header[start:header.index("};", start)]
        # The entity on a non-entity parent declares the operators; derived entities inherit them.
        self.assertIn("static void* operator new(std::size_t size) { return meta::AllocateObject(size); }",
                      body("TRoot"))
        self.assertIn("meta::FreeObject(p, size);", body("TRoot"))
        self.assertNotIn("operator new", body("TDerived"))
        self.assertNotIn("operator new", body("TPlain"))


class ErrorTest(unittest.TestCase):
    CASES = [
        # (description body after HEADER, line of the error, text in the message)
        ("class TThing : TBase\n  Name: strin\n", 5, "unknown type 'strin'"),
        ("class TThing : TMissing\n", 4, "unknown parent class 'TMissing'"),
        ("class TThing : TBase\n  Name: string\n  name: int\n", 6, "property 'name' is declared twice"),
        ("class TThing : TBase\n  Items: list<string> report\n", 5, "list members are read-only"),
        ("class TThing : TBase\n  Name: string shout\n", 5, "unknown word 'shout'"),
        ("class TThing : TBase\n  delete: string\n", 5, "C++ keyword"),
        ("class TThing : TBase\n  Flag: bool?? \n", 5, "nullable form"),
        ("class TThing : TBase\n  Ref: lazy<string>\n", 5, "lazy<...> needs a class"),
        ("entity TThing : TBase\n  Ref: lazy<TBase> mappedby=FX\n", 5, "mappedby= applies to lists"),
        ("entity TThing : TBase\n  Ref: lazy<TBase> cascade=save,drop\n", 5, "unknown cascade 'drop'"),
        ("class TThing : TBase\n  Color: TColor default=red\n", 5, "unknown type 'TColor'"),
        ("enum TColor\n  red red\n", 5, "value 'red' appears twice"),
        ("class TThing : TBase\n  Name: string default=plain\n", 5, "double quotes"),
        ("class TThing : TBase\n  Count: int\n  method Count() -> int\n", 6, "clashes"),
        ("json TDoc\n  id: string silent\n", 5, "a field has no setter kind"),
        ("class TThing : TBase\n  Name: string @Label(\"x\"\n", 5, "unbalanced"),
        ("unit Other\n", 4, "declares one unit"),
        ("class TThing : TBase\n  Name: string alias1\n", 5, "unknown word 'alias1'"),
        ("class TThing : TBase\n  S{1..3}: string column=C{1..4}\n", 5, "must be the same"),
        ("class TThing : TBase\n  Secret: string custom set=-\n", 5, "a custom property has a setter"),
        ("class TThing : TBase\n  Names: list<string> custom\n", 5, "list members are read-only"),
        ("class TThing : TBase\n  S{3..1}: string\n", 5, "empty range {3..1}"),
        ("class TThing : TBase\n  cpp int x{1..2};\n", 5, "expands member lines only"),
        ("class TThing : TBase\n  S{1..2}: string\n  S2: string\n", 6, "property 'S2' is declared twice"),
        ("class TThing : TBase\n  Name: string sparse\n", 5, "sparse applies to nullable value fields"),
        ("json TDoc\n  Name: string? sparse\n", 5, "sparse applies to nullable value fields"),
        ("class TThing : TBase\n  Name: string? sparse default=\"x\"\n", 5, "no default="),
        ("class TThing : TBase\n  S: string? sparse\nclass TMore : TThing\n  T: string? sparse\n", 7,
         "sparse members are declared in one class"),
    ]

    def test_faulty_descriptions_fail_with_file_line_and_reason(self):
        for body, line, text in self.CASES:
            with self.subTest(body=body):
                run = GeneratorRun(self, HEADER + body)
                message = run.stderr.getvalue()
                self.assertEqual(run.code, 1, message)
                self.assertIn(f"Test.model:{line}: error:", message)
                self.assertIn(text, message)
                self.assertFalse(os.path.exists(os.path.join(run.out, "Test.h")))


if __name__ == "__main__":
    unittest.main()
