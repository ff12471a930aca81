#pragma once
// Catalogue items from the catalogue files: one CSV file per class in the
// catalogue folder, <class name>.csv, written by the catalogue download. A row
// holds the item's identifier as braced GUID text in column 0, a text in column 4,
// and after it the item's object-graph JSON in double quotes, taken from the line
// as it stands (quote characters inside it are not doubled).

#include "platform/rtl/Guid.h"

#include <QString>
#include <memory>

class TIBF_AreaItem;

// A new catalogue item (owned by the caller, not attached to the object manager)
// read from the first row of <className>.csv whose column 0, in upper case, is
// the identifier's braced GUID text; null (logged where something is wrong) when
// the class name is no plain file name, the file is missing (logged), no row
// matches, the matching row has no JSON column, or its JSON cannot be parsed. A
// file that cannot be read, or is larger than kCatalogueFileSizeLimit, is logged and
// raises rtl::EInOutError; errors of the object-graph reader pass out.
std::unique_ptr<TIBF_AreaItem> LoadLibraryAreaItemFromCSV(const rtl::TGUID& identifier, const QString& className);

// The catalogue folder (created when missing) joined with name + ".csv". A name that
// is not a plain base name is logged and raises rtl::EArgumentException.
QString GetLibraryCSVFilePath(const QString& name);
