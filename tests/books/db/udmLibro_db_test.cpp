// The book statements of the data module on the book tables of the test database: the period's books read for the
// validation, the removal of pending and rejected books with their relations, and the state updates.

#include "books/udmLibro.h"

#include "PgTestDatabase.h"

#include <gtest/gtest.h>

namespace {

class SentenciasLibros : public pgtest::PgTest {
protected:
    db::Connection* C = nullptr;

    void SetUp() override
    {
        PgTest::SetUp();
        C = &Connect();
        C->Execute(QStringLiteral("SET DATEFORMAT dmy"));
        // Books of March 2024: a rejected total, a sent adjustment, a pending special one; one of February.
        C->Execute(QStringLiteral("INSERT INTO GVA114 (ESTADO, FECHA_DES, FECHA_HAS, TIPO_LIBRO, TIPO_ENVIO) VALUES "
                                  "('R', '01/03/2024', '31/03/2024', 'Mensual', 'Total'), "
                                  "('S', '01/03/2024', '31/03/2024', 'Mensual', 'Ajuste'), "
                                  "('P', '01/03/2024', '31/03/2024', 'Especial', 'Total'), "
                                  "('P', '01/02/2024', '29/02/2024', 'Mensual', 'Total')"));
        C->Execute(QStringLiteral("INSERT INTO GVA115 (T_COMP, N_COMP, ID_GVA114, CORRECCION) VALUES "
                                  "('FAC', 'A0000100000001', 1, 'Agregar'), ('FAC', 'A0000100000001', 2, 'Eliminar'), "
                                  "('FAC', 'A0000100000002', 3, 'Agregar'), ('FAC', 'A0000100000003', 4, 'Agregar')"));
    }

    std::vector<TLibroDelPeriodo> Periodo(TDateTime Desde, TDateTime Hasta)
    {
        std::vector<TLibroDelPeriodo> libros;
        auto rs = C->OpenRecordset(SentenciaLibrosDelPeriodo(QStringLiteral("GVA114"), Desde, Hasta));
        for (; !rs->Eof(); rs->MoveNext())
            libros.push_back(TLibroDelPeriodo{rs->Fields(0).Value().ToString().trimmed(),
                                              EstadoDEDesdeTexto(rs->Fields(1).Value().ToString().trimmed())});
        return libros;
    }

    int Cantidad(const QString& Sql) { return Scalar(*C, Sql).ToInt(); }
};

TFiltroVentas Marzo(const QString& TipoEnvio)
{
    TFiltroVentas f;
    f.SetTipoLibro(QStringLiteral("Mensual"));
    f.SetTipoEnvio(TipoEnvio);
    f.SetFechaDesde(EncodeDate(2024, 3, 10));
    f.SetFechaHasta(EncodeDate(2024, 3, 10));
    return f;
}

}  // namespace

TEST_F(SentenciasLibros, ValidacionConLosLibrosDelPeriodo)
{
    const auto marzo = Periodo(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31));
    ASSERT_EQ(marzo.size(), 2u);  // monthly books of the period only
    // The rejected total is replaced; the sent adjustment does not block it; an adjustment needs an accepted total.
    EXPECT_NO_THROW(ValidarGeneracion(Marzo(QStringLiteral("Total")), marzo));
    EXPECT_THROW(ValidarGeneracion(Marzo(QStringLiteral("Ajuste")), marzo), Exception);
    C->Execute(QStringLiteral("UPDATE GVA114 SET ESTADO = 'A' WHERE ID_GVA114 = 1"));
    EXPECT_NO_THROW(
        ValidarGeneracion(Marzo(QStringLiteral("Ajuste")), Periodo(EncodeDate(2024, 3, 1), EncodeDate(2024, 3, 31))));
}

TEST_F(SentenciasLibros, BorraSoloLosPendientesYRechazadosDelTipo)
{
    for (const QString& s : SentenciasBorrarLibrosPendientes(Marzo(QStringLiteral("Total")), QStringLiteral("GVA114"),
                                                             QStringLiteral("GVA115")))
        C->Execute(s);
    // The rejected total of March and its relation are gone; the adjustment, the special book and February stay.
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114")), 3);
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA114 WHERE ID_GVA114 = 1")), 0);
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA115")), 3);
    EXPECT_EQ(Cantidad(QStringLiteral("SELECT COUNT(*) FROM GVA115 WHERE ID_GVA114 = 1")), 0);
}

TEST_F(SentenciasLibros, ActualizaElEstadoConElMotivoEntreComillas)
{
    C->Execute(SentenciaActualizarEstadoLibro(QStringLiteral("GVA114"), TEstadoDE::Enviado, QString(), 4711, 1, false));
    EXPECT_EQ(Scalar(*C, QStringLiteral("SELECT TRACK_ID FROM GVA114 WHERE ID_GVA114 = 1")).ToDouble(), 4711);
    const QString motivo = QStringLiteral("LRH - Error en 'TotMntTotal' ") + QString(1500, u'x');
    C->Execute(SentenciaActualizarEstadoLibro(QStringLiteral("GVA114"), TEstadoDE::Rechazado, motivo, 0, 1, false));
    const QString guardado = Scalar(*C, QStringLiteral("SELECT MOTIVORECH FROM GVA114 WHERE ID_GVA114 = 1")).ToString();
    EXPECT_EQ(guardado, motivo.left(LargoMotivoRechazo));
    EXPECT_EQ(Scalar(*C, QStringLiteral("SELECT ESTADO FROM GVA114 WHERE ID_GVA114 = 1")).ToString(),
              QStringLiteral("R"));
    C->Execute(SentenciaActualizarEstadoLibro(QStringLiteral("GVA114"), TEstadoDE::Aceptado, motivo, 0, 1, false));
    EXPECT_EQ(Scalar(*C, QStringLiteral("SELECT MOTIVORECH FROM GVA114 WHERE ID_GVA114 = 1")).ToString(), QString());
}

TEST_F(SentenciasLibros, ListaDeLibros)
{
    auto rs =
        C->OpenRecordset(QStringLiteral(" SET DATEFORMAT dmy; ") +
                         SQLConsultaLibros(QStringLiteral("GVA114"), EncodeDate(2024, 3, 15), EncodeDate(2024, 3, 20)));
    int n = 0;
    for (; !rs->Eof(); rs->MoveNext())
        ++n;
    EXPECT_EQ(n, 3);  // the whole month of March; February's book stays out
    auto febrero =
        C->OpenRecordset(QStringLiteral(" SET DATEFORMAT dmy; ") +
                         SQLConsultaLibros(QStringLiteral("GVA114"), EncodeDate(2024, 2, 20), EncodeDate(2024, 3, 2)));
    n = 0;
    for (; !febrero->Eof(); febrero->MoveNext())
        ++n;
    EXPECT_EQ(n, 4);
}
