#pragma once
// The store of the model tests: a fresh database file per test with the tables of
// every model entity, a manager on it and plain SQL to read the file.

#include "model/ModelRegistration.h"
#include "tests/support/StoreFixture.h"

class ModelStoreFixture : public testsupport::StoreFixture {
protected:
    static void SetUpTestSuite() { RegisterModelTypes(); }
};
