// The job's transactions on the store: what an error leaving one leaves behind.

#include "model/ProgramLibrary.h"
#include "platform/orm/ObjectManager.h"
#include "sync/SyncStore.h"
#include "tests/sync/support/SyncFixture.h"

#include <stdexcept>

namespace {

using namespace testsupport;

class SyncStoreTest : public SyncFixture {};

// How many objects hold `text` (of the test's own making) besides the test: the
// objects of a test that each took it are alive that many times.
int Holders(const QString& text) {
    // The data's reference count, read without touching it (Qt shows it only through
    // the non-const accessor).
    return const_cast<QString&>(text).data_ptr().d_ptr()->ref_.loadRelaxed() - 1;
}

// Objects made for a transaction and saved, a module and the mapping its save cascade
// reaches, in either order of making: an error before the commit rolls their rows
// back, and the manager keeps each once (as removed) until it is cleared, however
// removing one removed the other; clearing it frees each once. Both objects hold a
// text of the test, which counts them while they are alive: a mapping freed by the
// transaction as well as by the manager shows as one object fewer before the clear.
TEST_F(SyncStoreTest, AnErrorAfterASaveLetsGoOfTheObjectsMadeOnceEach) {
    const QString marker = QStringLiteral("Lighting ") + QString::number(1);  // on the heap, the test's own
    for (const bool moduleFirst : {true, false}) {
        SCOPED_TRACE(moduleFirst ? "module made first" : "mapping made first");
        try {
            TStoreTransaction tx;
            TIBF_AreaItemClassMapping* mapping = nullptr;
            TIBF_AreaItemClassMappingModule* module = nullptr;
            if (moduleFirst) module = tx.Make<TIBF_AreaItemClassMappingModule>();
            mapping = tx.Make<TIBF_AreaItemClassMapping>();
            if (!moduleFirst) module = tx.Make<TIBF_AreaItemClassMappingModule>();
            module->SetMappingModule(marker);
            mapping->SetClassIdentifier(marker);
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
    // The two objects of each round, kept by the manager as removed.
    ASSERT_EQ(Holders(marker), 4);
    app.reset();  // clears the manager now
    EXPECT_EQ(Holders(marker), 0);
}

}  // namespace
