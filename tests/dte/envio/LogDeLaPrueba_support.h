/*
 * Redirects the log to a temporary folder by changing OVLN_ROOT while an object lives, then
 * searches the .log files found there. The variable belongs to the whole process, so lifetimes
 * must nest and not overlap in other ways.
 */
#pragma once
// A log of the test's own: the failure lines ("#FALLA", "#EXCEP") a run writes, read back.

#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Codecs.h"

#include <QDirIterator>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace pruebas {

class LogDeLaPrueba {
public:
    // The old value is captured in the initializer, before the body overwrites it.
    LogDeLaPrueba() : FAnterior(qgetenv("OVLN_ROOT"))
    {
        qputenv("OVLN_ROOT", QFile::encodeName(FRaiz.path()));
        ResetManagedLog();
    }
    ~LogDeLaPrueba()
    {
        // A null value means the variable was unset, which differs from set but empty.
        if (FAnterior.isNull())
            qunsetenv("OVLN_ROOT");
        else
            qputenv("OVLN_ROOT", FAnterior);
        ResetManagedLog();
    }
    LogDeLaPrueba(const LogDeLaPrueba&) = delete;
    LogDeLaPrueba& operator=(const LogDeLaPrueba&) = delete;

    // Every line of the log, in order.
    QStringList Lineas() const
    {
        QStringList lineas;
        for (QDirIterator it(FRaiz.path(), {QStringLiteral("*.log")}, QDir::Files, QDirIterator::Subdirectories);
             it.hasNext();) {
            QFile f(it.next());
            if (f.open(QIODevice::ReadOnly))
                lineas += DecodeCp1252(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        }
        return lineas;
    }

    // The surrounding bars keep a message that merely mentions a tag from counting.
    QStringList Fallas() const
    {
        QStringList fallas;
        for (const QString& l : Lineas())
            if (l.contains(QStringLiteral("| #FALLA |")) || l.contains(QStringLiteral("| #EXCEP |")))
                fallas << l;
        return fallas;
    }

private:
    QTemporaryDir FRaiz;
    QByteArray FAnterior;
};

}  // namespace pruebas
