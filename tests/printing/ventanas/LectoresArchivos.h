#pragma once
// The outside readers of the files a listing produces, for the tests of every window that prints or exports:
// pdftotext and pdfinfo for PDF files, Debian's python3 with openpyxl for workbooks.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace componentesprueba {

// A program's standard output (empty when it fails).
inline QString Salida(const QString& aPrograma, const QStringList& aArgs, int* aCodigo = nullptr)
{
    QProcess p;
    p.start(aPrograma, aArgs);
    if (!p.waitForFinished(60000))
        return QString();
    if (aCodigo)
        *aCodigo = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of one page of a PDF (0: every page), laid out.
inline QString TextoPdf(const QString& aPdf, int aPagina = 0)
{
    QStringList args{QStringLiteral("-layout")};
    if (aPagina > 0)
        args << QStringLiteral("-f") << QString::number(aPagina) << QStringLiteral("-l") << QString::number(aPagina);
    return Salida(QStringLiteral("pdftotext"), args << aPdf << QStringLiteral("-"));
}

inline int PaginasPdf(const QString& aPdf)
{
    for (const QString& l : Salida(QStringLiteral("pdfinfo"), {aPdf}).split(u'\n'))
        if (l.startsWith(QLatin1String("Pages:")))
            return l.mid(6).trimmed().toInt();
    return -1;
}

// Runs a Python program on Debian's interpreter (with openpyxl) and reads the JSON it prints.
inline QJsonObject Python(const QString& aPrograma, const QStringList& aArgs)
{
    int codigo = -1;
    const QString salida =
        Salida(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), aPrograma} + aArgs, &codigo);
    EXPECT_EQ(codigo, 0) << salida.toStdString();
    return QJsonDocument::fromJson(salida.toUtf8()).object();
}

}  // namespace componentesprueba
