// The demo documents read in blocks (one statement per table for the documents of a block) and read one by one
// (each document's own statements) give each document the same datasets (fields, types, rows, order) and the same
// model; a block statement that fails leaves each document its own reading and its own failure.

#include "DocumentosDemo.h"
#include "DocumentosPrueba.h"
#include "FilasAdaptador.h"
#include "dte/adapters/UDTEAdapterDespachos.h"
#include "dte/adapters/UDTEAdapterVentas.h"
#include "dte/adapters/uLecturaBloqueVentas.h"
#include "dte/adapters/udmDTEclConsultas.h"
#include "dte/model/uSistema.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/sending/uLecturaAnticipada.h"

#include <gtest/gtest.h>

namespace {

struct Documento {
    const char* tComp;
    const char* nComp;
    bool guia;
};

// Every demo document of both editions, one taken twice, one key written with a trailing blank, one that does not
// exist.
const Documento Lote[] = {
    {"FAC", "A0330100000081", false}, {"FAC", "A0330100000082", false}, {"FAC", "A0330100000083", false},
    {"FAC", "A0340100000012", false}, {"N/C", "A0610100000045", false}, {"N/D", "A0560100000007", false},
    {"BOL", "B0390100000501", false}, {"BOL", "B0390100000502", false}, {"BOL", "B0390200000503", false},
    {"BOL", "B0410100000031", false}, {"REM", "R0520100000007", true},  {"DEV", "R0520100000008", true},
    {"REM", "R0520200000009", true},  {"FAC", "A0330100000081", false}, {"BOL", "B0390100000502 ", false},
    {"FAC", "A0339999999999", false},
};

// A dataset as text: its fields (name, type, size, precision) and every row's values with their kinds.
QString Volcar(const TDataSet& d)
{
    QString s;
    for (int i = 0; i < d.FieldDefs().Count(); ++i) {
        const TFieldDef& f = d.FieldDefs().Items(i);
        s += QStringLiteral("%1:%2:%3:%4 ").arg(f.Name).arg(int(f.DataType)).arg(f.Size).arg(f.Precision);
    }
    s += u'\n';
    TDataSet& m = const_cast<TDataSet&>(d);
    for (m.First(); !m.Eof(); m.Next()) {
        for (int i = 0; i < m.FieldCount(); ++i) {
            const Variant v = m.Fields(i)->Value();
            s += QStringLiteral("%1=%2|").arg(int(v.Type())).arg(v.ToString());
        }
        s += u'\n';
    }
    return s;
}

class LecturaBloques : public demo::BaseDemo {
protected:
    void SetUp() override
    {
        BaseDemo::SetUp();
        ASSERT_TRUE(FTrabajo.isValid());
        prueba::LlenarSistema(FSistema, FTrabajo.path() + u'/');
        FSistema.ambienteProduccion = false;
        for (const Documento& d : Lote) {
            auto item = std::make_unique<TCompSII>(nullptr);
            item->SetTComp(QString::fromLatin1(d.tComp));
            item->SetNComp(QString::fromLatin1(d.nComp));
            item->SetTDocDte(d.guia ? QStringLiteral("52") : QStringLiteral("33"));
            FLote.push_back(item.get());
            FItems.push_back(std::move(item));
        }
    }

    // What a reading gives the send road: its datasets as text, and the model the adapter fills from them.
    QString Leido(const Documento& d, TLecturaAnticipada::TLeido& l, TdmDTEclConsultas& Propias)
    {
        if (!l.Ok)
            return QStringLiteral("Error: ") + l.Error;
        TdmDTEclConsultas& r = *l.Consultas;
        QString s;
        TDocumentos docs;
        docs.Sistema = &FSistema;
        if (d.guia) {
            for (const TDataSet* ds : {&r.ADOQCabeceraRemito, &r.ADOQDetalleRemitos, &r.ADOQCompRelacDespacho})
                s += Volcar(*ds);
            TDTEAdapterDespachos a;
            a.SetAmbienteCertificacion(true);
            a.Fill(docs, Propias.ADOQParametros, r.ADOQCabeceraRemito, r.ADOQDetalleRemitos, r.ADOQCompRelacDespacho);
        } else {
            for (const TDataSet* ds : {&r.ADOQCabeceraFacturas, &r.ADOQDetalle, &r.ADOQPagos, &r.ADOQImpuestos,
                                       &r.ADOQCompRelacionados, &r.ADOQReferenciasBoleta}) {
                s += Volcar(*ds);
                s += static_cast<const TCustomADODataSet*>(ds)->CommandText() + u'\n';
            }
            if (!Propias.ADOQArticuloCliente.Active())
                Propias.ADOQArticuloCliente.Open();
            const QString tipo = r.ADOQCabeceraFacturas.FieldByName(QStringLiteral("t_doc_dte"))->AsString().trimmed();
            const bool boleta = tipo == u"39" || tipo == u"41";
            TDataSet& referencias = boleta ? static_cast<TDataSet&>(r.ADOQReferenciasBoleta) : r.ADOQCompRelacionados;
            if (!r.ADOQCabeceraFacturas.IsEmpty()) {
                TDTEAdapterVentas a;
                a.SetAmbienteCertificacion(true);
                a.Fill(docs, Propias.ADOQParametros, r.ADOQCabeceraFacturas, r.ADOQDetalle, Propias.ADOQArticuloCliente,
                       r.ADOQPagos, r.ADOQImpuestos, referencias);
            }
        }
        for (int i = 0; i < docs.Count(); ++i)
            s += filas::VolcarDocumento(*docs.GetDocumento(i));
        return s;
    }

    // Every document of the batch as one reader with that block size gives it.
    std::vector<QString> Leer(bool Restaurante, size_t Bloque)
    {
        TdmDTEclConsultas propias;
        propias.SetConexion(&Conexion());
        TLecturaAnticipada lectura(Conexion().ConnectionString(), Restaurante, FLote, 1, 256, Bloque);
        std::vector<QString> r;
        for (size_t k = 0; k < FLote.size(); ++k) {
            TLecturaAnticipada::TLeido* l = lectura.Tomar(k);
            r.push_back(l ? Leido(Lote[k], *l, propias) : QStringLiteral("sin lectura"));
        }
        return r;
    }

    void CompararEnBloqueYUnoAUno()
    {
        for (const bool restaurante : {false, true}) {
            SCOPED_TRACE(restaurante);
            const std::vector<QString> uno = Leer(restaurante, 1);
            const std::vector<QString> bloque = Leer(restaurante, 64);
            const std::vector<QString> bloquesDeTres = Leer(restaurante, 3);
            for (size_t k = 0; k < uno.size(); ++k) {
                SCOPED_TRACE(std::string(Lote[k].tComp) + " " + Lote[k].nComp);
                EXPECT_EQ(bloque[k], uno[k]);
                EXPECT_EQ(bloquesDeTres[k], uno[k]);
            }
        }
    }

    QTemporaryDir FTrabajo;
    TSistema FSistema;
    std::vector<std::unique_ptr<TCompSII>> FItems;
    std::vector<TComprobante*> FLote;
};

}  // namespace

TEST_F(LecturaBloques, DocumentosDemoIgualesEnBloqueYUnoAUno) { CompararEnBloqueYUnoAUno(); }

TEST_F(LecturaBloques, UnaSentenciaPorTablaParaLosDocumentosDeUnTipo)
{
    // The ten demo sales documents, in four types: eight block statements per type, and the documents' own
    // statements only where the block leaves them: the detail of invoice 12, kept without article detail (its
    // lookup and the detail), and of invoice 83, grouped under its description (two lookups and the detail), and
    // invoice 81's three referenced documents. One by one they take eight statements each.
    std::vector<std::unique_ptr<TdmDTEclConsultas>> consultas;
    std::vector<TDocumentoEnBloque> docs;
    for (const Documento& d : Lote) {
        if (d.guia || &d - Lote >= 10)
            continue;
        consultas.push_back(std::make_unique<TdmDTEclConsultas>());
        consultas.back()->SetConexion(&Conexion());
        docs.push_back({QString::fromLatin1(d.tComp), QString::fromLatin1(d.nComp), consultas.back().get()});
    }
    ASSERT_EQ(docs.size(), 10u);
    int sentencias = 0;
    Conexion().SetStatementObserver([&](const QString&) { ++sentencias; });
    TdmDTEclConsultas bloque;
    bloque.SetConexion(&Conexion());
    LeerVentasEnBloque(bloque, docs);
    Conexion().SetStatementObserver(nullptr);
    EXPECT_EQ(sentencias, 4 * 8 + 2 + 3 + 1);
    for (const TDocumentoEnBloque& d : docs)
        EXPECT_TRUE(d.Leido) << d.NComp.toStdString();
}

TEST_F(LecturaBloques, FilasQueElBloqueNoOrdenaSeLeenConLaSentenciaDelDocumento)
{
    // Invoice 81 with every line discounted (three header rows: the document's own "Top 1" chooses), the
    // restaurant's receipt 503 with a comment line "PROPINA" numbered 1 as its tip is (a detail row its ORDER BY
    // cannot tell from another), instalments and taxes added to invoice 81 and
    // receipt 501, two receipt references stored out of their identifiers' order, and one more referenced
    // document on the credit note.
    Ejecutar(QStringLiteral("UPDATE GVA53 SET PORC_DTO = 5 WHERE T_COMP = 'FAC' AND N_COMP = 'A0330100000081'"));
    Ejecutar(QStringLiteral("INSERT INTO GVA46 (ID_GVA46, T_COMP, N_COMP, FECHA_VTO, IMPORTE_VT) VALUES "
                            "(901, 'FAC', 'A0330100000081', '20240101', 7), (902, 'BOL', 'B0390100000501', "
                            "'20230101', 8), (903, 'FAC', 'A0330100000081', '20230101', 9)"));
    Ejecutar(QStringLiteral("INSERT INTO GVA42 (ID_GVA42, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE, IMPORTE) "
                            "SELECT 900 + ID_GVA42, T_COMP, N_COMP, COD_ALICUO, PORCENTAJE + 1, IMPORTE FROM GVA42 "
                            "WHERE N_COMP IN ('A0330100000081', 'B0390100000501')"));
    Ejecutar(QStringLiteral("INSERT INTO GVA12DE_REFERENCIA_BOLETA (ID_GVA12DE_REFERENCIA_BOLETA, T_COMP, N_COMP, "
                            "RAZON_REFERENCIA, CODIGO_REFERENCIA) VALUES (902, 'BOL', 'B0390100000501', 'segunda', "
                            "'2'), (901, 'BOL', 'B0390100000501', 'primera', '1')"));
    Ejecutar(QStringLiteral("INSERT INTO GVA12DE_REFERENCIA_ADICIONAL (ID_GVA12DE_REFERENCIA_ADICIONAL, T_COMP, "
                            "N_COMP, TIPO_DOCUMENTO, FOLIO, FECHA) VALUES (901, 'N/C', 'A0610100000045', '801', "
                            "'OC-9', '20240301')"));
    Ejecutar(QStringLiteral("UPDATE GVA53 SET N_RENGL_V = 3 WHERE ID_GVA53 = 17"));
    Ejecutar(QStringLiteral("INSERT INTO GVA45 (ID_GVA45, T_COMP, N_COMP, N_RENGLON, [DESC], DESC_ADIC) VALUES "
                            "(905, 'BOL', 'B0390200000503', 1, 'PROPINA', '')"));
    CompararEnBloqueYUnoAUno();

    // Rows kept in no particular order come in the order they were stored by (their identifiers), also one by one.
    TdmDTEclConsultas q;
    q.SetConexion(&Conexion());
    QString error;
    ASSERT_TRUE(q.abrirTablasFiltradasVentas(QStringLiteral("BOL"), QStringLiteral("B0390100000501"), error));
    QStringList razones;
    for (q.ADOQReferenciasBoleta.First(); !q.ADOQReferenciasBoleta.Eof(); q.ADOQReferenciasBoleta.Next())
        razones << q.ADOQReferenciasBoleta.FieldByName(QStringLiteral("RazonRef"))->AsString();
    EXPECT_EQ(razones,
              QStringList({QStringLiteral("Venta en mesón"), QStringLiteral("primera"), QStringLiteral("segunda")}));
}

TEST_F(LecturaBloques, SentenciaDeBloqueQueFallaDejaACadaDocumentoSuLectura)
{
    // Without the instalments' table every sales document fails on its own statement, with its own message, as
    // read one by one; the dispatch guides are read.
    Ejecutar(QStringLiteral("ALTER TABLE GVA46 RENAME TO GVA46_OTRA"));
    CompararEnBloqueYUnoAUno();
    TdmDTEclConsultas propias;
    propias.SetConexion(&Conexion());
    TLecturaAnticipada lectura(Conexion().ConnectionString(), false, FLote, 2, 256);
    for (size_t k = 0; k < FLote.size(); ++k) {
        SCOPED_TRACE(k);
        const TLecturaAnticipada::TLeido* l = lectura.Tomar(k);
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->Ok, Lote[k].guia);
        EXPECT_FALSE(l->Falla);
        if (!Lote[k].guia) {
            EXPECT_TRUE(l->Error.contains(QStringLiteral("GVA46"), Qt::CaseInsensitive)) << l->Error.toStdString();
        }
    }
}
