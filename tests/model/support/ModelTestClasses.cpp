// Hand-written operations of the model tests' generated classes.

#include "tests_model/ModelTest.h"

void TModelTestSaver::OnSaving() { ++calls; }

void TModelTestSaverWithArgument::OnSaving(bool) { ++calls; }
