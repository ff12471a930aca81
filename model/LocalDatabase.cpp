/*
 * Opens the application's SQLite store, brings its schema in line with the entity mapping, records
 * what is wrong with it and empties it in part or as a whole. The constructor runs OpenSchema
 * before the first object manager exists, so entities only meet a checked schema. The clearing
 * operations take the connection's lock, empty the current manager and publish a new one through
 * FObjectManager; row deletions then run through that manager in a single transaction with foreign
 * keys off.
 */
#include "model/LocalDatabase.h"

#include "model/BusinessObjectAttributes.h"
#include "model/ReflectionHelpers.h"
#include "platform/log/Log.h"
#include "platform/orm/Exceptions.h"
#include "platform/orm/MappingExplorer.h"
#include "platform/rtl/Exception.h"
#include "platform/rtl/Files.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

// ---- TKelvaneObjectManager ---------------------------------------------------------------

rtl::TObject* TKelvaneObjectManager::GetManagedInstanceForAssociations(rtl::TObject* obj) {
    if (!obj) return obj;
    // Held for the whole walk, so that no other thread changes what the manager holds between the
    // FindHeld test and the Merge that relies on it.
    std::lock_guard lock(Connection().Mutex());
    const orm::TMappingExplorer& explorer = Explorer();
    const orm::TClassMapping& map = Mapping().GetOf(obj);
    // The held instance of an object's identity, when the manager holds another one.
    auto heldInstead = [&](rtl::TObject* target) -> rtl::TObject* {
        // An attached object already is the held instance, so there is nothing to exchange.
        if (!target || IsAttached(target)) return nullptr;
        const orm::TClassMapping* targetMap = Mapping().FindOf(target);
        if (!targetMap) return nullptr;
        const rtl::TGUID& id = orm::IdOf(*targetMap, target);
        // Merge runs only for an identity the manager already holds. An object with an empty
        // identifier, or one whose identity is not held, stays where it is instead of being drawn
        // into the manager.
        return (!id.IsEmpty() && FindHeld(targetMap->Class(), id)) ? Merge(target) : nullptr;
    };
    for (const orm::TAssociation* a : map.Associations()) {
        const orm::TRttiOptimization* member = a->Member();
        rtl::TObject* value = explorer.GetMemberValue(obj, member).AsObject();
        if (!a->IsList()) {
            rtl::TObject* merged = heldInstead(value);
            if (merged && merged != value) explorer.SetMemberValue(obj, member, meta::TValue(merged));
            continue;
        }
        if (!value) continue;
        orm::TListView list = orm::TMappingExplorer::AsList(value);
        // The new contents are gathered first, and the list is rewritten only if an item changes.
        // Order and null entries survive: with b held in place of b2, [a, null, b2] becomes [a,
        // null, b].
        std::vector<rtl::TObject*> items;
        bool replaced = false;
        for (int i = 0; i < list.Count(); ++i) {
            rtl::TObject* item = list.Item(i);
            rtl::TObject* merged = heldInstead(item);
            replaced = replaced || (merged && merged != item);
            items.push_back(merged ? merged : item);
        }
        if (!replaced) continue;
        list.Clear();
        for (rtl::TObject* item : items) list.Add(item);
    }
    return obj;
}

// ---- TLocalDatabase ----------------------------------------------------------------------

TLocalDatabase::TLocalDatabase() {
    // Store-wide settings first: they hold for every class and manager.
    orm::Configuration().maxEagerFetchDepth = 1;
    orm::Configuration().defaultStringLength = 100;

    const QString tavoPath = rtl::PathCombine(rtl::DocumentsPath(), QStringLiteral("TAVO"));
    LogMessage(ltInfo, QStringLiteral("tavoPath = ") + tavoPath);
    if (!QDir(tavoPath).exists()) rtl::ForceDirectories(tavoPath);

    const QString fileName = rtl::PathCombine(tavoPath, QStringLiteral("KelvaneOne.sdb"));
    LogMessage(ltInfo, QStringLiteral("DB uses filename ") + fileName);
    const QFileInfo file(fileName);
    const bool exists = file.exists();
    // SQLite takes an empty file for a new database; it is built like a missing one.
    const bool empty = exists && file.size() == 0;
    if (!exists) LogMessage(ltInfo, QStringLiteral("DB file does not exist!"));
    if (empty) LogMessage(ltInfo, QStringLiteral("DB file is empty!"));

    dbConnection = std::make_shared<orm::TSQLiteConnection>(fileName);
    mapping = orm::TMapping::Current();
    dbManager = std::make_unique<orm::TDatabaseManager>(dbConnection, mapping);
    try {
        OpenSchema(!exists || empty);
    } catch (const orm::ESQLiteError& e) {
        // Not a database, or pages that cannot be read: nothing was written to it.
        if (!orm::IsDamagedFileError(e.Code())) throw;
        // Other SQLite errors have been rethrown unchanged by now. Damage gets a text that names
        // the file, and the original code is passed on so that callers can still tell the cause.
        const QString reason = orm::SQLiteErrorText(e.Code());
        LogMessage(ltExcept, QStringLiteral("DB Store Error: the database file cannot be read: ") + reason);
        throw orm::ESQLiteError(QStringLiteral("The local database %1 cannot be read: %2").arg(fileName, reason),
                                e.Code());
    }

    managers.push_back(std::make_unique<TKelvaneObjectManager>(dbConnection, mapping));
    // The release store pairs with the acquire load in ObjectManager(): a thread that sees this
    // pointer also sees the finished manager.
    FObjectManager.store(managers.back().get(), std::memory_order_release);
}

void TLocalDatabase::OpenSchema(bool build) {
    if (build) {
        LogMessage(ltInfo, QStringLiteral("Create Database"));
        dbManager->BuildDatabase();
    }
    // A read-only file (or folder) is reported instead of failing on the first save.
    const QString writeProblem = dbConnection->WriteProblem();

    // Validated once, before any update, and the check further down uses this same result.
    // Differences that the update settles are therefore only logged, while errors and blocked
    // tables become problems.
    const orm::TSchemaValidation validation = dbManager->ValidateDatabase();
    if (validation.HasDifferences()) {
        // The schema is brought up to date in place; no table is rebuilt.
        LogMessage(ltInfo, QStringLiteral("DB Rebuild because of the following issues:"));
        for (const QString& e : validation.errors) LogMessage(ltInfo, QStringLiteral("DB Schema Error: ") + e);
        for (const QString& w : validation.warnings) LogMessage(ltInfo, QStringLiteral("DB Schema Warning: ") + w);
        for (const QString& a : validation.actions) LogMessage(ltInfo, QStringLiteral("DB Schema Action: ") + a);
        LogMessage(ltInfo, QStringLiteral("-----"));
        // An update cannot succeed on a file that refuses writes, so it is skipped; the
        // differences stay in the log and the write problem goes into the check.
        if (writeProblem.isEmpty()) dbManager->UpdateDatabase();
    }

    // The check: what keeps rows from being saved, and rows that refer to rows that
    // are gone. Nothing is deleted or rebuilt to make it pass.
    TStoreCheck check;
    if (!writeProblem.isEmpty()) {
        check.Writable = false;
        check.Problems << QStringLiteral("the database file cannot be written: ") + writeProblem;
    }
    // Collects the reasons already told per blocked table, so that an equal text in
    // validation.errors is not reported a second time as a general schema error.
    QStringList blockedErrors;
    for (const orm::TBlockedTable& blocked : validation.blockedTables) {
        check.Writable = false;
        check.Problems << QStringLiteral("table %1 cannot take rows: %2").arg(blocked.table, blocked.reasons.join(u"; "));
        blockedErrors << blocked.reasons;
    }
    for (const QString& e : validation.errors)
        if (!blockedErrors.contains(e)) check.Problems << QStringLiteral("the schema cannot be repaired in place: ") + e;
    // Rows without a parent are problems but leave Writable as it is: a store can be unsound and
    // still take saves.
    for (const orm::TForeignKeyViolation& v : dbManager->CheckForeignKeys()) {
        check.Problems << (v.rows == 1 ? QStringLiteral("1 row of %1 refers to a row of %2 that does not exist")
                                             .arg(v.table, v.parent)
                                       : QStringLiteral("%1 rows of %2 refer to rows of %3 that do not exist")
                                             .arg(QString::number(v.rows), v.table, v.parent));
    }
    for (const QString& problem : check.Problems) LogMessage(ltExcept, QStringLiteral("DB Store Error: ") + problem);
    FStoreCheck = check;
    // An empty problem list also means the file can be written, because each step that clears
    // Writable adds a problem.
    if (check.Problems.isEmpty()) EnlargePagesOnce();
}

void TLocalDatabase::EnlargePagesOnce() {
    // A file made with smaller pages is rewritten once with large ones: the rows of a
    // project file hold documents of megabytes, written back at every save of them.
    const int pageSize = dbConnection->PageSize();
    // This test makes the rewrite a one-time step: once the pages have the large size, later
    // starts return here.
    if (pageSize >= orm::TSQLiteConnection::kPageSize) return;
    // A failed rewrite does not stop the store from opening, and it is logged without being added
    // to StoreCheck.
    try {
        dbConnection->EnlargePages();
        LogMessage(ltInfo, QStringLiteral("DB pages enlarged from %1 to %2 bytes")
                               .arg(pageSize)
                               .arg(orm::TSQLiteConnection::kPageSize));
    } catch (const orm::EOrmException& e) {
        // The file stays as it was and works as before.
        LogMessage(ltExcept, QStringLiteral("DB pages not enlarged: ") + rtl::MessageOf(e));
    }
}

// The pointer is cleared before the managers are freed, so ObjectManager() then gives null instead
// of a destroyed object. Managers and dbManager go while dbConnection is still held, and the lock
// is released at the end of the body, before that member goes.
TLocalDatabase::~TLocalDatabase() {
    std::lock_guard lock(dbConnection->Mutex());
    FObjectManager.store(nullptr, std::memory_order_release);
    managers.clear();
    dbManager.reset();
}

// Objects fetched from the old manager are freed here, so entity pointers obtained earlier must
// not be used afterwards. The old manager itself stays in `managers`, which grows by one entry per
// call until the destructor empties it.
void TLocalDatabase::RenewObjectManager() {
    TKelvaneObjectManager* old = ObjectManager();
    old->Clear();
    old->FreeStatements();
    managers.push_back(std::make_unique<TKelvaneObjectManager>(dbConnection, mapping));
    FObjectManager.store(managers.back().get(), std::memory_order_release);
}

void TLocalDatabase::ClearObjectManager() {
    std::lock_guard lock(dbConnection->Mutex());
    RenewObjectManager();
}

// Objects are loaded and removed one by one through the manager, so that its remove cascades take
// effect. Nothing is committed here: the caller holds the lock and the open transaction.
void TLocalDatabase::DeleteAllRows(const meta::ClassInfo* cls) {
    LogMessage(ltInfo, QStringLiteral("Deleting all ") + cls->Name());
    TKelvaneObjectManager* om = ObjectManager();
    for (rtl::TObject* obj : om->CreateCriteria(cls).ListObjects()) {
        // A remove cascade may have taken it already.
        if (om->IsAttached(obj)) om->Remove(obj);
    }
    om->Flush();
}

void TLocalDatabase::ClearSpecificBOList(const meta::ClassInfo* boClass) {
    std::lock_guard lock(dbConnection->Mutex());
    // Starting with an empty manager keeps earlier unsaved changes out of the flush that follows.
    // This happens even when the class is null or unmapped and no row is deleted.
    RenewObjectManager();
    // Must come before the transaction, since SQLite ignores a change of foreign key enforcement
    // inside one. Declared outside the try block, the guard also outlives the transaction.
    orm::ForeignKeysOffGuard keysOff(*dbConnection);
    if (!boClass || !mapping->Find(boClass)) return;
    // All rows go in one transaction: on failure none goes, and the manager, which
    // may have counted some as removed, is replaced.
    try {
        orm::Transaction tx(*dbConnection);
        DeleteAllRows(boClass);
        tx.Commit();
    } catch (...) {
        // The transaction object has already left its scope here, so the fresh manager starts from
        // the rows as they were before the call.
        RenewObjectManager();
        throw;
    }
}

namespace {

// The classes whose rows clearing project data deletes.
bool IsClearedByProjectClearing(const meta::ClassInfo* cls) {
    // Classes are matched by exact name: renaming one of these three would put its rows among
    // those deleted. The class must not be null.
    const QString& name = cls->Name();
    return !TLocalDatabase::IsLibraryClass(cls) && name != QLatin1String("TKOSettings") &&
           name != QLatin1String("TIPortalBase") && name != QLatin1String("TBOTableHash");
}

}  // namespace

void TLocalDatabase::ClearAllNonLibraryObjects() {
    std::lock_guard lock(dbConnection->Mutex());
    std::vector<const meta::ClassInfo*> cleared;
    RenewObjectManager();
    {
        orm::ForeignKeysOffGuard keysOff(*dbConnection);
        try {
            orm::Transaction tx(*dbConnection);
            const meta::ClassInfo* anchor = FindAnchorEntityClass();
            // The anchor goes first, so that its cascades act before the other classes are loaded.
            // The loop visits it again, which also enters it in `cleared` for the count.
            if (anchor && mapping->Find(anchor) && IsClearedByProjectClearing(anchor)) DeleteAllRows(anchor);
            for (const orm::TClassMapping* map : mapping->Classes()) {
                if (!IsClearedByProjectClearing(map->Class())) continue;
                cleared.push_back(map->Class());
                DeleteAllRows(map->Class());
            }
            tx.Commit();
        } catch (...) {
            RenewObjectManager();
            throw;
        }
    }
    // Counted after the commit, so the exception reports leftovers but does not bring deleted rows
    // back. Counts of 0, 2 and 0 add up to 2 and raise, whichever class the rows belong to.
    int64_t left = 0;
    for (const meta::ClassInfo* cls : cleared) left += ObjectManager()->CreateCriteria(cls).RowCount();
    if (left > 0) throw rtl::Exception(QStringLiteral("Anchor not completely cleared"));
}

void TLocalDatabase::ClearLibrary() {
    std::lock_guard lock(dbConnection->Mutex());
    TKelvaneObjectManager* old = ObjectManager();
    // Objects and statements of the old manager go before the schema does, as an unfinished SQLite
    // statement can make dropping a table fail. The new manager follows only once the tables exist
    // again.
    old->Clear();
    old->FreeStatements();
    dbManager->DestroyDatabase();
    dbManager->BuildDatabase();
    managers.push_back(std::make_unique<TKelvaneObjectManager>(dbConnection, mapping));
    FObjectManager.store(managers.back().get(), std::memory_order_release);
}

// Tries the listed names, then the two attributes, then the ancestors. Descent counts for
// TIBF_AreaItem alone, at any depth; a class derived from another listed one is not covered by
// that name. Null gives false.
bool TLocalDatabase::IsLibraryClass(const meta::ClassInfo* cls) {
    static const QStringList names{QStringLiteral("TIKF_Tag"),       QStringLiteral("TIKF_HashAble"),
                                   QStringLiteral("TIBF_AreaItem"),  QStringLiteral("TIBF_Program"),
                                   QStringLiteral("TIBF_ValueList"), QStringLiteral("TKORecentlyUsedAreaItem")};
    if (!cls) return false;
    if (names.contains(cls->Name())) return true;
    if (meta::HasAttribute<MobileTreatAsPicklistAttribute>(cls->AllAttributes()) ||
        meta::HasAttribute<ValueListBOAttribute>(cls->AllAttributes()))
        return true;
    for (const meta::ClassInfo* c = cls->ParentClass(); c; c = c->ParentClass())
        if (c->Name() == QLatin1String("TIBF_AreaItem")) return true;
    return false;
}
