#pragma once
// Root of every exception the system raises: one class with a message, as the
// original run-time library has it. Subclasses are declared with RTL_EXCEPTION.

#include <QByteArray>
#include <QString>
#include <exception>

namespace rtl {

class Exception : public std::exception {
public:
    explicit Exception(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString& Message() const noexcept { return m_message; }
    const char* what() const noexcept override { return m_utf8.constData(); }
    virtual QString ClassName() const { return QStringLiteral("Exception"); }

private:
    QString m_message;
    QByteArray m_utf8;
};

// The message of any exception: ours as raised, any other from what() as UTF-8.
inline QString MessageOf(const std::exception& e) {
    if (const auto* own = dynamic_cast<const Exception*>(&e)) return own->Message();
    return QString::fromUtf8(e.what());
}

#define RTL_EXCEPTION(Name, Base)                                             \
    class Name : public Base {                                                \
    public:                                                                   \
        using Base::Base;                                                     \
        QString ClassName() const override { return QStringLiteral(#Name); }  \
    };

// Conversion of text to a number, date, GUID or Boolean failed.
RTL_EXCEPTION(EConvertError, Exception)
// An argument is out of its allowed range or malformed.
RTL_EXCEPTION(EArgumentException, Exception)
// A list or array index outside its bounds.
RTL_EXCEPTION(EListError, Exception)
// Invalid floating-point operation (NaN or infinity where a number is required).
RTL_EXCEPTION(EInvalidOp, Exception)
// A variant cannot be converted or combined as asked.
RTL_EXCEPTION(EVariantError, Exception)
RTL_EXCEPTION(EVariantTypeCastError, EVariantError)
// Reading a null Nullable as a required value.
RTL_EXCEPTION(ENullValueException, Exception)
// Input/output failures (files, folders).
RTL_EXCEPTION(EInOutError, Exception)
// Division by zero in integer arithmetic.
RTL_EXCEPTION(EDivByZero, Exception)

}  // namespace rtl
