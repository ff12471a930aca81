#pragma once
// Errors of the object-relational layer. Every one carries a message naming the
// class, member or table involved; SQLite's own errors keep its result code.

#include "platform/rtl/Exception.h"

namespace orm {

// The exception root under a local name (RTL_EXCEPTION names the base twice).
using Exception = rtl::Exception;

// Root of the layer's errors.
RTL_EXCEPTION(EOrmException, Exception)
// The mapping cannot be built from the registry (an unsupported member type, a
// missing mapped-by member, two members on one column).
RTL_EXCEPTION(EMappingError, EOrmException)
// A class that is not mapped, or a member name the class does not map.
RTL_EXCEPTION(EUnmappedError, EOrmException)
// Save of a new object whose identifier is already set.
RTL_EXCEPTION(ECannotSaveWithId, EOrmException)
// An object of that identity (or the object itself) is already held by the manager.
RTL_EXCEPTION(EObjectAlreadyPersistent, EOrmException)
// An operation that needs a managed object got one the manager does not hold.
RTL_EXCEPTION(EObjectNotPersistent, EOrmException)
// A stored row asked for (refresh, merge) does not exist.
RTL_EXCEPTION(EObjectNotFound, EOrmException)
// A saved object refers to a new object that no cascade saves.
RTL_EXCEPTION(ETransientObject, EOrmException)
// UniqueResult of a query that found more than one row.
RTL_EXCEPTION(EResultsNotUnique, EOrmException)
// A lazy member whose object manager has been freed.
RTL_EXCEPTION(EManagerReleased, EOrmException)
// A stored value that cannot be read as its member's type.
RTL_EXCEPTION(EInvalidStoredValue, EOrmException)

// An error reported by SQLite, with its extended result code.
class ESQLiteError : public EOrmException {
public:
    ESQLiteError(QString message, int code) : EOrmException(std::move(message)), m_code(code) {}
    QString ClassName() const override { return QStringLiteral("ESQLiteError"); }
    int Code() const noexcept { return m_code; }

private:
    int m_code;
};

}  // namespace orm
