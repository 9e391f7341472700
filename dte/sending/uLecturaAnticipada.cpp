#include "dte/sending/uLecturaAnticipada.h"

#include "dte/adapters/UDTEAdapterVentas.h"
#include "dte/adapters/uConsultaDocumento.h"
#include "dte/adapters/uLecturaBloqueVentas.h"
#include "dte/adapters/udmDTEclConsultas.h"
#include "dte/model/uDocumentos.h"
#include "dte/model/uTiposDTE.h"
#include "dte/sending/uConexionesLectura.h"
#include "dte/sending/uDTEComprobantes.h"
#include "platform/db/Connection.h"
#include "platform/rtl/Exceptions.h"

TLecturaAnticipada::TLeido::~TLeido() = default;

namespace {

// A copy of an open dataset: its fields (as it describes them), every stored record in order, its name and
// statement; filters and the cursor are the copy's own.
void Copiar(const TConsultaDocumento& Origen, TConsultaDocumento& Copia)
{
    std::vector<int> filas(size_t(Origen.Filas()));
    for (size_t k = 0; k < filas.size(); ++k)
        filas[k] = int(k);
    Copia.SetName(Origen.Name());
    Copia.SetEnableBCD(Origen.EnableBCD());
    Copia.AbrirConFilas(Origen, Origen.FieldDefs().Count(), filas, Origen.CommandText());
}

}  // namespace

struct TLecturaAnticipada::TLlenador {
    TDTEAdapterVentas Adaptador;
    TConsultaDocumento Parametros;
    TConsultaDocumento Articulos;
    // The copies above are made on the reader's thread, from Origen's (made once, never changed after).
    const TLlenador* Origen = nullptr;
    bool Copiado = false;
    // The queries of documents already filled, closed and without filters, for the next ones this reader reads on
    // its connection: their datasets keep their fields from one document to the next. They go back with the
    // connection, for the next run's reader on it, or go before it.
    std::vector<std::unique_ptr<TdmDTEclConsultas>> Reserva;
};

TLecturaAnticipada::TLecturaAnticipada(const QString& CadenaConexion, bool EsDulan, std::vector<TComprobante*> Items,
                                       int Lectores, size_t Adelanto, size_t Bloque, const TLlenado* Llenado,
                                       TConexionesLectura* Conexiones)
    : FCadena(CadenaConexion), FEsDulan(EsDulan), FItems(std::move(Items)), FAdelanto(qMax<size_t>(1, Adelanto)),
      FBloque(qMax<size_t>(1, Bloque)), FConexiones(Conexiones)
{
    FLeidos.resize(FItems.size());
    FSoltados.resize(FItems.size());
    // No more readers than blocks of the full size: each opens a connection of its own, and a connection's first
    // statements cost the server more than a small batch's reading.
    const size_t bloques = (FItems.size() + FBloque - 1) / FBloque;
    const int lectores = int(qMax<size_t>(1, qMin(size_t(qMax(1, Lectores)), bloques)));
    if (Llenado) {
        FSistema = Llenado->Sistema;
        FCertificacion = Llenado->Certificacion;
        FErrorLlenado = Llenado->Error;
        // The module's datasets are copied once here, where they are not in use; each reader copies this copy.
        auto origen = std::make_unique<TLlenador>();
        if (FErrorLlenado.isEmpty()) {
            try {
                if (!Llenado->Parametros || !Llenado->Articulos)
                    throw Exception(QStringLiteral("La lectura anticipada no recibió los parámetros del módulo."));
                Copiar(*Llenado->Parametros, origen->Parametros);
                Copiar(*Llenado->Articulos, origen->Articulos);
                origen->Copiado = true;
            } catch (const Exception& e) {
                FErrorLlenado = e.Message();
            }
        }
        for (int k = 0; k < lectores; ++k) {
            auto propio = std::make_unique<TLlenador>();
            propio->Origen = origen.get();
            FLlenadores.push_back(std::move(propio));
        }
        FLlenadores.push_back(std::move(origen));
    }
    for (int k = 0; k < lectores; ++k) {
        TLlenador* llenador = FLlenadores.empty() ? nullptr : FLlenadores[size_t(k)].get();
        FLectores.emplace_back([this, llenador, k] { Leer(llenador, k == 0); });
    }
}

TLecturaAnticipada::~TLecturaAnticipada()
{
    {
        std::lock_guard<std::mutex> l(FCandado);
        FParar = true;
    }
    FAviso.notify_all();
    for (std::thread& t : FLectores)
        t.join();
}

bool TLecturaAnticipada::EsVentas(const TComprobante& Item) { return EsVentaDTE(CodigoTipoDTE(Item.TDocDte())); }

void TLecturaAnticipada::LeerDocumento(TdmDTEclConsultas& Consultas, const TComprobante& Item, TLeido& Leido)
{
    // As the module's own reading: the openers answer True or raise, and what they raise is the document's.
    try {
        Leido.Ok = EsVentas(Item) ? Consultas.abrirDocumentoVentas(Item.TComp(), Item.NComp(), Leido.Error)
                                  : Consultas.abrirTablasFiltradasDespachos(Item.TComp(), Item.NComp(), Leido.Error);
    } catch (const Exception& e) {
        Leido.Ok = false;
        Leido.Error = e.Message();
    }
}

void TLecturaAnticipada::Llenar(TLlenador& Llenador, const TComprobante& Item, TLeido& Leido) const
{
    // As the send road fills it from the same datasets: the article codes before the parameters (the failure to
    // open either, today on the module's connection, is the document's error), then the adapter.
    TDocumentos docs;
    docs.Sistema = FSistema;
    try {
        if (!FErrorLlenado.isEmpty())
            throw Exception(FErrorLlenado);
        if (!Llenador.Copiado) {
            Copiar(Llenador.Origen->Parametros, Llenador.Parametros);
            Copiar(Llenador.Origen->Articulos, Llenador.Articulos);
            Llenador.Copiado = true;
        }
        TdmDTEclConsultas& q = *Leido.Consultas;
        TDataSet& referencias = EsBoletaDTE(Item.TipoDTE()) ? static_cast<TDataSet&>(q.ADOQReferenciasBoleta)
                                                            : static_cast<TDataSet&>(q.ADOQCompRelacionados);
        Llenador.Adaptador.SetAmbienteCertificacion(FCertificacion);
        Leido.Adaptado = true;
        Llenador.Adaptador.Fill(docs, Llenador.Parametros, q.ADOQCabeceraFacturas, q.ADOQDetalle, Llenador.Articulos,
                                q.ADOQPagos, q.ADOQImpuestos, referencias);
        for (int k = 0; k < docs.Count(); ++k)
            Leido.Documentos.push_back(std::make_unique<TDocumento>(std::move(*docs.GetDocumento(k))));
        Leido.Lleno = true;
    } catch (const Exception& e) {
        Leido.Ok = false;
        Leido.Error = e.Message();
        Leido.Documentos.clear();
    }
    Guardar(Llenador, std::move(Leido.Consultas));
}

void TLecturaAnticipada::Guardar(TLlenador& Llenador, std::unique_ptr<TdmDTEclConsultas> Consultas)
{
    if (!Consultas)
        return;
    try {
        Consultas->Reiniciar();
        Llenador.Reserva.push_back(std::move(Consultas));
    } catch (...) {
        // Not as a new one: it is let go.
    }
}

void TLecturaAnticipada::Leer(TLlenador* Llenador, bool Primero)
{
    std::unique_ptr<db::Connection> conexion;
    QString errorConexion;
    std::exception_ptr fallaConexion;
    // The connection goes back to be kept for the next run, with the queries kept for the next documents, however
    // the reader ends; those queries go before the connection they run on when it is not kept.
    struct TDevolver {
        TConexionesLectura* Conexiones;
        const QString& Cadena;
        std::unique_ptr<db::Connection>& Conexion;
        TLlenador* Llenador;
        ~TDevolver()
        {
            TConexionesLectura::TConsultas reserva;
            if (Llenador)
                reserva.swap(Llenador->Reserva);
            if (Conexiones && Conexion)
                Conexiones->Devolver(Cadena, std::move(Conexion), std::move(reserva));
        }
    } devolver{FConexiones, FCadena, conexion, Llenador};
    // A connection kept from an earlier run, if one answers, and the queries its reader kept for it.
    const auto guardada = [&] {
        if (FConexiones)
            conexion = Llenador ? FConexiones->Tomar(FCadena, Llenador->Reserva) : FConexiones->Tomar(FCadena);
        // The readers only read into datasets, which take no base table or column from a result (one from the
        // process's pool comes with a new connection's setting).
        if (conexion)
            conexion->SetDescribeBaseColumns(false);
        return conexion != nullptr;
    };
    // The connection is opened before a block is taken: the first blocks go to the readers that are ready first.
    const auto conectar = [&] {
        if (guardada())
            return;
        try {
            auto c = std::make_unique<db::Connection>();
            // The readers only read into datasets, which take no base table or column from a result.
            c->SetDescribeBaseColumns(false);
            c->Open(FCadena);
            conexion = std::move(c);
        } catch (const Exception& e) {
            errorConexion = e.Message();
        } catch (...) {
            fallaConexion = std::current_exception();
        }
    };
    // The first reader connects alone, so that the batch's first block is read as soon as one connection can be
    // made; the others connect once it has (connections made at once each take longer, the first one too), unless
    // a kept connection is there for them.
    if (Primero) {
        conectar();
        {
            std::lock_guard<std::mutex> l(FCandado);
            FPrimeraConexion = true;
        }
        FAviso.notify_all();
    } else if (!guardada()) {
        {
            std::unique_lock<std::mutex> l(FCandado);
            FAviso.wait(l, [this] { return FParar || FPrimeraConexion; });
            if (FParar)
                return;
        }
        conectar();
    }
    for (;;) {
        size_t desde = 0;
        size_t hasta = 0;
        {
            std::unique_lock<std::mutex> l(FCandado);
            // The next block, whole, once it fits within Adelanto items beyond the furthest asked for: a reader
            // that is ahead waits for room for a block rather than reading each freed place on its own (a statement
            // per table for one document).
            FAviso.wait(l, [this] {
                return FParar || FSiguiente >= FItems.size() ||
                       CabeBloque(FSiguiente, FTomado, FAdelanto, FBloque, FItems.size());
            });
            if (FParar || FSiguiente >= FItems.size())
                return;
            desde = FSiguiente;
            hasta = desde + TamanoBloqueLeido(desde, FBloque, FAdelanto, FItems.size());
            FSiguiente = hasta;
        }
        std::vector<std::unique_ptr<TLeido>> leidos(hasta - desde);
        // Each reading is handed over as soon as it is done (a block's documents one by one, as they are filled).
        size_t publicados = 0;
        const auto publicar = [&](size_t Hasta) {
            {
                std::lock_guard<std::mutex> l(FCandado);
                // Released while it was being read: nobody takes it.
                for (size_t i = desde + publicados; i < desde + Hasta; ++i)
                    if (i >= FLiberado && !FSoltados[i])
                        FLeidos[i] = std::move(leidos[i - desde]);
            }
            publicados = Hasta;
            FListo.notify_all();
        };
        if (!conexion && errorConexion.isEmpty() && !fallaConexion)
            conectar();
        if (fallaConexion) {
            // Not the documents' own: raised where each is taken; the next block tries again.
            for (auto& leido : leidos) {
                leido = std::make_unique<TLeido>();
                leido->Falla = fallaConexion;
            }
            fallaConexion = nullptr;
        } else if (!errorConexion.isEmpty()) {
            for (auto& leido : leidos) {
                leido = std::make_unique<TLeido>();
                leido->Error = errorConexion;
            }
        } else {
            LeerBloque(*conexion, desde, leidos, Llenador);
            for (size_t k = 0; k < leidos.size(); ++k) {
                TLeido& leido = *leidos[k];
                const TComprobante& item = *FItems[desde + k];
                if (Llenador && leido.Ok && EsVentas(item)) {
                    try {
                        Llenar(*Llenador, item, leido);
                    } catch (...) {
                        leido.Ok = false;
                        leido.Consultas.reset();
                        leido.Documentos.clear();
                        leido.Falla = std::current_exception();
                    }
                }
                publicar(k + 1);
            }
        }
        publicar(leidos.size());
    }
}

size_t TLecturaAnticipada::TamanoBloqueLeido(size_t Desde, size_t Bloque, size_t Adelanto, size_t Total)
{
    return Desde >= Total ? 0 : qMin(qMin(TamanoBloque(Desde, Bloque), qMax<size_t>(1, Adelanto)), Total - Desde);
}

bool TLecturaAnticipada::CabeBloque(size_t Siguiente, size_t Tomado, size_t Adelanto, size_t Bloque, size_t Total)
{
    return Siguiente < Total && Siguiente + TamanoBloqueLeido(Siguiente, Bloque, Adelanto, Total) <= Tomado + Adelanto;
}

size_t TLecturaAnticipada::TamanoBloque(size_t Desde, size_t Bloque)
{
    // The batch's first documents in a small block, so that the first of them are ready soon; the next block reaches
    // Bloque's first multiple, and every later one takes Bloque (each block costs a statement per table, whatever
    // its size).
    const size_t bloque = qMax<size_t>(1, Bloque);
    const size_t primero = qMin(bloque, PrimerBloque);
    if (Desde < primero)
        return primero;
    if (Desde < bloque)
        return bloque - Desde;
    return bloque;
}

std::unique_ptr<TdmDTEclConsultas> TLecturaAnticipada::NuevasConsultas(db::Connection& Conexion,
                                                                       TLlenador* Llenador) const
{
    std::unique_ptr<TdmDTEclConsultas> q;
    if (Llenador && !Llenador->Reserva.empty()) {
        q = std::move(Llenador->Reserva.back());
        Llenador->Reserva.pop_back();
    } else {
        q = std::make_unique<TdmDTEclConsultas>();
        // A reader that fills its documents gives their queries back for the next ones.
        if (Llenador)
            q->ConservarCampos();
    }
    if (q->Conexion() != &Conexion)
        q->SetConexion(&Conexion);
    q->SetEsDulan(FEsDulan);
    return q;
}

void TLecturaAnticipada::LeerBloque(db::Connection& Conexion, size_t Desde,
                                    std::vector<std::unique_ptr<TLeido>>& Leidos, TLlenador* Llenador)
{
    // The block's sales documents from one statement per table; dispatch guides, and whatever the block leaves,
    // each from its own statements.
    std::vector<TDocumentoEnBloque> ventas;
    std::vector<size_t> posiciones;
    for (size_t k = 0; k < Leidos.size(); ++k) {
        Leidos[k] = std::make_unique<TLeido>();
        const TComprobante& item = *FItems[Desde + k];
        if (FBloque < 2 || !EsVentas(item))
            continue;
        Leidos[k]->Consultas = NuevasConsultas(Conexion, Llenador);
        ventas.push_back({item.TComp(), item.NComp(), Leidos[k]->Consultas.get()});
        posiciones.push_back(k);
    }
    if (!ventas.empty()) {
        try {
            auto bloque = NuevasConsultas(Conexion, Llenador);
            LeerVentasEnBloque(*bloque, ventas);
            if (Llenador)
                Guardar(*Llenador, std::move(bloque));
        } catch (const Exception&) {
            // A block statement failed: each document is read alone, and a failure of its own is its error.
            for (TDocumentoEnBloque& v : ventas)
                v.Leido = false;
        } catch (...) {
            for (TDocumentoEnBloque& v : ventas)
                v.Leido = false;
        }
        for (size_t j = 0; j < ventas.size(); ++j)
            Leidos[posiciones[j]]->Ok = ventas[j].Leido;
    }
    for (size_t k = 0; k < Leidos.size(); ++k) {
        TLeido& leido = *Leidos[k];
        if (leido.Ok)
            continue;
        try {
            // A dispatch guide's queries go with its reading: it takes new ones and leaves the kept ones to the
            // sales documents, which give theirs back.
            leido.Consultas = NuevasConsultas(Conexion, EsVentas(*FItems[Desde + k]) ? Llenador : nullptr);
            LeerDocumento(*leido.Consultas, *FItems[Desde + k], leido);
            if (!leido.Ok)
                leido.Consultas.reset();
        } catch (...) {
            leido.Ok = false;
            leido.Consultas.reset();
            leido.Falla = std::current_exception();
        }
    }
}

TLecturaAnticipada::TLeido* TLecturaAnticipada::Tomar(size_t Indice)
{
    std::unique_lock<std::mutex> l(FCandado);
    if (Indice >= FItems.size())
        throw Exception(QStringLiteral("La lectura anticipada no tiene el documento %1.").arg(Indice));
    if (Indice < FLiberado || FSoltados[Indice])
        return nullptr;
    // The readers go on up to Adelanto documents past the last one asked for.
    if (Indice + 1 > FTomado) {
        FTomado = Indice + 1;
        FAviso.notify_all();
    }
    FListo.wait(l, [&] { return FLeidos[Indice] != nullptr; });
    return FLeidos[Indice].get();
}

void TLecturaAnticipada::Soltar(size_t Indice)
{
    std::unique_ptr<TLeido> libre;
    std::lock_guard<std::mutex> l(FCandado);
    if (Indice >= FItems.size())
        return;
    FSoltados[Indice] = true;
    libre = std::move(FLeidos[Indice]);
}

void TLecturaAnticipada::LiberarHasta(size_t Indice)
{
    std::vector<std::unique_ptr<TLeido>> libres;
    {
        std::lock_guard<std::mutex> l(FCandado);
        for (size_t k = FLiberado; k < Indice && k < FLeidos.size(); ++k)
            libres.push_back(std::move(FLeidos[k]));
        FLiberado = qMax(FLiberado, Indice);
        FTomado = qMax(FTomado, FLiberado);
    }
    FAviso.notify_all();
}
