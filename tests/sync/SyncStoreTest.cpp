// The job's transactions on the store: what an error leaving one leaves behind.

#include "model/ProgramLibrary.h"
#include "platform/orm/ObjectManager.h"
#include "sync/SyncStore.h"
#include "tests/sync/support/SyncFixture.h"

#include <stdexcept>

namespace {

using namespace testsupport;

class SyncStoreTest : public SyncFixture {};

// Objects made for a transaction and saved, a module and the mapping its save cascade
// reaches, in either order of making: an error before the commit rolls their rows
// back, and the manager keeps each once (as removed) until it is cleared, however
// removing one removed the other. The application's store is cleared when the fixture
// ends: a mapping freed twice is reported there.
TEST_F(SyncStoreTest, AnErrorAfterASaveLetsGoOfTheObjectsMadeOnceEach) {
    for (const bool moduleFirst : {true, false}) {
        SCOPED_TRACE(moduleFirst ? "module made first" : "mapping made first");
        try {
            TStoreTransaction tx;
            TIBF_AreaItemClassMapping* mapping = nullptr;
            TIBF_AreaItemClassMappingModule* module = nullptr;
            if (moduleFirst) module = tx.Make<TIBF_AreaItemClassMappingModule>();
            mapping = tx.Make<TIBF_AreaItemClassMapping>();
            if (!moduleFirst) module = tx.Make<TIBF_AreaItemClassMappingModule>();
            module->SetMappingModule(QStringLiteral("Lighting"));
            mapping->SetClassIdentifier(QStringLiteral("LED"));
            module->ClassMappings()->Add(mapping);
            tx.Manager().Save(module);
            ASSERT_TRUE(tx.Manager().IsAttached(mapping));
            throw std::runtime_error("the stage fails");
        } catch (const std::runtime_error&) {
        }
        const std::unique_ptr<orm::TObjectManager> store = StoreReader();
        EXPECT_EQ(store->FindAll<TIBF_AreaItemClassMappingModule>().Count(), 0);
        EXPECT_EQ(store->FindAll<TIBF_AreaItemClassMapping>().Count(), 0);
    }
    app.reset();  // clears the manager now
}

}  // namespace
