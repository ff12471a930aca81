// The mapping explorer: members of a class in the mapping's order, associations,
// values through and around lazy holders, load information, forced loads, list
// views and identifiers, as the object cloner and the object-graph writer and
// reader use them.

#include "tests/platform/orm/support/OrmTestFixture.h"

#include "platform/orm/Exceptions.h"
#include "platform/orm/MappingExplorer.h"

namespace {

// The helpers turn a C++ type and a member name into the explorer's metadata, and StoredFile
// supplies an object whose associations are still unloaded.
class MappingExplorerTest : public OrmFixture {
protected:
    // Asks the current manager on each call, so it follows StoredFile when that replaces the
    // manager.
    const orm::TMappingExplorer& Explorer() { return manager->Explorer(); }
    static const meta::ClassInfo* Class(const std::type_info& type) { return meta::Registry::Instance().FindClass(type); }
    // A failed lookup is reported here but still returns null, so a caller that dereferences the
    // result needs its own check.
    const orm::TRttiOptimization* Member(const std::type_info& type, const char* name) {
        const orm::TRttiOptimization* m = Explorer().FindMember(Class(type), QString::fromLatin1(name));
        EXPECT_NE(m, nullptr) << name;
        return m;
    }
    // A stored file with a building and two areas, loaded by a fresh manager.
    TOrmFile* StoredFile() {
        auto* file = new TOrmFile();
        file->SetTitle(QStringLiteral("f"));
        file->SetBuilding(new TOrmBuilding());
        for (int i = 0; i < 2; ++i) {
            auto* area = new TOrmArea();
            area->SetName(QStringLiteral("a%1").arg(i));
            // Both sides of the association are set: the file's list is mapped by the area's FFile
            // member.
            area->Set_File(file);
            file->Areas()->Add(area);
        }
        manager->Save(file);
        const rtl::TGUID id = file->ID;
        // A new manager has not seen the saved instance, so Find builds the file from its row and
        // leaves the lazy members unloaded.
        manager = NewManager();
        return manager->Find<TOrmFile>(id);
    }
};

TEST_F(MappingExplorerTest, MembersComeInTheMappingsOrderWithTheirKinds) {
    QStringList names;
    for (const auto* m : Explorer().GetClassStateMembers(Class(typeid(TOrmUser)))) names << m->MemberName();
    EXPECT_EQ(names.join(u','), QStringLiteral("ID,FLogin,FTransferFiles,FRequests,FOrganization"));
    names.clear();
    // With false as the second argument ID and FLogin drop out, and the other three keep their
    // relative order.
    for (const auto* m : Explorer().GetClassStateMembers(Class(typeid(TOrmUser)), false)) names << m->MemberName();
    EXPECT_EQ(names.join(u','), QStringLiteral("FTransferFiles,FRequests,FOrganization"));
    // A class the explorer cannot map raises an error instead of giving an empty list.
    EXPECT_THROW(Explorer().GetClassStateMembers(Class(typeid(TOrmNoIdentifier))), orm::EUnmappedError);

    struct Case {
        const char* member;
        bool proxy;
        bool nullable;
        bool list;
        const char* realType;
    };
    // The real type looks through the wrapper: lazy FBuilding reports TOrmBuilding and nullable
    // FNotes reports string.
    const Case cases[] = {
        {"ID", false, false, false, "TGUID"},
        {"FNotes", false, true, false, "string"},
        {"FState", false, false, false, "TOrmState"},
        {"FBuilding", true, false, false, "TOrmBuilding"},
        {"FAreas", true, false, true, "TList<OrmTest.Units.TOrmArea>"},
        {"fareas", true, false, true, "TList<OrmTest.Units.TOrmArea>"},  // ASCII case ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        const orm::TRttiOptimization* m = Member(typeid(TOrmFile), c.member);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->IsProxy(), c.proxy);
        EXPECT_EQ(m->IsNullable(), c.nullable);
        EXPECT_EQ(m->IsList(), c.list);
        EXPECT_FALSE(m->IsDynamic());
        EXPECT_EQ(m->RealType()->Name(), QString::fromLatin1(c.realType));
    }
    EXPECT_EQ(Explorer().FindMember(Class(typeid(TOrmFile)), u"FScratch"), nullptr);  // transient

    const orm::TAssociation* areas = Explorer().GetAssociationByMember(Member(typeid(TOrmFile), "FAreas"));
    ASSERT_NE(areas, nullptr);
    // Remove cascades from a file to its areas but, as checked below, not from a building to its
    // files.
    EXPECT_EQ(areas->Cascade(), (orm::CascadeSet{orm::CascadeType::SaveUpdate, orm::CascadeType::Merge,
                                                 orm::CascadeType::Remove}));
    // MappedBy names the member on the area's side that refers back to the file.
    EXPECT_EQ(areas->MappedBy()->MemberName(), QStringLiteral("FFile"));
    const orm::TAssociation* files = Explorer().GetAssociationByMember(Member(typeid(TOrmBuilding), "FFiles"));
    EXPECT_EQ(files->Cascade(), (orm::CascadeSet{orm::CascadeType::SaveUpdate, orm::CascadeType::Merge}));
    // A mapped member that is no association gives null, not an exception.
    EXPECT_EQ(Explorer().GetAssociationByMember(Member(typeid(TOrmFile), "FTitle")), nullptr);
    EXPECT_EQ(Explorer().GetAssociationByMember(Member(typeid(TOrmUser), "FOrganization"))->Fetch(),
              orm::FetchMode::Eager);
}

// The order of the steps matters: the unloaded state has to be checked first, because ForceLoad
// and GetMemberValue load the holders and GetProxyInfo then returns false.
TEST_F(MappingExplorerTest, LazyMembersReadWithAndWithoutLoading) {
    TOrmFile* file = StoredFile();
    const orm::TRttiOptimization* building = Member(typeid(TOrmFile), "FBuilding");
    const orm::TRttiOptimization* areas = Member(typeid(TOrmFile), "FAreas");

    // Stored values and load information, nothing loaded.
    EXPECT_EQ(Explorer().GetValue(file, building).AsObject(), nullptr);
    EXPECT_FALSE(Explorer().IsProxyLoaded(file, building));
    orm::ProxyInfo info;
    ASSERT_TRUE(Explorer().GetProxyInfo(file, building, info));
    EXPECT_FALSE(info.isList);
    // The class name is that of the object holding the member, not of the building it refers to.
    EXPECT_EQ(info.className, QStringLiteral("TOrmFile"));
    EXPECT_EQ(info.memberName, QStringLiteral("FBuilding"));
    // For a single reference the key is the foreign key stored in the owner's row, read here
    // straight from the table to compare.
    EXPECT_EQ(info.key.AsString(), Sql(QStringLiteral("SELECT OrmFile_Building_ID FROM ORM_FILE")));
    ASSERT_TRUE(Explorer().GetProxyInfo(file, areas, info));
    EXPECT_TRUE(info.isList);
    // For a list the key is the owner's identifier, since the area rows are the ones that refer to
    // the file.
    EXPECT_EQ(info.key.AsString(), file->ID.ToString());
    EXPECT_EQ(info.memberName, QStringLiteral("FAreas"));
    int lazyCount = 0;
    // The comparison adds 1 for a value that carries a lazy holder and 0 for a plain one.
    for (const orm::TMemberValue& v : Explorer().GetMemberValues(file)) lazyCount += v.proxy != nullptr;
    EXPECT_EQ(Explorer().GetMemberValues(file).size(), Explorer().GetClassStateMembers(Class(typeid(TOrmFile))).size());
    EXPECT_EQ(lazyCount, 3);  // building, info, areas

    // Forced and ordinary loads.
    rtl::TObject* loadedBuilding = Explorer().ForceLoad(file, building).AsObject();
    ASSERT_NE(loadedBuilding, nullptr);
    EXPECT_TRUE(Explorer().IsProxyLoaded(file, building));
    EXPECT_FALSE(Explorer().GetProxyInfo(file, building, info));  // loaded: no information
    // GetMemberValue goes through the holder and loads the list, whereas GetValue above gave null
    // for an unloaded reference.
    orm::TListView list = orm::TMappingExplorer::AsList(Explorer().GetMemberValue(file, areas).AsObject());
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(static_cast<TOrmArea*>(list.Item(1))->Name(), QStringLiteral("a1"));

    // A lazy reference set through the explorer holds the object, loaded.
    auto* other = new TOrmBuilding();
    manager->Save(other);
    Explorer().SetProxyValue(file, building, other);
    EXPECT_EQ(file->Building(), other);
    // The object's type is checked against the holder: a building cannot stand in for the list of
    // areas.
    EXPECT_THROW(Explorer().SetProxyValue(file, areas, other), meta::EInvalidCast);
    // A null object clears a single reference, while an empty value for the list member is refused
    // below.
    Explorer().SetMemberValue(file, building, meta::TValue(static_cast<rtl::TObject*>(nullptr)));
    EXPECT_EQ(file->Building(), nullptr);
    EXPECT_THROW(Explorer().SetMemberValue(file, areas, meta::TValue()), meta::EPropertyError);
}

// CopyValue on a lazy member copies the holder, not its content: the copy starts unloaded and
// later loads through the source's manager, which yields the same instances as the source.
TEST_F(MappingExplorerTest, ACopiedHolderLoadsTheSameObjectsTheSameWay) {
    TOrmFile* file = StoredFile();
    const orm::TRttiOptimization* building = Member(typeid(TOrmFile), "FBuilding");
    const orm::TRttiOptimization* areas = Member(typeid(TOrmFile), "FAreas");
    TOrmFile copy;
    Explorer().CopyValue(file, &copy, building);
    Explorer().CopyValue(file, &copy, areas);
    EXPECT_FALSE(Explorer().IsProxyLoaded(&copy, building));
    EXPECT_EQ(copy.Building(), file->Building());  // the held instance, through the source's manager
    ASSERT_EQ(copy.Areas()->Count(), 2);
    EXPECT_EQ(copy.Areas()->GetItem(0), file->Areas()->GetItem(0));
    // Loading the copy's list recorded nothing for the file: a flush changes nothing.
    manager->Flush();
    // Still the two stored rows: sharing areas between two lists has neither added nor deleted
    // one.
    EXPECT_EQ(Count(QStringLiteral("ORM_AREA")), 2);

    // Once its manager is gone, a copied holder refuses to load.
    TOrmFile orphan;
    // The building of `file` was loaded above. Clearing the manager makes FindAll build a file
    // with an unloaded holder, so that the copy still has something to load when the manager is
    // gone.
    manager->Clear();
    TOrmFile* reloaded = manager->FindAll<TOrmFile>().First();
    Explorer().CopyValue(reloaded, &orphan, building);
    manager.reset();
    EXPECT_THROW(orphan.Building(), orm::EManagerReleased);
}

TEST_F(MappingExplorerTest, IdentifiersListsAndNewInstances) {
    // The default explorer works on plain objects, so this test needs neither a manager nor stored
    // rows.
    const orm::TMappingExplorer& explorer = orm::TMappingExplorer::Default();
    // The caller owns the new instance, which comes back as the base type; the cast below confirms
    // its real class.
    std::unique_ptr<rtl::TObject> obj(orm::TMappingExplorer::CreateInstance(Class(typeid(TOrmArea))));
    auto* area = dynamic_cast<TOrmArea*>(obj.get());
    ASSERT_NE(area, nullptr);
    // Text is parsed into the identifier, so lower case without braces reads back in upper case
    // with braces.
    explorer.SetIdValue(area, QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
    EXPECT_EQ(explorer.GetIdValue(area).AsString(), QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}"));
    // Null resets the identifier to the empty one.
    explorer.SetIdValue(area, meta::TValue::Null());
    EXPECT_TRUE(area->ID.IsEmpty());
    // Asking for the identifier of a null object gives an empty value and does not fail.
    EXPECT_TRUE(explorer.GetIdValue(nullptr).IsEmptyOrNull());

    EXPECT_TRUE(orm::TMappingExplorer::IsList(Member(typeid(TOrmFile), "FAreas")->RealType()));
    EXPECT_FALSE(orm::TMappingExplorer::IsList(Class(typeid(TOrmArea))));
    TOrmFile file;
    // The view works on the file's own list and copies nothing, which is why clearing the view
    // empties file.Areas() below.
    orm::TListView view = orm::TMappingExplorer::AsList(file.Areas());
    view.Add(area);
    EXPECT_EQ(view.Count(), 1);
    EXPECT_EQ(view.Item(0), area);
    // The view checks the element type at run time, because its interface accepts a plain object:
    // a file is refused in a list of areas.
    EXPECT_THROW(view.Add(&file), meta::EInvalidCast);
    view.Clear();
    EXPECT_EQ(file.Areas()->Count(), 0);
    // An object that is not a list is refused with an exception, not turned into an empty view.
    EXPECT_THROW(orm::TMappingExplorer::AsList(&file), orm::EUnmappedError);
}

}  // namespace
