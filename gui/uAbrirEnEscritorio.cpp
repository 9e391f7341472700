#include "gui/uAbrirEnEscritorio.h"

#include "foundation/uArchivoNuevo.h"
#include "foundation/uCarpetaTemporal.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/rtl/MotivosFalla.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QHash>
#include <QSet>
#include <cerrno>
#include <csignal>
#include <sys/types.h>

#include <memory>

QString MotivoAperturaFallida(int Codigo)
{
    switch (Codigo) {
    case 2:
        return QStringLiteral("el archivo no existe");
    case 3:
        return QStringLiteral("el escritorio no tiene un programa que lo abra");
    case 4:
        return QStringLiteral("el programa del escritorio no pudo abrirlo");
    case 127:
        return QStringLiteral("el escritorio no tiene el programa xdg-open");
    default:
        return QStringLiteral("el programa del escritorio terminó con el código %1").arg(Codigo);
    }
}

QString MotivoAperturaSinRespuesta(int Espera)
{
    return QStringLiteral("el programa del escritorio no respondió en %1 segundos").arg((Espera + 999) / 1000);
}

bool SoloPasosDelAbridor(const QStringList& Programas)
{
    // The opener's scripts and what they run to find the program for the file; "sleep" and the like are waits, not
    // a program showing anything.
    static const QSet<QString> pasos = {
        QStringLiteral("sh"),           QStringLiteral("dash"),        QStringLiteral("bash"),
        QStringLiteral("xdg-open"),     QStringLiteral("xdg-mime"),    QStringLiteral("xdg-settings"),
        QStringLiteral("sed"),          QStringLiteral("grep"),        QStringLiteral("awk"),
        QStringLiteral("mawk"),         QStringLiteral("gawk"),        QStringLiteral("cut"),
        QStringLiteral("head"),         QStringLiteral("tail"),        QStringLiteral("tr"),
        QStringLiteral("which"),        QStringLiteral("file"),        QStringLiteral("mimetype"),
        QStringLiteral("xprop"),        QStringLiteral("dbus-send"),   QStringLiteral("sleep"),
        QStringLiteral("cat"),          QStringLiteral("basename"),    QStringLiteral("dirname"),
        QStringLiteral("readlink"),     QStringLiteral("realpath"),    QStringLiteral("env"),
        QStringLiteral("timeout"),      QStringLiteral("gio"),         QStringLiteral("gvfs-mime"),
        QStringLiteral("kreadconfig5"), QStringLiteral("kreadconfig"), QStringLiteral("qtpaths"),
        QStringLiteral("perl")};
    for (const QString& p : Programas)
        if (!pasos.contains(p.trimmed()))
            return false;
    return true;
}

QString MensajeArchivoNoAbierto(const QString& Archivo, const QString& Motivo)
{
    return QStringLiteral("No se pudo abrir el archivo %1: %2. El archivo quedó guardado en esa ubicación.")
        .arg(Archivo, Motivo.trimmed().isEmpty() ? QStringLiteral("el escritorio no tiene un programa que lo abra")
                                                 : Motivo.trimmed());
}

void AbrirEnEscritorioAvisando(const QString& Archivo, QWidget* Dueno)
{
    QPointer<QWidget> dueno(Dueno);
    AbrirEnEscritorio(Archivo, [Archivo, dueno](const QString& Motivo) {
        const QString texto = MensajeArchivoNoAbierto(Archivo, Motivo);
        ManagedLog().Write(ltError, QStringLiteral("AbrirEnEscritorio: ") + texto);
        MostrarMensaje({texto, QStringLiteral("Atención"), 0x30, 0, false, dueno.data()});
    });
}

namespace {

// The processes under Raiz (itself not included), by their parent in /proc, with their program's name.
QHash<qint64, QString> Descendientes(qint64 Raiz)
{
    QHash<qint64, qint64> padres;
    QHash<qint64, QString> nombres;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entrada : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numero = false;
        const qint64 pid = entrada.toLongLong(&numero);
        if (!numero)
            continue;
        QFile stat(proc.filePath(entrada + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and parentheses; the last ")" ends it.
        const QByteArray linea = stat.readAll();
        const qsizetype cierre = linea.lastIndexOf(')');
        const qsizetype apertura = linea.indexOf('(');
        if (cierre < 0 || apertura < 0)
            continue;
        const QList<QByteArray> resto = linea.mid(cierre + 2).split(' ');
        if (resto.size() < 2)
            continue;
        padres.insert(pid, resto[1].toLongLong());
        nombres.insert(pid, QString::fromLocal8Bit(linea.mid(apertura + 1, cierre - apertura - 1)));
    }
    QHash<qint64, QString> bajo;
    QList<qint64> pendientes{Raiz};
    while (!pendientes.isEmpty()) {
        const qint64 p = pendientes.takeFirst();
        for (auto it = padres.cbegin(); it != padres.cend(); ++it)
            if (it.value() == p && !bajo.contains(it.key()) && it.key() != Raiz) {
                bajo.insert(it.key(), nombres.value(it.key()));
                pendientes << it.key();
            }
    }
    return bajo;
}

// The opener's state, shared by the timer that follows it.
struct TApertura {
    QString Archivo;
    std::function<void(const QString&)> AlFallar;
    std::shared_ptr<TCarpetaPrivada> Carpeta;
    qint64 Pid = 0;
    int Espera = 0;
    int Transcurrido = 0;
    bool Revisado = false;

    void Fallar(const QString& Motivo)
    {
        if (AlFallar)
            AlFallar(Motivo);
    }
};

}  // namespace

void AbrirEnEscritorio(const QString& Archivo, std::function<void(const QString&)> AlFallar, int Espera)
{
    auto a = std::make_shared<TApertura>();
    a->Archivo = Archivo;
    a->AlFallar = std::move(AlFallar);
    a->Espera = Espera;
    // The opener's messages and exit code go to files of a folder of this opening: the opener is not a child of this
    // process (it may keep the viewer running after this program ends).
    a->Carpeta = std::make_shared<TCarpetaPrivada>(QString::fromLatin1(CarpetasPrivadas::Apertura));
    if (!a->Carpeta->Valida()) {
        a->Fallar(QStringLiteral("no se pudo preparar la apertura (%1)")
                      .arg(MotivoFallaSistema(a->Carpeta->Error(), QString())));
        return;
    }
    const QString errores = a->Carpeta->Archivo(QStringLiteral("errores"));
    const QString codigo = a->Carpeta->Archivo(QStringLiteral("codigo"));
    // Nothing to read: an opener step that reads its input must not wait on ours.
    const QStringList argumentos = {QStringLiteral("-c"),
                                    QStringLiteral("xdg-open \"$1\" 2>\"$2\" </dev/null; c=$?; "
                                                   "{ echo $c >\"$3.tmp\" && mv \"$3.tmp\" \"$3\"; } 2>/dev/null"),
                                    QStringLiteral("ovln-abrir"),
                                    Archivo,
                                    errores,
                                    codigo};
    if (!QProcess::startDetached(QStringLiteral("/bin/sh"), argumentos, QString(), &a->Pid)) {
        a->Fallar(QStringLiteral("no se pudo iniciar el programa del escritorio"));
        return;
    }
    auto* reloj = new QTimer(QCoreApplication::instance());
    reloj->setInterval(100);
    QObject::connect(reloj, &QTimer::timeout, reloj, [a, reloj, codigo, errores] {
        a->Transcurrido += reloj->interval();
        const auto terminar = [&] {
            reloj->stop();
            reloj->deleteLater();
            a->Carpeta->Quitar();
        };
        QFile f(codigo);
        if (f.open(QIODevice::ReadOnly)) {
            bool ok = false;
            const int c = QString::fromLatin1(f.readAll()).trimmed().toInt(&ok);
            if (ok && c != 0) {
                // The opener's own words (English, its own terms) are a detail line; the failure line is the one the
                // caller writes with the reason in Spanish.
                QFile e(errores);
                const QString palabras =
                    e.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(e.readAll()).trimmed() : QString();
                RegistrarDetalle(QStringLiteral("AbrirEnEscritorio: %1: xdg-open terminó con el código %2%3")
                                     .arg(a->Archivo)
                                     .arg(c)
                                     .arg(palabras.isEmpty() ? QString() : QStringLiteral(": ") + palabras));
                a->Fallar(MotivoAperturaFallida(c));
            }
            terminar();
            return;
        }
        if (a->Revisado || a->Transcurrido < a->Espera)
            return;
        // The wait is over and the opener still runs: a program it started shows the file (followed on to its end,
        // at a slower pace), or it is still at its own steps and has hung.
        a->Revisado = true;
        reloj->setInterval(1000);
        const QHash<qint64, QString> corriendo = Descendientes(a->Pid);
        if (!corriendo.isEmpty() && !SoloPasosDelAbridor(corriendo.values()))
            return;
        // The code may have come meanwhile: it is what the opener answered.
        if (QFile::exists(codigo))
            return;
        RegistrarDetalle(QStringLiteral("AbrirEnEscritorio: %1: xdg-open no terminó en %2 ms (%3)")
                             .arg(a->Archivo)
                             .arg(a->Espera)
                             .arg(QStringList(corriendo.values()).join(QStringLiteral(", "))));
        // Stopped: what hangs would stay for the life of the machine.
        for (auto it = corriendo.cbegin(); it != corriendo.cend(); ++it)
            ::kill(pid_t(it.key()), SIGTERM);
        ::kill(pid_t(a->Pid), SIGTERM);
        a->Fallar(MotivoAperturaSinRespuesta(a->Espera));
        terminar();
    });
    reloj->start();
}
