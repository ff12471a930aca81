// The compact recorded state of held rows, seen through the manager: each column
// kept in it reads back as the value that was stored (also after the columns before
// it, of every kind and length), and a change of one column is found as exactly
// that column, whether the state was recorded at load or at a flush, by the
// comparisons and by the flush.

#include "tests/platform/orm/support/OrmTestFixture.h"

#include <limits>

namespace {

class RowStateTest : public OrmFixture {};

struct ColumnCase {
    const char* property;
    const char* column;
    meta::TValue stored;   // the value the row holds
    meta::TValue changed;  // another value of the member
};

// A value's text for a failure message (bytes have none).
std::string Text(const meta::TValue& v) {
    if (v.GetTag() == meta::TValue::Tag::Bytes) return "<bytes>";
    return v.AsVariant().AsString().left(40).toStdString();
}

std::vector<ColumnCase> ColumnCases() {
    const QString longText = QString(300, QLatin1Char('a')) + QStringLiteral("\u00e9\u4e2d\U0001F600");
    // States of megabytes are kept in blocks of their own.
    const QString megabytes = QString(5 << 20, QLatin1Char('m')) + QStringLiteral("\u00e9");
    const QString wideMegabytes = QString(3 << 20, QChar(0x4e2d));
    return {
        {"Notes", "NOTES", megabytes, QStringLiteral("short")},
        {"Notes", "NOTES", QStringLiteral("short"), wideMegabytes},
        {"Title", "TITLE", QStringLiteral("Gr\u00fc\u00dfe \u4e2d\u6587"), QStringLiteral("Gruesse")},
        {"Title", "TITLE", QStringLiteral("plain"), QString()},
        {"Notes", "NOTES", longText, meta::TValue::Null()},
        {"Notes", "NOTES", QString(), longText},  // an empty text is not a null one
        {"Count", "COUNT", std::numeric_limits<int32_t>::min(), int32_t(0)},
        {"OptCount", "OPT_COUNT", int32_t(0), meta::TValue::Null()},
        {"Big", "BIG", std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()},
        {"Ratio", "RATIO", -0.0, 0.0},  // the same number: no change
        {"Ratio", "RATIO", 0.0, 1e-310},
        {"OptRatio", "OPT_RATIO", 0.0, meta::TValue::Null()},
        {"Flag", "FLAG", true, false},
        {"OptFlag", "OPT_FLAG", false, meta::TValue::Null()},
        {"Stamp", "STAMP", meta::TValue::FromDateTime(45000.25), meta::TValue::FromDateTime(0.0)},
        {"Key", "KEY", rtl::TGUID::FromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")), rtl::TGUID()},
        {"OptKey", "OPT_KEY", rtl::TGUID(), meta::TValue::Null()},
        {"Price", "PRICE", rtl::Currency::FromScaled(-123456789), rtl::Currency()},
        {"Letter", "LETTER", QChar(u'\u00e9'), QChar()},
        {"Blob", "BLOB", QByteArray("\0\x80x", 3), QByteArray()},
        {"State", "STATE", int32_t(TOrmState::osDone), int32_t(TOrmState::osNew)},
        {"Shape", "SHAPE", int32_t(TOrmShape::shSquare), int32_t(TOrmShape::shCircle)},
    };
}

TEST_F(RowStateTest, OneChangedColumnIsFoundWithItsStoredValueAfterLoadAndAfterFlush) {
    const meta::ClassInfo* cls = meta::Registry::Instance().FindClass(typeid(TOrmFile));
    for (const ColumnCase& c : ColumnCases()) {
        SCOPED_TRACE(c.property + std::string(" ") + Text(c.stored));
        const meta::PropertyInfo* property = cls->FindProperty(QString::fromLatin1(c.property));
        // Every column holds something, so the columns before and after the one
        // changed are not all empty.
        auto* file = new TOrmFile();
        file->SetTitle(QStringLiteral("t\u00e4"));
        file->SetNotes(QStringLiteral("n"));
        file->SetBig(-5);
        file->SetOptRatio(2.5);
        file->SetOptKey(rtl::TGUID::NewGuid());
        file->SetBlob(QByteArray(200, 'b'));
        file->SetWide(QString(20000, QLatin1Char('w')));
        property->SetValue(file, c.stored);
        manager->Save(file);
        const rtl::TGUID id = file->ID;

        for (const bool afterFlush : {false, true}) {
            SCOPED_TRACE(afterFlush ? "recorded at the flush" : "recorded at the load");
            Reopen();
            auto* loaded = manager->Find<TOrmFile>(id);
            ASSERT_NE(loaded, nullptr);
            if (afterFlush) {
                // Another column written, so the state is the one the flush recorded.
                loaded->SetCount(loaded->Count() == 99 ? 98 : 99);
                manager->Flush();
            }
            EXPECT_FALSE(manager->HasChanges(loaded));
            const meta::TValue before = property->GetValue(loaded);
            property->SetValue(loaded, c.changed);
            const std::vector<orm::TItemChange> changes = manager->GetItemChanges(loaded);
            if (c.changed == before) {
                EXPECT_TRUE(changes.empty());
                EXPECT_FALSE(manager->HasChanges(loaded));
            } else {
                ASSERT_EQ(changes.size(), 1u);
                EXPECT_EQ(changes[0].name, QString::fromLatin1(c.column));
                EXPECT_TRUE(changes[0].oldValue == before)
                    << Text(changes[0].oldValue);
                EXPECT_TRUE(manager->HasChanges(loaded));
            }
            property->SetValue(loaded, before);
            EXPECT_FALSE(manager->HasChanges(loaded));
        }
        Reopen();
        manager->Remove(manager->Find<TOrmFile>(id));
    }
}

// The flush finds the changed columns where the fields hold them: each kind, null
// and not, writes exactly its changed row and column, records the new state (so a
// second flush writes nothing and the way back is one write again), whether the
// recorded state came from the load or from a flush.
TEST_F(RowStateTest, AFlushWritesTheChangedColumnAndRecordsTheStateItWrote) {
    const meta::ClassInfo* cls = meta::Registry::Instance().FindClass(typeid(TOrmFile));
    for (const ColumnCase& c : ColumnCases()) {
        SCOPED_TRACE(c.property + std::string(" ") + Text(c.stored));
        const meta::PropertyInfo* property = cls->FindProperty(QString::fromLatin1(c.property));
        auto* file = new TOrmFile();
        file->SetTitle(QStringLiteral("t\u00e4"));
        file->SetOptRatio(2.5);
        property->SetValue(file, c.stored);
        manager->Save(file);
        const rtl::TGUID id = file->ID;
        Reopen();
        auto* loaded = manager->Find<TOrmFile>(id);
        const meta::TValue before = property->GetValue(loaded);
        const bool differs = !(c.changed == before);
        auto flushed = [&] {
            const int64_t changes = connection->TotalChanges();
            manager->Flush();
            return connection->TotalChanges() - changes;
        };
        for (int round = 0; round < 2; ++round) {  // the second round starts from a state a flush recorded
            property->SetValue(loaded, c.changed);
            EXPECT_EQ(flushed(), differs ? 1 : 0);
            EXPECT_EQ(flushed(), 0);
            EXPECT_FALSE(manager->HasChanges(loaded));
            {
                auto reader = NewManager();
                EXPECT_TRUE(property->GetValue(reader->Find<TOrmFile>(id)) == property->GetValue(loaded));
            }
            property->SetValue(loaded, before);
            EXPECT_EQ(flushed(), differs ? 1 : 0);
            EXPECT_FALSE(manager->HasChanges(loaded));
        }
        manager->Remove(loaded);
    }
}

// A state rebuilt by a flush keeps the runs of nulls around the column written.
TEST_F(RowStateTest, AFlushInsideARunOfNullsKeepsTheOtherColumns) {
    const meta::ClassInfo* cls = meta::Registry::Instance().FindClass(typeid(TOrmSlots));
    auto slot = [&](int n) { return cls->FindProperty(QStringLiteral("N%1").arg(n)); };
    auto* slots = new TOrmSlots();
    slots->SetLabel(QStringLiteral("s"));
    slots->SetT2(QStringLiteral("t"));
    manager->Save(slots);
    const rtl::TGUID id = slots->ID;
    Reopen();
    auto* loaded = manager->Find<TOrmSlots>(id);
    for (const int set : {1, 150, 255, 256, 300}) {
        slot(set)->SetValue(loaded, meta::TValue(set + 0.5));
        manager->Flush();
        EXPECT_FALSE(manager->HasChanges(loaded)) << set;
    }
    loaded->SetT2(QStringLiteral("u"));
    manager->Flush();
    EXPECT_FALSE(manager->HasChanges(loaded));
    auto reader = NewManager();
    auto* stored = reader->Find<TOrmSlots>(id);
    for (int n = 1; n <= 300; ++n) {
        const meta::TValue v = slot(n)->GetValue(stored);
        if (n == 1 || n == 150 || n == 255 || n == 256 || n == 300) EXPECT_EQ(v.AsDouble(), n + 0.5);
        else ASSERT_TRUE(v.IsEmptyOrNull()) << "N" << n;
    }
    EXPECT_EQ(stored->T2().Value(), QStringLiteral("u"));
    EXPECT_TRUE(stored->T3().IsNull());
}

// One value among hundreds of nulls: the columns before and after it read back in
// place however long the runs of nulls around it, and a change is found as exactly
// the column changed.
TEST_F(RowStateTest, RunsOfNullColumnsKeepEveryColumnInPlace) {
    const meta::ClassInfo* cls = meta::Registry::Instance().FindClass(typeid(TOrmSlots));
    auto slot = [&](int n) { return cls->FindProperty(QStringLiteral("N%1").arg(n)); };
    for (const int set : {1, 2, 254, 255, 256, 257, 258, 299, 300}) {
        SCOPED_TRACE(set);
        auto* slots = new TOrmSlots();
        slots->SetLabel(QStringLiteral("s"));
        slot(set)->SetValue(slots, meta::TValue(set + 0.5));
        slots->SetT2(QStringLiteral("t"));
        manager->Save(slots);
        const rtl::TGUID id = slots->ID;
        Reopen();
        auto* loaded = manager->Find<TOrmSlots>(id);
        ASSERT_NE(loaded, nullptr);
        for (int n = 1; n <= 300; ++n) {
            const meta::TValue v = slot(n)->GetValue(loaded);
            if (n == set) EXPECT_EQ(v.AsDouble(), set + 0.5);
            else ASSERT_TRUE(v.IsEmptyOrNull()) << "N" << n;
        }
        EXPECT_TRUE(loaded->T1().IsNull());
        EXPECT_EQ(loaded->T2().Value(), QStringLiteral("t"));
        EXPECT_TRUE(loaded->T3().IsNull());
        EXPECT_FALSE(manager->HasChanges(loaded));
        for (const int changed : {set - 1, set, set + 1}) {
            if (changed < 1 || changed > 300) continue;
            const meta::TValue before = slot(changed)->GetValue(loaded);
            slot(changed)->SetValue(loaded, meta::TValue(-1.0));
            const std::vector<orm::TItemChange> changes = manager->GetItemChanges(loaded);
            ASSERT_EQ(changes.size(), 1u) << "N" << changed;
            EXPECT_EQ(changes[0].name, orm::TMapping::Current()
                                           ->Find(cls)
                                           ->FindMember(QStringLiteral("FN%1").arg(changed))
                                           ->ColumnName());
            EXPECT_TRUE(changes[0].oldValue == before);
            slot(changed)->SetValue(loaded, before);
            EXPECT_FALSE(manager->HasChanges(loaded));
        }
        manager->Remove(loaded);
    }
}

// A new object's fields hold what they were constructed with; a loaded one holds the
// stored null and empty values, also where the field starts with another value.
TEST_F(RowStateTest, StoredNullAndEmptyValuesReplaceTheValuesFieldsStartWith) {
    auto* defaults = new TOrmDefaults();
    ASSERT_EQ(defaults->Start().Value(), 7);
    defaults->SetStart(rtl::Nullable<int32_t>());
    defaults->SetLevel(0);
    defaults->SetCaption(QString());
    defaults->SetRatio(rtl::Nullable<double>());
    defaults->SetState(TOrmState::osNew);
    manager->Save(defaults);
    const rtl::TGUID id = defaults->ID;
    Reopen();
    auto* loaded = manager->Find<TOrmDefaults>(id);
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->Start().IsNull());
    EXPECT_EQ(loaded->Level(), 0);
    EXPECT_EQ(loaded->Caption(), QString());
    EXPECT_TRUE(loaded->Ratio().IsNull());
    EXPECT_EQ(loaded->State(), TOrmState::osNew);
    EXPECT_FALSE(manager->HasChanges(loaded));
    manager->Remove(loaded);
}

TEST_F(RowStateTest, ARefreshRecordsTheRowAgain) {
    auto* file = new TOrmFile();
    file->SetTitle(QStringLiteral("first"));
    manager->Save(file);
    connection->Execute(QStringLiteral("UPDATE ORM_FILE SET TITLE = 'z\u00fcrich', OPT_COUNT = 4"));
    EXPECT_FALSE(manager->HasChanges(file));  // the row changed, not the object
    manager->Refresh(file);
    EXPECT_EQ(file->Title(), QStringLiteral("z\u00fcrich"));
    EXPECT_EQ(file->OptCount().Value(), 4);
    EXPECT_FALSE(manager->HasChanges(file));
    file->SetTitle(QStringLiteral("first"));
    const std::vector<orm::TItemChange> changes = manager->GetItemChanges(file);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].oldValue.AsString(), QStringLiteral("z\u00fcrich"));
}

// A row's identifier is read once, both to find an object already held and into the
// row's state: each text form of a GUID the store accepts loads as that GUID, a row
// already held gives the object held, and text that is no GUID raises.
TEST_F(RowStateTest, RowIdentifiersLoadInEveryAcceptedFormAndTextThatIsNoGuidRaises) {
    const rtl::TGUID expected = rtl::TGUID::FromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    struct Case {
        const char* stored;
        bool valid;
    };
    const Case cases[] = {
        {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", true},
        {"6f9619ff-8b86-d011-b42d-00c04fc964ff", true},
        {"{6F9619FF-8B86-D011-B42D-00C04FC964F}", false},
        {"not a guid", false},
    };
    auto* file = new TOrmFile();
    file->SetTitle(QStringLiteral("f"));
    auto* area = new TOrmArea();
    area->SetName(QStringLiteral("a"));
    area->Set_File(file);
    file->Areas()->Add(area);
    manager->Save(file);
    const rtl::TGUID fileId = file->ID;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        connection->Execute(QStringLiteral("UPDATE ORM_AREA SET OrmArea_ID = '%1'").arg(QLatin1String(c.stored)));
        Reopen();
        auto* loaded = manager->Find<TOrmFile>(fileId);
        ASSERT_NE(loaded, nullptr);
        if (!c.valid) {
            EXPECT_THROW(loaded->Areas()->Count(), orm::EInvalidStoredValue);
            continue;
        }
        ASSERT_EQ(loaded->Areas()->Count(), 1);
        TOrmArea* held = (*loaded->Areas())[0];
        EXPECT_EQ(held->ID, expected);
        EXPECT_EQ(held->Name(), QStringLiteral("a"));
        EXPECT_EQ(manager->Find<TOrmArea>(expected), held);
        const auto again = manager->CreateCriteria<TOrmArea>().List<TOrmArea>();
        ASSERT_EQ(again.Count(), 1);
        EXPECT_EQ(again[0], held);
        EXPECT_FALSE(manager->HasChanges(held));
    }
}

}  // namespace
