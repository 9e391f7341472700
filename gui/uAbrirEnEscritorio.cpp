#include "gui/uAbrirEnEscritorio.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

QString MotivoAperturaFallida(int Codigo, const QString& Errores)
{
    const QStringList lineas = Errores.split(u'\n', Qt::SkipEmptyParts);
    for (auto i = lineas.crbegin(); i != lineas.crend(); ++i)
        if (!i->trimmed().isEmpty())
            return i->trimmed();
    switch (Codigo) {
    case 2:
        return QStringLiteral("el archivo no existe");
    case 3:
        return QStringLiteral("falta un programa que el escritorio necesita para abrirlo");
    case 127:
        return QStringLiteral("el escritorio no tiene el programa xdg-open");
    default:
        return QStringLiteral("el programa del escritorio terminó con el código %1").arg(Codigo);
    }
}

void AbrirEnEscritorio(const QString& Archivo, std::function<void(const QString&)> AlFallar, int Espera)
{
    // The opener's messages and exit code go to files of a folder of this opening: the opener is not a child of this
    // process (it may keep the viewer running after this program ends).
    auto carpeta = std::make_shared<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ovln-abrir-XXXXXX"));
    const auto fallar = [AlFallar](const QString& motivo) {
        if (AlFallar)
            AlFallar(motivo);
    };
    if (!carpeta->isValid()) {
        fallar(QStringLiteral("no se pudo preparar la apertura (%1)").arg(carpeta->errorString()));
        return;
    }
    const QString errores = carpeta->filePath(QStringLiteral("errores"));
    const QString codigo = carpeta->filePath(QStringLiteral("codigo"));
    const QStringList argumentos = {QStringLiteral("-c"),
                                    QStringLiteral("xdg-open \"$1\" 2>\"$2\"; c=$?; "
                                                   "{ echo $c >\"$3.tmp\" && mv \"$3.tmp\" \"$3\"; } 2>/dev/null"),
                                    QStringLiteral("ovln-abrir"),
                                    Archivo,
                                    errores,
                                    codigo};
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), argumentos)) {
        fallar(QStringLiteral("no se pudo iniciar el programa del escritorio"));
        return;
    }
    auto* reloj = new QTimer(QCoreApplication::instance());
    reloj->setInterval(100);
    auto transcurrido = std::make_shared<int>(0);
    QObject::connect(reloj, &QTimer::timeout, reloj, [=] {
        *transcurrido += reloj->interval();
        QFile f(codigo);
        if (f.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const int c = QString::fromLatin1(f.readAll()).trimmed().toInt(&ok);
            reloj->stop();
            reloj->deleteLater();
            if (ok && c != 0) {
                QFile e(errores);
                fallar(MotivoAperturaFallida(c, e.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(e.readAll())
                                                                            : QString()));
            }
            carpeta->remove();
            return;
        }
        if (*transcurrido >= Espera) {
            // Still running: the viewer shows the file.
            reloj->stop();
            reloj->deleteLater();
        }
    });
    reloj->start();
}
