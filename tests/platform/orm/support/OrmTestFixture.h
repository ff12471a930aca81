#pragma once
// The store of the object-relational tests: a fresh database file per test with the
// test entities' schema built, a manager on it, and plain SQL to read the file.

#include "tests/support/StoreFixture.h"
#include "tests_orm/OrmTest.h"
#include "tests_orm/OrmTestRegistration.h"

class OrmFixture : public testsupport::StoreFixture {
protected:
    static void SetUpTestSuite() { RegisterOrmTestTypes(); }
};
