#pragma once
// The suite's help as the registry windows find it in the installation's system folder: the head-office, purchases,
// second purchases and sales help files ("CasaCentral", "Compras", "Proveedores", "Ventas"), each a folder with a
// contents page and a map that sends every topic of those windows to a page named after the topic. The pages the help
// opens are recorded instead of shown, relative to the system folder ("Ventas/1004301.html").

#include "gui/uHtmlHelp.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <utility>

namespace registroprueba {

class TAyudaInstalada {
public:
    TAyudaInstalada()
    {
        EXPECT_TRUE(FSistema.isValid());
        QByteArray mapa("# topic=page\n");
        for (int tema : {11003, 11004, 12907, 12911, 14500, 14501, 100431, 1004301})
            mapa += QByteArray::number(tema) + '=' + QByteArray::number(tema) + ".html\n";
        for (const char* archivo : {"CasaCentral", "Compras", "Proveedores", "Ventas"}) {
            const QString carpeta = FSistema.filePath(QString::fromLatin1(archivo));
            EXPECT_TRUE(QDir().mkpath(carpeta));
            for (const auto& [nombre, texto] : {std::pair{"/index.html", QByteArray("<html><body>Ayuda</body></html>")},
                                                std::pair{"/contextos.txt", mapa}}) {
                QFile f(carpeta + QString::fromLatin1(nombre));
                EXPECT_TRUE(f.open(QIODevice::WriteOnly));
                f.write(texto);
            }
        }
        SetAbridorAyuda([this](const QUrl& url) {
            FAbiertas << QDir(FSistema.path()).relativeFilePath(url.toLocalFile());
            return true;
        });
    }
    ~TAyudaInstalada() { SetAbridorAyuda({}); }
    TAyudaInstalada(const TAyudaInstalada&) = delete;
    TAyudaInstalada& operator=(const TAyudaInstalada&) = delete;

    // The system folder (no trailing delimiter).
    QString Sistema() const { return FSistema.path(); }
    // Takes a help file out of the installation.
    void Quitar(const QString& aArchivo) { QDir(FSistema.filePath(aArchivo)).removeRecursively(); }
    // The pages opened since the last call.
    QStringList Abiertas() { return std::exchange(FAbiertas, {}); }

private:
    QTemporaryDir FSistema;
    QStringList FAbiertas;
};

}  // namespace registroprueba
