#pragma once
// The funding-source part of a catalogue search (casefile/AreaItemLookup.h),
// built from a program's funding sources and the sources a file selected.

#include "casefile/AreaItemLookup.h"

#include <QString>

class TFundingSourceHelper;

// Active when there is a helper and the selection (comma text of source names) is
// not empty; it then holds the catalogue item ids of every cost row of the selected
// sources. Names without a source are skipped.
TCatalogueFundingFilter CatalogueFundingFilter(const TFundingSourceHelper* fundingSourceHelper,
                                               const QString& selectedFundingSources);
