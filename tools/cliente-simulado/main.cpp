// ovln-cliente-simulado: the simulated customer of the local demo (scripts/demo-run). Reads the copies of electronic
// documents mailed to the customers' mailboxes through the local mail servers and answers each through the same SMTP
// server to the company's mailbox (ClienteSimulado.h).
//
//   ovln-cliente-simulado --correo STATE_FILE --buzon ADDRESS [--buzon ADDRESS]... --responder-a ADDRESS
//                         --certificado PFX --clave - --rut-firma RUT --trabajo FOLDER
//                         [--recibo-mercaderias TIPO-FOLIO]...
//   (--clave -: the certificate's password is one line of standard input)

#include "tools/cliente-simulado/ClienteSimulado.h"

#include "platform/rtl/Exceptions.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

void Escribir(const QString& s)
{
    std::printf("%s\n", s.toUtf8().constData());
    std::fflush(stdout);
}

int Uso()
{
    std::fprintf(stderr, "Uso: ovln-cliente-simulado --correo ESTADO --buzon DIRECCION... --responder-a DIRECCION "
                         "--certificado PFX --clave - --rut-firma RUT --trabajo CARPETA "
                         "[--recibo-mercaderias TIPO-FOLIO]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    clientesimulado::Ajustes a;
    QString estado, clave;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); i += 2) {
        const QString& o = args[i];
        if (i + 1 >= args.size())
            return Uso();
        const QString& v = args[i + 1];
        if (o == u"--correo")
            estado = v;
        else if (o == u"--buzon")
            a.Buzones << v;
        else if (o == u"--responder-a")
            a.ResponderA = v;
        else if (o == u"--certificado")
            a.Certificado = v;
        else if (o == u"--clave")
            clave = v;
        else if (o == u"--rut-firma")
            a.RutFirma = v;
        else if (o == u"--trabajo")
            a.Trabajo = v;
        else if (o == u"--recibo-mercaderias")
            a.ReciboMercaderias << v;
        else
            return Uso();
    }
    if (estado.isEmpty() || a.Buzones.isEmpty() || a.ResponderA.isEmpty() || a.Certificado.isEmpty() ||
        a.Trabajo.isEmpty() || clave != u"-")
        return Uso();
    char linea[512] = {};
    if (!std::fgets(linea, sizeof linea, stdin)) {
        std::fprintf(stderr, "ovln-cliente-simulado: no se pudo leer la clave del certificado de la entrada\n");
        return 2;
    }
    a.ClaveCertificado = QString::fromUtf8(linea).trimmed();
    if (!clientesimulado::LeerEstadoCorreo(estado, a)) {
        std::fprintf(stderr, "ovln-cliente-simulado: no se pudo leer el estado de los servidores de correo %s\n",
                     estado.toLocal8Bit().constData());
        return 2;
    }
    try {
        QStringList lineas;
        const int n = clientesimulado::Responder(a, lineas);
        Escribir(QStringLiteral("Cliente simulado: %1 documento(s) respondido(s) a %2").arg(n).arg(a.ResponderA));
        for (const QString& l : lineas)
            Escribir(QStringLiteral("  ") + l);
        return 0;
    } catch (const Exception& e) {
        std::fprintf(stderr, "ovln-cliente-simulado: %s\n", e.Message().toUtf8().constData());
        return 1;
    }
}
