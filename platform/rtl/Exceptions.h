#pragma once
// Exception hierarchy of the program. Every failure raised by our code derives from Exception and answers the
// class name that the rest of the program (log lines, exception translation) tests by text.

#include <QByteArray>
#include <QString>
#include <exception>

class Exception : public std::exception {
public:
    explicit Exception(const QString& message = QString());
    ~Exception() override;

    virtual QString ClassName() const { return QStringLiteral("Exception"); }

    const QString& Message() const { return FMessage; }
    void SetMessage(const QString& message);

    const char* what() const noexcept override;

private:
    QString FMessage;
    QByteArray FUtf8;
};

// Declares a descendant that only changes the class name.
#define OVLN_DECLARE_EXCEPTION(Name, Base)                                                                             \
    class Name : public Base {                                                                                         \
    public:                                                                                                            \
        using Base::Base;                                                                                              \
        QString ClassName() const override { return QStringLiteral(#Name); }                                           \
    };

OVLN_DECLARE_EXCEPTION(EConvertError, Exception)
OVLN_DECLARE_EXCEPTION(EAbort, Exception)
OVLN_DECLARE_EXCEPTION(EInOutError, Exception)
OVLN_DECLARE_EXCEPTION(EStringListError, Exception)
OVLN_DECLARE_EXCEPTION(EArgumentException, Exception)
OVLN_DECLARE_EXCEPTION(EInvalidOperation, Exception)
OVLN_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
OVLN_DECLARE_EXCEPTION(EDatabaseError, Exception)
OVLN_DECLARE_EXCEPTION(EOleSysError, Exception)

// An error reported by the database provider: keeps the provider's error code and source text.
class EOleException : public EOleSysError {
public:
    EOleException(const QString& message, qint32 errorCode, const QString& source, const QString& helpFile = QString(),
                  int helpContext = 0);
    QString ClassName() const override { return QStringLiteral("EOleException"); }

    qint32 ErrorCode() const { return FErrorCode; }
    const QString& Source() const { return FSource; }
    const QString& HelpFile() const { return FHelpFile; }
    int HelpContext() const { return FHelpContext; }

private:
    qint32 FErrorCode;
    QString FSource;
    QString FHelpFile;
    int FHelpContext;
};
