// The demo documents read in blocks (one statement per table for the documents of a block) and read one by one
// (each document's own statements) give each document the same datasets (fields, types, rows, order) and the same
// model; a block statement that fails leaves each document its own reading and its own failure. Filled by the
// readers themselves, in blocks or one by one, each document gets the model the send road fills from its datasets,
// and a failure of the filling is the document's own, with the same message.

#include "DocumentosDemo.h"
#include "DocumentosPrueba.h"
#include "FilasAdaptador.h"
#include "dte/adapters/UDTEAdapterDespachos.h"
#include "dte/adapters/UDTEAdapterVentas.h"
#include "dte/adapters/uLecturaBloqueVentas.h"
#include "dte/adapters/udmDTEclConsultas.h"
#include "dte/model/uDocumentos.h"
#include "dte/model/uSistema.h"
#include "dte/sending/uConexionesLectura.h"
#include "dte/sending/uDTEComprobantesSII.h"
#include "dte/sending/uLecturaAnticipada.h"
#include "platform/db/Connection.h"
#include "platform/db/ConnectionPool.h"
#include "platform/db/Recordset.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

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
            // The type as the document's number carries it ("A0330100000081": 33).
            item->SetTDocDte(d.guia ? QStringLiteral("52") : QString::fromLatin1(d.nComp).mid(2, 2));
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
        if (d.guia) {
            for (const TDataSet* ds : {&r.ADOQCabeceraRemito, &r.ADOQDetalleRemitos, &r.ADOQCompRelacDespacho})
                s += Volcar(*ds);
        } else {
            for (const TDataSet* ds : {&r.ADOQCabeceraFacturas, &r.ADOQDetalle, &r.ADOQPagos, &r.ADOQImpuestos,
                                       &r.ADOQCompRelacionados, &r.ADOQReferenciasBoleta}) {
                s += Volcar(*ds);
                s += static_cast<const TCustomADODataSet*>(ds)->CommandText() + u'\n';
            }
        }
        return s + Llenado(d, r, Propias);
    }

    // The model the adapter fills from a document's opened datasets, with the module's parameters and article codes
    // (Propias), as the send road fills it; a failure to fill is its error.
    QString Llenado(const Documento& d, TdmDTEclConsultas& r, TdmDTEclConsultas& Propias)
    {
        QString s;
        TDocumentos docs;
        docs.Sistema = &FSistema;
        try {
            if (d.guia) {
                TDTEAdapterDespachos a;
                a.SetAmbienteCertificacion(true);
                a.Fill(docs, Propias.ADOQParametros, r.ADOQCabeceraRemito, r.ADOQDetalleRemitos,
                       r.ADOQCompRelacDespacho);
            } else {
                if (!Propias.ADOQArticuloCliente.Active())
                    Propias.ADOQArticuloCliente.Open();
                const QString tipo =
                    r.ADOQCabeceraFacturas.FieldByName(QStringLiteral("t_doc_dte"))->AsString().trimmed();
                const bool boleta = tipo == u"39" || tipo == u"41";
                TDataSet& referencias =
                    boleta ? static_cast<TDataSet&>(r.ADOQReferenciasBoleta) : r.ADOQCompRelacionados;
                if (!r.ADOQCabeceraFacturas.IsEmpty()) {
                    TDTEAdapterVentas a;
                    a.SetAmbienteCertificacion(true);
                    a.Fill(docs, Propias.ADOQParametros, r.ADOQCabeceraFacturas, r.ADOQDetalle,
                           Propias.ADOQArticuloCliente, r.ADOQPagos, r.ADOQImpuestos, referencias);
                }
            }
        } catch (const Exception& e) {
            return QStringLiteral("Error: ") + e.Message();
        }
        for (int i = 0; i < docs.Count(); ++i)
            s += filas::VolcarDocumento(*docs.GetDocumento(i));
        return s;
    }

    // The models of a reading: those the reader filled, or those the adapter fills from its datasets (as the send
    // road does with the module's parameters and article codes); or its error.
    QString Modelos(const Documento& d, TLecturaAnticipada::TLeido& l, TdmDTEclConsultas& Propias)
    {
        if (l.Falla)
            return QStringLiteral("Falla");
        if (!l.Ok)
            return QStringLiteral("Error: ") + l.Error;
        if (!l.Lleno)
            return QStringLiteral("Lleno: no\n") + Llenado(d, *l.Consultas, Propias);
        QString s = QStringLiteral("Lleno: sí\n");
        for (const std::unique_ptr<TDocumento>& doc : l.Documentos)
            s += filas::VolcarDocumento(*doc);
        return s;
    }

    // Every document of the batch as one reader with that block size gives it: its datasets and model, or, when
    // Llenar, its model as filled by the reader (readers that fill, and the module's datasets they fill with).
    std::vector<QString> Leer(bool Restaurante, size_t Bloque, bool Llenar = false, int Lectores = 1)
    {
        TdmDTEclConsultas propias;
        propias.SetConexion(&Conexion());
        propias.SetEsDulan(Restaurante);
        TLecturaAnticipada::TLlenado llenado;
        llenado.Sistema = &FSistema;
        llenado.Certificacion = true;
        llenado.Parametros = &propias.ADOQParametros;
        llenado.Articulos = &propias.ADOQArticuloCliente;
        if (Llenar) {
            try {
                propias.ADOQArticuloCliente.Open();
                propias.ADOQParametros.Open();
            } catch (const Exception& e) {
                llenado.Error = e.Message();
            }
        }
        TLecturaAnticipada lectura(Conexion().ConnectionString(), Restaurante, FLote, Lectores, 256, Bloque,
                                   Llenar ? &llenado : nullptr);
        std::vector<QString> r;
        for (size_t k = 0; k < FLote.size(); ++k) {
            TLecturaAnticipada::TLeido* l = lectura.Tomar(k);
            if (!l)
                r.push_back(QStringLiteral("sin lectura"));
            else if (Llenar)
                r.push_back(Modelos(Lote[k], *l, propias));
            else
                r.push_back(Leido(Lote[k], *l, propias));
        }
        return r;
    }

    // The models the send road fills one by one from the documents' own statements, in the form Modelos gives.
    std::vector<QString> ModelosUnoAUno(bool Restaurante)
    {
        TdmDTEclConsultas propias;
        propias.SetConexion(&Conexion());
        propias.SetEsDulan(Restaurante);
        TLecturaAnticipada lectura(Conexion().ConnectionString(), Restaurante, FLote, 1, 256, 1);
        std::vector<QString> r;
        for (size_t k = 0; k < FLote.size(); ++k) {
            TLecturaAnticipada::TLeido* l = lectura.Tomar(k);
            QString s = l ? Modelos(Lote[k], *l, propias) : QStringLiteral("sin lectura");
            // A sales document that was read is filled by the reader; a failure to fill is its error.
            const QString noLleno = QStringLiteral("Lleno: no\n");
            if (!Lote[k].guia && s.startsWith(noLleno))
                s = s.mid(noLleno.size()).startsWith(QStringLiteral("Error: "))
                        ? s.mid(noLleno.size())
                        : QStringLiteral("Lleno: sí\n") + s.mid(noLleno.size());
            r.push_back(s);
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
        CompararLlenados();
    }

    // Filled by the readers, in blocks, in blocks of three on three readers, and one by one, as the send road fills
    // each from its own statements.
    void CompararLlenados()
    {
        for (const bool restaurante : {false, true}) {
            SCOPED_TRACE(restaurante);
            const std::vector<QString> modelos = ModelosUnoAUno(restaurante);
            const std::vector<QString> llenosEnBloque = Leer(restaurante, 64, true);
            const std::vector<QString> llenosDeATres = Leer(restaurante, 3, true, 3);
            const std::vector<QString> llenosUnoAUno = Leer(restaurante, 1, true);
            for (size_t k = 0; k < modelos.size(); ++k) {
                SCOPED_TRACE(std::string("lleno ") + Lote[k].tComp + " " + Lote[k].nComp);
                EXPECT_EQ(llenosEnBloque[k], modelos[k]);
                EXPECT_EQ(llenosDeATres[k], modelos[k]);
                EXPECT_EQ(llenosUnoAUno[k], modelos[k]);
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
    // The ten demo sales documents, in four types: eight block statements per type and the header's date format,
    // and the documents' own statements only where the block leaves them: the detail of invoice 12, kept without
    // article detail (its lookup and the detail), and of invoice 83, grouped under its description (two lookups and
    // the detail); invoice 81's three referenced documents come from the block too. One by one they take eight
    // statements each. No block statement carries a document number in its text: a block of other documents of the
    // type runs the very same texts.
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
    QStringList marcadas;
    Conexion().SetStatementObserver([&](const QString& s) {
        ++sentencias;
        if (s.contains(u'?'))
            marcadas << s;
    });
    TdmDTEclConsultas bloque;
    bloque.SetConexion(&Conexion());
    LeerVentasEnBloque(bloque, docs);
    EXPECT_EQ(sentencias, 4 * 9 + 2 + 3);
    for (const TDocumentoEnBloque& d : docs)
        EXPECT_TRUE(d.Leido) << d.NComp.toStdString();
    // Every block statement but the one before them goes with its keys as values.
    ASSERT_EQ(marcadas.size(), 4 * 8);
    for (const QString& s : marcadas)
        EXPECT_FALSE(s.contains(QStringLiteral("'A0")) || s.contains(QStringLiteral("'B0"))) << s.toStdString();
    // The statement before the blocks left the header's date order and plans made once for the kept texts (the
    // server plans them for the connection, not for each block's numbers).
    const auto ajuste = [&](const char* nombre) {
        const auto rs = Conexion().OpenRecordset(QStringLiteral("SELECT current_setting('%1')").arg(nombre));
        return rs->Fields(0).Value().ToString();
    };
    EXPECT_EQ(ajuste("DateStyle"), u"ISO, DMY");
    EXPECT_EQ(ajuste("plan_cache_mode"), u"force_generic_plan");

    // The invoices again, one block each: the same texts.
    const QStringList primeras = marcadas;
    for (size_t k = 0; k < 4; ++k) {
        marcadas.clear();
        std::vector<TDocumentoEnBloque> uno{{docs[k].TComp, docs[k].NComp, docs[k].Consultas}};
        ASSERT_EQ(uno.front().TComp, u"FAC");
        LeerVentasEnBloque(bloque, uno);
        EXPECT_TRUE(uno.front().Leido);
        // Invoices 83 and 12 have no article lines read in a block: no detail statement.
        EXPECT_EQ(marcadas.size(), k >= 2 ? 7 : 8) << k;
        for (const QString& s : marcadas)
            EXPECT_TRUE(primeras.contains(s)) << s.toStdString();
    }
    Conexion().SetStatementObserver(nullptr);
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

TEST_F(LecturaBloques, LoQueNoSePuedeLlenarEsErrorDelDocumento)
{
    // An invoice with 31 instalments (the adapter's limit is 30): its own error, with the road's message; the
    // others filled.
    Ejecutar(QStringLiteral("INSERT INTO GVA46 (ID_GVA46, T_COMP, N_COMP, FECHA_VTO, IMPORTE_VT) SELECT 900 + n, "
                            "'FAC', 'A0330100000082', '20240101', n FROM generate_series(1, 31) AS n"));
    CompararLlenados();
    {
        const std::vector<QString> llenos = Leer(false, 64, true);
        EXPECT_TRUE(llenos[1].startsWith(QStringLiteral("Error: "))) << llenos[1].toStdString();
        EXPECT_TRUE(llenos[1].contains(QStringLiteral("30 cuotas"))) << llenos[1].toStdString();
        EXPECT_TRUE(llenos[0].startsWith(QStringLiteral("Lleno: sí"))) << llenos[0].toStdString();
    }
    // Without the customers' article codes every sales document that was read fails with the message the road
    // gives; the dispatch guides are handed over to be filled on the road.
    Ejecutar(QStringLiteral("ALTER TABLE GVA11 RENAME TO GVA11_OTRA"));
    CompararLlenados();
    const std::vector<QString> llenos = Leer(false, 64, true);
    for (size_t k = 0; k + 1 < llenos.size(); ++k) {
        SCOPED_TRACE(k);
        if (Lote[k].guia)
            EXPECT_TRUE(llenos[k].startsWith(QStringLiteral("Lleno: no"))) << llenos[k].toStdString();
        else
            EXPECT_TRUE(llenos[k].contains(QStringLiteral("gva11"), Qt::CaseInsensitive)) << llenos[k].toStdString();
    }
}

TEST_F(LecturaBloques, DocumentoQueAnulaOtroTieneSuReferenciaEnElBloque)
{
    // Invoice 82 annuls invoice 83 (its only referenced document, so it comes from the block), the exempt invoice
    // names an annulled document that does not exist, and receipt 502 one with a blank folio: each gets the rows of
    // its own statement.
    Ejecutar(QStringLiteral("UPDATE GVA12 SET DTE_ANU = '33', FOLIO_ANU = 'A0330100000083' "
                            "WHERE T_COMP = 'FAC' AND N_COMP = 'A0330100000082'"));
    Ejecutar(QStringLiteral("UPDATE GVA12 SET DTE_ANU = '33', FOLIO_ANU = 'A0339999999998' "
                            "WHERE T_COMP = 'FAC' AND N_COMP = 'A0340100000012'"));
    Ejecutar(QStringLiteral("UPDATE GVA12 SET DTE_ANU = '39', FOLIO_ANU = '' "
                            "WHERE T_COMP = 'BOL' AND N_COMP = 'B0390100000502'"));
    CompararEnBloqueYUnoAUno();

    std::vector<std::unique_ptr<TdmDTEclConsultas>> consultas;
    std::vector<TDocumentoEnBloque> docs;
    for (const char* n : {"A0330100000081", "A0330100000082", "A0330100000083"}) {
        consultas.push_back(std::make_unique<TdmDTEclConsultas>());
        consultas.back()->SetConexion(&Conexion());
        docs.push_back({QStringLiteral("FAC"), QString::fromLatin1(n), consultas.back().get()});
    }
    TdmDTEclConsultas bloque;
    bloque.SetConexion(&Conexion());
    LeerVentasEnBloque(bloque, docs);
    ASSERT_TRUE(docs[1].Leido);
    TConsultaDocumento& r = docs[1].Consultas->ADOQCompRelacionados;
    ASSERT_EQ(r.RecordCount(), 1);
    r.First();
    EXPECT_EQ(r.FieldByName(QStringLiteral("TpoDocRef"))->AsString().trimmed(), QStringLiteral("33"));
    EXPECT_EQ(r.FieldByName(QStringLiteral("FolioRef"))->AsString().trimmed(), QStringLiteral("00000083"));
}

TEST_F(LecturaBloques, LasReferenciasTienenUnOrdenQueNoDependeDelPlan)
{
    // Invoice 81 refers to its guide, its order and, typed by the user, the customer's purchase order; two more are
    // typed here, recorded in an order their columns do not follow, and the guide gets a second order of its own.
    // Whatever plan the server takes for the UNION (hashed or sorted, before and after ANALYZE), each document's
    // references come in one order: the typed ones as recorded, then those the system finds by their columns.
    Ejecutar(QStringLiteral("INSERT INTO GVA12DE_REFERENCIA_ADICIONAL (ID_GVA12DE_REFERENCIA_ADICIONAL, T_COMP, "
                            "N_COMP, TIPO_DOCUMENTO, FOLIO, FECHA) VALUES (905, 'FAC', 'A0330100000081', 'HES', "
                            "'H-2', '20240306'), (907, 'FAC', 'A0330100000081', '801', 'OC-1', NULL), (906, 'REM', "
                            "'R0520100000007', '801', 'A-9', '20240301')"));
    const auto referencias = [&](bool guia) {
        TdmDTEclConsultas q;
        q.SetConexion(&Conexion());
        QString error;
        TCustomADODataSet& d = guia ? static_cast<TCustomADODataSet&>(q.ADOQCompRelacDespacho)
                                    : static_cast<TCustomADODataSet&>(q.ADOQCompRelacionados);
        const bool ok =
            guia ? q.abrirComprobantesRelacionadosRemito(QStringLiteral("REM"), QStringLiteral("R0520100000007"), error)
                 : q.abrirComprobantesRelacionadosFactura(QStringLiteral("FAC"), QStringLiteral("A0330100000081"),
                                                          error);
        EXPECT_TRUE(ok) << error.toStdString();
        QStringList filas;
        for (d.First(); !d.Eof(); d.Next())
            filas << d.FieldByName(QStringLiteral("TpoDocRef"))->AsString().trimmed() + u' ' +
                         d.FieldByName(QStringLiteral("FolioRef"))->AsString().trimmed();
        return filas;
    };
    const QStringList factura = referencias(false);
    const QStringList guia = referencias(true);
    ASSERT_EQ(factura.size(), 5) << factura.join(u',').toStdString();
    // The typed ones first, as recorded (801 OC-4471 is the first typed), then the guide (52) before the order (802).
    EXPECT_EQ(factura,
              QStringList({QStringLiteral("801 OC-4471"), QStringLiteral("HES H-2"), QStringLiteral("801 OC-1"),
                           QStringLiteral("52 00000007"), QStringLiteral("802 0000100000123")}));
    ASSERT_EQ(guia.size(), 4) << guia.join(u',').toStdString();
    EXPECT_EQ(guia, QStringList({QStringLiteral("801 OC-4471"), QStringLiteral("801 A-9"),
                                 QStringLiteral("33 00000081"), QStringLiteral("802 00000123")}));
    // The server's own settings, as they are (the statements of the module are T-SQL rewritten for it).
    const auto servidor = [&](const char* sql) {
        Conexion().Execute(db::ProceduralBatch{QStringLiteral("plan"), QString(), QString::fromLatin1(sql)});
    };
    for (const char* plan :
         {"SET enable_hashagg = off", "SET enable_hashagg = on", "ANALYZE", "SET enable_sort = off"}) {
        SCOPED_TRACE(plan);
        servidor(plan);
        EXPECT_EQ(referencias(false), factura);
        EXPECT_EQ(referencias(true), guia);
    }
    servidor("RESET enable_hashagg");
    servidor("RESET enable_sort");
    // In a block each document gets them in the same order, from the block's one statement.
    CompararEnBloqueYUnoAUno();
}

TEST(LecturaAnticipadaBloques, ElPrimerBloqueEsPequenoYElSegundoLlegaAlTamanoDado)
{
    // (start of the block, block size given, items of that block)
    const struct {
        size_t desde, bloque, items;
    } casos[] = {
        {0, 64, 8},   {3, 64, 8},    {8, 64, 56},    {16, 64, 48}, {40, 64, 24}, {63, 64, 1},
        {64, 64, 64}, {127, 64, 64}, {5000, 64, 64}, {0, 3, 3},    {100, 3, 3},  {0, 1, 1},
        {1000, 1, 1}, {0, 0, 1},     {0, 12, 8},     {8, 12, 4},   {30, 12, 12},
    };
    for (const auto& c : casos)
        EXPECT_EQ(TLecturaAnticipada::TamanoBloque(c.desde, c.bloque), c.items) << c.desde << " " << c.bloque;
}

TEST(LecturaAnticipadaBloques, UnLectorAdelantadoLeeBloquesEnterosNuncaMasAllaDelAdelanto)
{
    // (next item to read, one past the furthest asked for, read-ahead, block size given, batch: whether that block
    // is read now, and its items)
    const struct {
        size_t siguiente, tomado, adelanto, bloque, total;
        bool cabe;
        size_t items;
    } casos[] = {
        {0, 0, 1024, 64, 5000, true, 8},         // the batch's first block
        {1024, 1, 1024, 64, 5000, false, 64},    // a reader ahead by the whole read-ahead waits
        {1024, 63, 1024, 64, 5000, false, 64},   // one place freed short of a block: still waits, no block of one
        {1024, 64, 1024, 64, 5000, true, 64},    // room for a whole block
        {4990, 4000, 1024, 64, 5000, true, 10},  // the batch's last items, fewer than a block
        {5000, 5000, 1024, 64, 5000, false, 0},  // nothing left
        {10, 5, 4, 64, 100, false, 4},           // a read-ahead smaller than a block caps it
        {5, 5, 4, 64, 100, true, 4},
        {3, 3, 1, 64, 100, true, 1},  // a read-ahead of one reads one at a time
    };
    for (const auto& c : casos) {
        EXPECT_EQ(TLecturaAnticipada::CabeBloque(c.siguiente, c.tomado, c.adelanto, c.bloque, c.total), c.cabe)
            << c.siguiente << " " << c.tomado;
        EXPECT_EQ(TLecturaAnticipada::TamanoBloqueLeido(c.siguiente, c.bloque, c.adelanto, c.total), c.items)
            << c.siguiente << " " << c.tomado;
    }
}

TEST_F(LecturaBloques, UnBloqueAbiertoDeNuevoDaSusNuevosCamposASusDocumentos)
{
    // A block's datasets take its fields as it has them now: opened again with another statement, the next
    // document's dataset has the new fields, not those of the first opening.
    TConsultaDocumento bloque;
    bloque.SetConnection(&Conexion());
    bloque.SetEnableBCD(false);
    const std::vector<int> fila{0};
    TConsultaDocumento doc;
    for (const auto& [sql, campos] : {std::pair{"SELECT 1 AS UNO, 'a' AS DOS", "uno dos"},
                                      std::pair{"SELECT 'b' AS TRES, 2 AS CUATRO", "tres cuatro"},
                                      std::pair{"SELECT 3 AS UNO, 4 AS CINCO", "uno cinco"}}) {
        bloque.Close();
        bloque.SetCommandText(QString::fromLatin1(sql));
        bloque.Open();
        for (int vez = 0; vez < 2; ++vez) {
            doc.AbrirConFilas(bloque, 2, fila, QString());
            QStringList nombres;
            for (int i = 0; i < doc.FieldCount(); ++i)
                nombres << doc.Fields(i)->FieldName();
            EXPECT_EQ(nombres.join(u' '), QString::fromLatin1(campos));
            EXPECT_EQ(doc.Fields(0)->AsString(), bloque.Fields(0)->AsString());
        }
    }
}

TEST_F(LecturaBloques, CadaCampoDelDocumentoGuardaElValorDelBloqueComoLoGuardaria)
{
    // A document's field of the block field's kind and size holds the block's value as it is; a field of another
    // kind or size holds what it makes of it, as when it reads the value from its own statement.
    TConsultaDocumento bloque;
    bloque.SetConnection(&Conexion());
    bloque.SetEnableBCD(false);
    bloque.SetCommandText(QStringLiteral("SELECT CAST('abcdef' AS VARCHAR(6)) AS TEXTO, 7 AS NUMERO, "
                                         "CAST('xyz' AS VARCHAR(6)) AS OTRO, CAST(NULL AS VARCHAR(6)) AS NADA"));
    bloque.Open();
    const std::vector<int> fila{0};

    TConsultaDocumento iguales;
    iguales.AbrirConFilas(bloque, 4, fila, QString());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(iguales.Fields(i)->Value().Type(), bloque.Fields(i)->Value().Type()) << i;
        EXPECT_EQ(iguales.Fields(i)->Value().ToString(), bloque.Fields(i)->Value().ToString()) << i;
    }

    TConsultaDocumento otros;
    otros.AddField<TStringField>(QStringLiteral("TEXTO"), 3);
    otros.AddField<TFloatField>(QStringLiteral("NUMERO"));
    otros.AddField<TStringField>(QStringLiteral("OTRO"), 6);
    otros.AddField<TIntegerField>(QStringLiteral("NADA"));
    for (int vez = 0; vez < 2; ++vez) {
        otros.AbrirConFilas(bloque, 4, fila, QString());
        EXPECT_EQ(otros.FieldByName(QStringLiteral("TEXTO"))->Value().ToString(), QStringLiteral("abc"));
        EXPECT_EQ(otros.FieldByName(QStringLiteral("NUMERO"))->Value().Type(), VarType::Double);
        EXPECT_EQ(otros.FieldByName(QStringLiteral("NUMERO"))->AsFloat(), 7.0);
        EXPECT_EQ(otros.FieldByName(QStringLiteral("OTRO"))->Value().ToString(), QStringLiteral("xyz"));
        EXPECT_TRUE(otros.FieldByName(QStringLiteral("NADA"))->IsNull());
    }
}

// Readers that take their connections from those kept by an earlier run and give them back.
class LecturaConConexionesGuardadas : public LecturaBloques {
protected:
    std::vector<QString> LeerConGuardadas(TConexionesLectura& Conexiones, int Lectores)
    {
        TdmDTEclConsultas propias;
        propias.SetConexion(&Conexion());
        propias.ADOQArticuloCliente.Open();
        propias.ADOQParametros.Open();
        TLecturaAnticipada::TLlenado llenado;
        llenado.Sistema = &FSistema;
        llenado.Certificacion = true;
        llenado.Parametros = &propias.ADOQParametros;
        llenado.Articulos = &propias.ADOQArticuloCliente;
        TLecturaAnticipada lectura(Conexion().ConnectionString(), false, FLote, Lectores, 256, 3, &llenado,
                                   &Conexiones);
        std::vector<QString> r;
        for (size_t k = 0; k < FLote.size(); ++k) {
            TLecturaAnticipada::TLeido* l = lectura.Tomar(k);
            r.push_back(l ? Modelos(Lote[k], *l, propias) : QStringLiteral("sin lectura"));
        }
        return r;
    }

    // The sessions of the test database other than the fixture's: "estado/bloqueos" each.
    QStringList OtrasSesiones()
    {
        QStringList r;
        const std::unique_ptr<db::Recordset> s = Conexion().OpenRecordset(QStringLiteral(
            "SELECT a.state, (SELECT COUNT(*) FROM pg_locks l WHERE l.pid = a.pid) AS bloqueos FROM "
            "pg_stat_activity a WHERE a.datname = current_database() AND a.pid <> pg_backend_pid() ORDER BY a.pid"));
        for (; !s->Eof(); s->MoveNext())
            r << s->Fields(0).Value().ToString() + u'/' + s->Fields(1).Value().ToString();
        return r;
    }

    // Waits until the test database has Sesiones sessions besides the fixture's (the server ends a session a little
    // after its client leaves or it is told to).
    QStringList EsperarSesiones(qsizetype Sesiones)
    {
        QStringList r = OtrasSesiones();
        for (int i = 0; i < 6000 && r.size() != Sesiones; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            r = OtrasSesiones();
        }
        return r;
    }
};

TEST_F(LecturaConConexionesGuardadas, UnaCorridaTomaLasConexionesDeLaAnteriorYRehaceLasQueElServidorCerro)
{
    const std::vector<QString> modelos = ModelosUnoAUno(false);
    ASSERT_EQ(EsperarSesiones(0), QStringList());
    TConexionesLectura conexiones;
    EXPECT_EQ(LeerConGuardadas(conexiones, 3), modelos);
    // Kept between runs: idle, outside any transaction, holding no lock.
    const size_t guardadas = conexiones.Guardadas();
    ASSERT_GE(guardadas, 1u);
    ASSERT_LE(guardadas, 3u);
    EXPECT_EQ(EsperarSesiones(qsizetype(guardadas)), QStringList(qsizetype(guardadas), QStringLiteral("idle/0")));

    // The next run opens no connection while there are kept ones for it.
    EXPECT_EQ(LeerConGuardadas(conexiones, int(guardadas)), modelos);
    EXPECT_EQ(conexiones.Guardadas(), guardadas);
    EXPECT_EQ(EsperarSesiones(qsizetype(guardadas)).size(), qsizetype(guardadas));

    // The server closes them: the next run reads every document as before, on connections made again.
    Scalar(Conexion(), QStringLiteral("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                                      "datname = current_database() AND pid <> pg_backend_pid()"));
    ASSERT_EQ(EsperarSesiones(0), QStringList());
    EXPECT_EQ(LeerConGuardadas(conexiones, 3), modelos);
    ASSERT_GE(conexiones.Guardadas(), 1u);

    // Kept connections are never handed out for another connection string; closing hands every one to the
    // process's pool.
    EXPECT_EQ(conexiones.Tomar(Conexion().ConnectionString() + QStringLiteral("APP=otra;")), nullptr);
    EXPECT_GE(conexiones.Guardadas(), 1u);
    conexiones.Cerrar();
    EXPECT_EQ(conexiones.Guardadas(), 0u);
    db::ConnectionPool::Shared().Clear();
    EXPECT_EQ(EsperarSesiones(0), QStringList());
}

// A reader's queries, their datasets' fields made, go back with its connection; the next run's reader on that
// connection fills its documents with them, the same documents, and gives them back again. Those of a connection
// the server closed go with it.
TEST_F(LecturaConConexionesGuardadas, LasConsultasDeUnLectorVuelvenConSuConexionYLasTomaLaCorridaSiguiente)
{
    const std::vector<QString> modelos = ModelosUnoAUno(false);
    ASSERT_EQ(EsperarSesiones(0), QStringList());
    const QString cadena = Conexion().ConnectionString();
    TConexionesLectura conexiones;
    // One reader reads the whole lot, so that the connection taken below is the one that kept queries (with two, the
    // one that read only dispatch guides keeps none: a guide's go with its reading).
    EXPECT_EQ(LeerConGuardadas(conexiones, 1), modelos);
    EXPECT_GT(conexiones.ConsultasGuardadas(), 0u);

    // One kept connection and its queries, given back: the next run's only reader takes them.
    TConexionesLectura::TConsultas suyas;
    std::unique_ptr<db::Connection> c = conexiones.Tomar(cadena, suyas);
    ASSERT_TRUE(c);
    ASSERT_FALSE(suyas.empty());
    std::vector<const TdmDTEclConsultas*> antes;
    for (const auto& q : suyas)
        antes.push_back(q.get());
    conexiones.Devolver(cadena, std::move(c), std::move(suyas));
    EXPECT_EQ(LeerConGuardadas(conexiones, 1), modelos);
    std::vector<const TdmDTEclConsultas*> despues;
    std::vector<std::pair<std::unique_ptr<db::Connection>, TConexionesLectura::TConsultas>> tomadas;
    for (;;) {
        TConexionesLectura::TConsultas q;
        std::unique_ptr<db::Connection> t = conexiones.Tomar(cadena, q);
        if (!t)
            break;
        for (const auto& x : q)
            despues.push_back(x.get());
        tomadas.emplace_back(std::move(t), std::move(q));
    }
    // Those its sales documents were filled with came back (a dispatch guide's go with its reading).
    const auto vueltas = std::count_if(antes.begin(), antes.end(), [&](const TdmDTEclConsultas* q) {
        return std::find(despues.begin(), despues.end(), q) != despues.end();
    });
    EXPECT_GT(vueltas, 0);
    for (auto& [t, q] : tomadas)
        conexiones.Devolver(cadena, std::move(t), std::move(q));

    // The server closes the connections: their queries go with them, and the next run reads every document again.
    Scalar(Conexion(), QStringLiteral("SELECT COUNT(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE "
                                      "datname = current_database() AND pid <> pg_backend_pid()"));
    ASSERT_EQ(EsperarSesiones(0), QStringList());
    EXPECT_EQ(LeerConGuardadas(conexiones, 2), modelos);
    conexiones.Cerrar();
    EXPECT_EQ(conexiones.ConsultasGuardadas(), 0u);
    db::ConnectionPool::Shared().Clear();
    EXPECT_EQ(EsperarSesiones(0), QStringList());
}

TEST_F(LecturaConConexionesGuardadas, CerradasVuelvenAlPoolComoNuevasYLaLecturaSiguienteLasToma)
{
    const std::vector<QString> modelos = ModelosUnoAUno(false);
    db::ConnectionPool& pool = db::ConnectionPool::Shared();
    pool.Clear();
    ASSERT_EQ(EsperarSesiones(0), QStringList());
    size_t guardadas = 0;
    {
        TConexionesLectura conexiones;
        EXPECT_EQ(LeerConGuardadas(conexiones, 3), modelos);
        guardadas = conexiones.Guardadas();
        ASSERT_GE(guardadas, 1u);
        // The readers' own settings, while the connections are theirs.
        std::unique_ptr<db::Connection> c = conexiones.Tomar(Conexion().ConnectionString());
        ASSERT_TRUE(c);
        EXPECT_EQ(Scalar(*c, QStringLiteral("SELECT current_setting('plan_cache_mode')")).ToString(),
                  u"force_generic_plan");
        conexiones.Devolver(Conexion().ConnectionString(), std::move(c));
    }
    // Kept by the pool (not closed), each as a new connection is: the server's plans and date order, the driver's
    // date output.
    EXPECT_EQ(pool.Kept(), guardadas);
    EXPECT_EQ(EsperarSesiones(qsizetype(guardadas)).size(), qsizetype(guardadas));
    std::vector<std::unique_ptr<db::Connection>> tomadas;
    for (size_t k = 0; k < guardadas; ++k) {
        tomadas.push_back(pool.Take(Conexion().ConnectionString()));
        ASSERT_TRUE(tomadas.back());
        db::Connection& c = *tomadas.back();
        EXPECT_EQ(Scalar(c, QStringLiteral("SELECT COUNT(*) FROM pg_settings WHERE name = 'plan_cache_mode' AND "
                                           "setting = reset_val AND source <> 'session'"))
                      .ToInt(),
                  1);
        EXPECT_EQ(Scalar(c, QStringLiteral("SELECT current_setting('DateStyle')")).ToString(),
                  Scalar(Conexion(), QStringLiteral("SELECT 'ISO, ' || btrim(split_part(reset_val, ',', 2)) FROM "
                                                    "pg_settings WHERE name = 'DateStyle'"))
                      .ToString());
        EXPECT_TRUE(db::ConnectionPool::IsClean(c));
    }
    for (std::unique_ptr<db::Connection>& c : tomadas)
        pool.Return(std::move(c));
    EXPECT_EQ(pool.Kept(), guardadas);

    // The next owner's readers take them: the server starts no session.
    TConexionesLectura siguientes;
    EXPECT_EQ(LeerConGuardadas(siguientes, int(guardadas)), modelos);
    EXPECT_EQ(siguientes.Guardadas(), guardadas);
    EXPECT_EQ(EsperarSesiones(qsizetype(guardadas)).size(), qsizetype(guardadas));
    siguientes.Cerrar();
    pool.Clear();
    EXPECT_EQ(EsperarSesiones(0), QStringList());
}
