/*
 * Builds an empty dispatch-guide book whose cover and two summaries exist from construction, so
 * their getters return non-null pointers.
 */
#include "books/uDTELibroGuiaDespacho.h"

TDTELibroGuiaDespacho::TDTELibroGuiaDespacho()
    : FCaratula(std::make_unique<TDTELibroGuiaDespacho_Caratula>()),
      FResumenSegmento(std::make_unique<TDTEIEGD_Resumen>()), FResumenPeriodo(std::make_unique<TDTEIEGD_Resumen>())
{}

TDTELibroGuiaDespacho::~TDTELibroGuiaDespacho() = default;
