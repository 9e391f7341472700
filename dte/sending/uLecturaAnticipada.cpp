#include "dte/sending/uLecturaAnticipada.h"

#include "dte/adapters/udmDTEclConsultas.h"
#include "dte/model/uTiposDTE.h"
#include "dte/sending/uDTEComprobantes.h"
#include "platform/db/Connection.h"
#include "platform/rtl/Exceptions.h"

TLecturaAnticipada::TLeido::~TLeido() = default;

TLecturaAnticipada::TLecturaAnticipada(const QString& CadenaConexion, bool EsDulan, std::vector<TComprobante*> Items,
                                       int Lectores, size_t Adelanto)
    : FCadena(CadenaConexion), FEsDulan(EsDulan), FItems(std::move(Items)), FAdelanto(qMax<size_t>(1, Adelanto))
{
    FLeidos.resize(FItems.size());
    FSoltados.resize(FItems.size());
    const int lectores = qMax(1, qMin(Lectores, int(FItems.size())));
    for (int k = 0; k < lectores; ++k)
        FLectores.emplace_back([this] { Leer(); });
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

void TLecturaAnticipada::Leer()
{
    std::unique_ptr<db::Connection> conexion;
    std::exception_ptr sinConexion;
    QString errorConexion;
    for (;;) {
        size_t i = 0;
        {
            std::unique_lock<std::mutex> l(FCandado);
            FAviso.wait(l,
                        [this] { return FParar || FSiguiente >= FItems.size() || FSiguiente < FTomado + FAdelanto; });
            if (FParar || FSiguiente >= FItems.size())
                return;
            i = FSiguiente++;
        }
        auto leido = std::make_unique<TLeido>();
        try {
            if (!conexion && !sinConexion && errorConexion.isEmpty()) {
                try {
                    auto c = std::make_unique<db::Connection>();
                    c->Open(FCadena);
                    conexion = std::move(c);
                } catch (const Exception& e) {
                    errorConexion = e.Message();
                }
            }
            if (!errorConexion.isEmpty()) {
                leido->Error = errorConexion;
            } else {
                leido->Consultas = std::make_unique<TdmDTEclConsultas>();
                leido->Consultas->SetConexion(conexion.get());
                leido->Consultas->SetEsDulan(FEsDulan);
                LeerDocumento(*leido->Consultas, *FItems[i], *leido);
                if (!leido->Ok)
                    leido->Consultas.reset();
            }
        } catch (...) {
            leido->Ok = false;
            leido->Consultas.reset();
            leido->Falla = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> l(FCandado);
            // Released while it was being read: nobody takes it.
            if (i >= FLiberado && !FSoltados[i])
                FLeidos[i] = std::move(leido);
        }
        FAviso.notify_all();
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
    FAviso.wait(l, [&] { return FLeidos[Indice] != nullptr; });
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
