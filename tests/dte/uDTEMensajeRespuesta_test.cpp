#include "dte/reception/uDTEMensajeRespuesta.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

TEST(DTEEnumTypes, ConversionsFallToTheirCatchAllValues)
{
    struct Caso {
        int n;
        int tipo, recepEnv, recepDTE, estadoDTE, ivaNoRec;
    };
    const Caso casos[] = {
        {0, 33, 0, 0, edDTEAceptadoOK, 9},    {1, 33, 1, 1, edDTEAceptadoConDiscrepancia, 1},
        {2, 33, 2, 2, edDTERechazado, 2},     {4, 33, 4, 4, edDTERechazado, 4},
        {5, 33, 99, 99, edDTERechazado, 9},   {-1, 33, 99, 99, edDTERechazado, 9},
        {34, 34, 99, 99, edDTERechazado, 9},  {43, 33, 99, 99, edDTERechazado, 9},
        {61, 61, 99, 99, edDTERechazado, 9},  {90, 33, 90, 99, edDTERechazado, 9},
        {91, 33, 91, 99, edDTERechazado, 9},  {110, 33, 99, 99, edDTERechazado, 9},
        {289, 33, 99, 99, edDTERechazado, 9},  // 289 = 33 + 256: no byte truncation
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(IntToTipoDTE(c.n), c.tipo) << c.n;
        EXPECT_EQ(IntToEstadoRecepEnv(c.n), c.recepEnv) << c.n;
        EXPECT_EQ(IntToEstadoRecepDTE(c.n), c.recepDTE) << c.n;
        EXPECT_EQ(IntToEstadoDTE(c.n), c.estadoDTE) << c.n;
        EXPECT_EQ(IntToCodIVANoRec(c.n), c.ivaNoRec) << c.n;
    }
    EXPECT_EQ(StrToTipoDTE(QStringLiteral("52")), tdte52);
    EXPECT_EQ(StrToEstadoRecepEnv(QStringLiteral("4")), ereReciboMercaderias);
    EXPECT_EQ(DescripcionEstadoRecepEnv(StrToEstadoRecepEnv(QStringLiteral("4"))), "");
    EXPECT_EQ(DescripcionEstadoRecepEnv(StrToEstadoRecepEnv(QStringLiteral("5"))),
              "Envío Rechazado - Error indefinido, comuníquese con el cliente");
    EXPECT_EQ(StrToEstadoDTE(QStringLiteral("1")), edDTEAceptadoConDiscrepancia);
    EXPECT_EQ(StrToEstadoRecepDTE(QStringLiteral(" 3")), erdErrorRutReceptor);
    for (const char* malo : {"", "x", "1.0", "2 "})
        EXPECT_THROW(StrToEstadoRecepEnv(QString::fromUtf8(malo)), EConvertError) << malo;
    EXPECT_THROW(StrToTipoDTE(QString()), EConvertError);
    EXPECT_THROW(StrToEstadoRecepDTE(QStringLiteral("cero")), EConvertError);
    EXPECT_THROW(StrToEstadoDTE(QStringLiteral("-")), EConvertError);
}

TEST(DTEEnumTypes, StatusTexts)
{
    const std::pair<TEstadoRecepEnv, const char*> envios[] = {
        {ereRecibidoConforme, "Envío Recibido Conforme"},
        {ereErrorSchema, "Envío Rechazado - Error de Schema"},
        {ereErrorFirma, "Envío Rechazado - Error de Firma"},
        {ereRutReceptorNoCorresponde, "Envío Rechazado - RUT Receptor No Corresponde"},
        {ereReciboMercaderias, ""},
        {ereArchivoRepetido, "Envío Rechazado - Archivo Repetido"},
        {ereArchivoIlegible, "Envío Rechazado - Archivo Ilegible"},
    };
    for (const auto& [estado, texto] : envios)
        EXPECT_EQ(DescripcionEstadoRecepEnv(estado), QString::fromUtf8(texto)) << int(estado);
    const std::pair<TEstadoRecepDTE, const char*> dtes[] = {
        {erdRecibidoOK, "DTE Recibido OK"},
        {erdErrorFirma, "DTE No Recibido - Error de Firma"},
        {erdErrorRutEmisor, "DTE No Recibido - Error en RUT Emisor"},
        {erdErrorRutReceptor, "DTE No Recibido - Error en RUT Receptor"},
        {erdDTERepetido, "DTE No Recibido - DTE Repetido"},
        {erdErrorIndefinido, "DTE No Recibido - Error indefinido, comuníquese con el cliente"},
    };
    for (const auto& [estado, texto] : dtes)
        EXPECT_EQ(DescripcionEstadoRecepDTE(estado), QString::fromUtf8(texto)) << int(estado);
}

TEST(DTEMensajeRespuesta, EnumeratorsAreIndependentAndListsKeepOrder)
{
    TDTEMensajeRespuesta m;
    TDTEMR_RecepEnvio* e1 = m.AddRecepcionEnvio();
    e1->NmbEnvio = QStringLiteral("uno.xml");
    auto propio = std::make_unique<TDTEMR_RecepEnvio>();
    propio->NmbEnvio = QStringLiteral("dos.xml");
    const TDTEMR_RecepEnvio* e2 = propio.get();
    EXPECT_EQ(m.AddRecepcionEnvio(std::move(propio)), 1);
    e1->AddRecepcionDTE()->Folio = 7;

    auto a = m.RecepcionEnvio();
    auto b = m.RecepcionEnvio();
    EXPECT_EQ(a.Current(), nullptr);
    ASSERT_TRUE(a.MoveNext());
    ASSERT_TRUE(a.MoveNext());
    EXPECT_EQ(a.Current(), e2);
    EXPECT_FALSE(a.MoveNext());
    EXPECT_EQ(a.Current(), nullptr);
    ASSERT_TRUE(b.MoveNext());  // b was not moved by a
    EXPECT_EQ(b.Current()->NmbEnvio, "uno.xml");

    auto docs = e1->RecepcionDTE();
    ASSERT_TRUE(docs.MoveNext());
    EXPECT_EQ(docs.Current()->Folio, 7);

    EXPECT_EQ(m.RemoveRecepcionEnvio(e1), 0);
    EXPECT_EQ(m.RemoveRecepcionEnvio(e1), -1);
    int n = 0;
    for (TDTEMR_RecepEnvio* r : m.RecepcionEnvio()) {
        EXPECT_EQ(r->NmbEnvio, "dos.xml");
        ++n;
    }
    EXPECT_EQ(n, 1);
    EXPECT_FALSE(m.ResultadoDTE().MoveNext());
}
