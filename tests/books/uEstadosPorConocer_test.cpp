// The rule a book or day report follows over the states of its documents, and the texts that name the documents it
// waits for.

#include "books/uEstadosPorConocer.h"

#include "dte/model/uRevisionDocumento.h"

#include <gtest/gtest.h>

// Sent and not answered, or never sent and one the send run sends (not annulled): the book's own condition says which.
TEST(EstadosPorConocer, LaCondicionSQLEsLaDeLoEnviadoSinRespuestaYLoNoEnviado)
{
    EXPECT_EQ(SQLEstadoPorConocer(QStringLiteral("gva12de.estado_de")),
              QStringLiteral("(gva12de.estado_de = 'S' OR (gva12de.estado_de IS NULL OR RTRIM(gva12de.estado_de) IN "
                             "('', 'P')))"));
    EXPECT_EQ(SQLDocumentoPorConocer(QStringLiteral("gva12.DOC_ELECTR = 1"), QStringLiteral("gva12de.estado_de"),
                                     QStringLiteral("gva12.estado <> 'ANU'")),
              QStringLiteral("(gva12.DOC_ELECTR = 1 AND (gva12de.estado_de = 'S' OR ((gva12de.estado_de IS NULL OR "
                             "RTRIM(gva12de.estado_de) IN ('', 'P')) AND gva12.estado <> 'ANU')))"));
}

TEST(EstadosPorConocer, LoQueRetuvoUnDocumentoSinEnviar)
{
    const QString sinCaf =
        QStringLiteral("no tiene asociada una autorización de folios (CAF): cárguela en su talonario");
    const QString vencido = QStringLiteral("la autorización de folios (CAF) de su talonario está vencida");
    struct Caso {
        int Tipo;
        bool LeeCliente;
        const char* Rut;
        const char* Nombre;
        TCafPorConocer Caf;
        QStringList Motivos;
    };
    const Caso casos[] = {
        {33, true, "76543210-3", "Cliente", TCafPorConocer::Desconocido, {}},
        {56, true, "76543210-3", "Cliente", TCafPorConocer::SinCaf, {sinCaf}},
        {33, true, "", "Cliente", TCafPorConocer::Vencido, {MotivoSinRutCliente, vencido}},
        {33, true, "0-0", "", TCafPorConocer::Desconocido, {MotivoSinRutCliente, MotivoSinRazonSocialCliente}},
        // A receipt takes the generic receiver; a book that does not read the customer does not judge it.
        {39, true, "", "", TCafPorConocer::Desconocido, {}},
        {61, false, "", "", TCafPorConocer::Desconocido, {}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(MotivosSinEnviar(c.Tipo, c.LeeCliente, QString::fromUtf8(c.Rut), QString::fromUtf8(c.Nombre), c.Caf),
                  c.Motivos)
            << c.Tipo << ' ' << c.Rut;
}

namespace {

TDocumentoPorConocer Documento(const QString& TComp, const QString& NComp, const QString& Tipo, bool Enviado = true,
                               const QStringList& Motivos = {})
{
    TDocumentoPorConocer d;
    d.TComp = TComp;
    d.NComp = NComp;
    d.TipoDTE = Tipo;
    d.Fecha = EncodeDate(2024, 3, 11);
    d.Enviado = Enviado;
    d.Motivos = Motivos;
    return d;
}

}  // namespace

// A list that holds a document never sent says of each whether it left and why it did not.
TEST(EstadosPorConocer, ElMensajeNombraLoNoEnviadoConSuMotivo)
{
    const TDocumentoPorConocer enviado =
        Documento(QStringLiteral("FAC"), QStringLiteral("A0330100000081"), QStringLiteral("33"));
    const TDocumentoPorConocer nota =
        Documento(QStringLiteral("N/D"), QStringLiteral("A0560100000007"), QStringLiteral("56"), false,
                  MotivosSinEnviar(56, true, QStringLiteral("1-9"), QStringLiteral("X"), TCafPorConocer::SinCaf));
    const TDocumentoPorConocer sinMotivo =
        Documento(QStringLiteral("FAC"), QStringLiteral("A0330100000082"), QStringLiteral("33"), false);
    EXPECT_EQ(MensajeLibroPorConocer({enviado, nota, sinMotivo}),
              QStringLiteral("No se generó el libro: 3 documento(s) del período aún no tienen un estado final del SII: "
                             "FAC A0330100000081 (33): enviado al SII, sin estado aún; N/D A0560100000007 (56): no "
                             "enviado al SII (no tiene asociada una autorización de folios (CAF): cárguela en su "
                             "talonario); FAC A0330100000082 (33): no enviado al SII. El libro los dejaría fuera. "
                             "Resuelva lo indicado, envíelos y consulte su estado (Enviar y recibir información del "
                             "SII) y genere el libro de nuevo."));
    EXPECT_EQ(LineaReportePorConocer(EncodeDate(2024, 3, 12), {sinMotivo}),
              QStringLiteral("Reporte del 12/03/2024: no se generó, porque 1 documento(s) del día aún no tienen un "
                             "estado final del SII: FAC A0330100000082 (33): no enviado al SII. Resuelva lo indicado, "
                             "envíelos y consulte su estado (Enviar y recibir información del SII) y genere de "
                             "nuevo."));
    // Only sent ones: the list and the message stay those of documents waiting for an answer.
    EXPECT_TRUE(MensajeLibroPorConocer({enviado}).contains(QStringLiteral("fueron enviados al SII y aún no se conoce "
                                                                          "su estado: FAC A0330100000081 (33).")));
}

TEST(EstadosPorConocer, ElMensajeNombraLosDocumentosYQueHacer)
{
    std::vector<TDocumentoPorConocer> docs;
    for (int i = 1; i <= 22; ++i)
        docs.push_back(Documento(QStringLiteral("FAC"), QStringLiteral("A03301000000%1").arg(i, 2, 10, QChar(u'0')),
                                 QStringLiteral("33")));
    const EEstadosPorConocer e(docs);
    EXPECT_EQ(e.ClassName(), QStringLiteral("EEstadosPorConocer"));
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("No se generó el libro: 22 documento(s) del período fueron "
                                                      "enviados al SII y aún no se conoce su estado: FAC "
                                                      "A0330100000001 (33); FAC A0330100000002 (33)")))
        << e.Message().toStdString();
    // Twenty named, then how many more.
    EXPECT_TRUE(e.Message().contains(QStringLiteral("FAC A0330100000020 (33) y 2 más.")));
    EXPECT_FALSE(e.Message().contains(QStringLiteral("A0330100000021")));
    EXPECT_TRUE(e.Message().endsWith(QStringLiteral("Consulte su estado (Enviar y recibir información del SII) y "
                                                    "genere el libro de nuevo.")));
    EXPECT_EQ(LineaReportePorConocer(EncodeDate(2024, 3, 11), {docs.front()}),
              QStringLiteral("Reporte del 11/03/2024: no se generó, porque 1 documento(s) del día fueron enviados al "
                             "SII y aún no se conoce su estado: FAC A0330100000001 (33). Consulte su estado (Enviar y "
                             "recibir información del SII) y genere de nuevo."));
}
