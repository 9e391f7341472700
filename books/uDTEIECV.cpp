#include "books/uDTEIECV.h"

TDTEIELibroVentas::TDTEIELibroVentas() : TDTEIELibroVentas(std::make_unique<TDTELibroVenta_Caratula>()) {}

TDTEIELibroVentas::TDTEIELibroVentas(std::unique_ptr<TDTELibroVenta_Caratula> Caratula) : FCaratula(std::move(Caratula))
{}

TDTEIELibroVentas::~TDTEIELibroVentas() = default;

TDTEIEV_ResumenSegmento* TDTEIELibroVentas::GetResumenSegmentoByTpoDoc(qint32 TpoDoc) const
{
    return FResumenSegmento.Primero([TpoDoc](const TDTEIEV_ResumenSegmento& r) { return r.TpoDoc == TpoDoc; });
}

TDTEIEV_ResumenPeriodo* TDTEIELibroVentas::GetResumenPeriodoByTpoDoc(qint32 TpoDoc) const
{
    return FResumenPeriodo.Primero([TpoDoc](const TDTEIEV_ResumenPeriodo& r) { return r.TpoDoc == TpoDoc; });
}

TDTEIELibroCompras::TDTEIELibroCompras() : FCaratula(std::make_unique<TDTELibroCompra_Caratula>()) {}

TDTEIELibroCompras::~TDTEIELibroCompras() = default;

TDTEIEC_ResumenSegmento* TDTEIELibroCompras::GetResumenSegmentoByTpoDoc(qint32 TpoDoc) const
{
    return FResumenSegmento.Primero([TpoDoc](const TDTEIEC_ResumenSegmento& r) { return r.TpoDoc == TpoDoc; });
}

TDTEIEC_ResumenPeriodo* TDTEIELibroCompras::GetResumenPeriodoByTpoDoc(qint32 TpoDoc) const
{
    return FResumenPeriodo.Primero([TpoDoc](const TDTEIEC_ResumenPeriodo& r) { return r.TpoDoc == TpoDoc; });
}

TDTEIEReporteConsumoFolios::TDTEIEReporteConsumoFolios()
    : TDTEIELibroVentas(std::make_unique<TDTEReporteConsumoFolios_Caratula>())
{}

// The cover made by the constructor above is the only one the book ever holds.
TDTEReporteConsumoFolios_Caratula* TDTEIEReporteConsumoFolios::Caratula() const
{
    return static_cast<TDTEReporteConsumoFolios_Caratula*>(TDTEIELibroVentas::Caratula());
}
