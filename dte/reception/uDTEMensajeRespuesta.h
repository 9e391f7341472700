#pragma once
// The response message (RespuestaDTE) in memory: what a receiver of electronic documents sends back to their
// issuer, either the reception of an envelope with a state per document, or the commercial result of each document.
// This module fills it when answering a supplier; the reader of customers' answers fills it from their files.
//
// Records are plain data holders. The containers own their records: a record made by the caller is handed over
// with the Add overload that takes it, and Remove frees the record it takes out. Each read of an enumerator property
// gives a new, independent enumerator that starts before the first record.

#include "dte/model/uDTE_EnumTypes.h"

#include "platform/rtl/DateTime.h"

#include <QString>

#include <algorithm>
#include <memory>
#include <vector>

// A forward enumerator over a snapshot of a list: MoveNext() then Current(), or a range-for.
template <class T> class TEnumeradorLista {
public:
    explicit TEnumeradorLista(const std::vector<std::unique_ptr<T>>& Items)
    {
        FItems.reserve(Items.size());
        for (const auto& p : Items)
            FItems.push_back(p.get());
    }

    bool MoveNext()
    {
        if (FIndex + 1 >= static_cast<int>(FItems.size())) {
            FIndex = static_cast<int>(FItems.size());
            return false;
        }
        ++FIndex;
        return true;
    }
    // The record under the enumerator; nullptr before the first MoveNext and after the last.
    T* Current() const
    {
        return (FIndex >= 0 && FIndex < static_cast<int>(FItems.size())) ? FItems[static_cast<size_t>(FIndex)]
                                                                         : nullptr;
    }

    auto begin() const { return FItems.begin(); }
    auto end() const { return FItems.end(); }

private:
    std::vector<T*> FItems;
    int FIndex = -1;
};

// An owning list with the Add/Remove operations of the message's containers.
template <class T> class TListaRegistros {
public:
    // Creates a record, appends it and returns it.
    T* Add()
    {
        FItems.push_back(std::make_unique<T>());
        return FItems.back().get();
    }
    // Appends the caller's record and returns its index (-1 for no record).
    int Add(std::unique_ptr<T> Value)
    {
        if (!Value)
            return -1;
        FItems.push_back(std::move(Value));
        return static_cast<int>(FItems.size()) - 1;
    }
    // Takes the record out of the list and frees it; returns the index it had, -1 when it is not in the list.
    int Remove(const T* Value)
    {
        const auto it = std::find_if(FItems.begin(), FItems.end(),
                                     [Value](const std::unique_ptr<T>& p) { return p.get() == Value; });
        if (it == FItems.end())
            return -1;
        const int index = static_cast<int>(it - FItems.begin());
        FItems.erase(it);
        return index;
    }
    int Count() const { return static_cast<int>(FItems.size()); }
    TEnumeradorLista<T> Enumerador() const { return TEnumeradorLista<T>(FItems); }

private:
    std::vector<std::unique_ptr<T>> FItems;
};

// Cover of the message.
struct TDTEMR_Caratula {
    QString RutResponde;  // the party answering
    QString RutRecibe;    // the party the answer goes to
    double IdRespuesta = 0;
    qint32 NroDetalles = 0;
    QString NmbContacto;
    QString FonoContacto;
    QString MailContacto;
    TDateTime TmstFirmaResp = 0;
};

// Reception of one document of an envelope.
struct TDTEMR_RecepcionDTE {
    TTipoDTE TipoDTE = tdte33;
    double Folio = 0;
    TDateTime FchEmis = 0;
    QString RUTEmisor;
    QString RUTRecep;
    qint64 MntTotal = 0;  // whole pesos, up to the format's 18 digits
    TEstadoRecepDTE EstadoRecepDTE = erdRecibidoOK;
    QString RecepDTEGlosa;
};

// Reception of one envelope, with its documents. A received goods receipt is kept in one of these too (folio, type
// as text, time stamp in FchRecep, place in RecepEnvGlosa, state 4); the writer does not write Folio and TipoDTE.
class TDTEMR_RecepEnvio {
public:
    QString NmbEnvio;  // file name of the envelope received
    TDateTime FchRecep = 0;
    double CodEnvio = 0;
    QString EnvioDTEID;  // ID of the envelope's SetDTE
    QString Digest;      // digest value of the envelope's signature
    QString RutEmisor;
    QString RutReceptor;
    TEstadoRecepEnv EstadoRecepEnv = ereRecibidoConforme;
    QString RecepEnvGlosa;
    qint32 NroDTE = 0;
    qint32 Folio = 0;
    QString TipoDTE;

    TDTEMR_RecepcionDTE* AddRecepcionDTE() { return FRecepcionDTE.Add(); }
    int AddRecepcionDTE(std::unique_ptr<TDTEMR_RecepcionDTE> Value) { return FRecepcionDTE.Add(std::move(Value)); }
    int RemoveRecepcionDTE(const TDTEMR_RecepcionDTE* Value) { return FRecepcionDTE.Remove(Value); }
    TEnumeradorLista<TDTEMR_RecepcionDTE> RecepcionDTE() const { return FRecepcionDTE.Enumerador(); }
    int RecepcionDTECount() const { return FRecepcionDTE.Count(); }

private:
    TListaRegistros<TDTEMR_RecepcionDTE> FRecepcionDTE;
};

// Commercial result of one document.
struct TDTEMR_ResultadoDTE {
    TTipoDTE TipoDTE = tdte33;
    qint32 Folio = 0;
    TDateTime FchEmis = 0;
    QString RUTEmisor;
    QString RUTRecep;
    qint64 MntTotal = 0;  // whole pesos, up to the format's 18 digits
    QString CodEnvio;
    TEstadoDTE EstadoDTE = edDTEAceptadoOK;
    QString EstadoDTEGlosa;
    qint32 CodRchDsc = 0;  // rejection or discrepancy code; 0 = none
};

class TDTEMensajeRespuesta {
public:
    TDTEMensajeRespuesta() = default;
    TDTEMensajeRespuesta(const TDTEMensajeRespuesta&) = delete;
    TDTEMensajeRespuesta& operator=(const TDTEMensajeRespuesta&) = delete;

    TDTEMR_Caratula& Caratula() { return FCaratula; }
    const TDTEMR_Caratula& Caratula() const { return FCaratula; }

    TDTEMR_RecepEnvio* AddRecepcionEnvio() { return FRecepcionEnvio.Add(); }
    int AddRecepcionEnvio(std::unique_ptr<TDTEMR_RecepEnvio> Value) { return FRecepcionEnvio.Add(std::move(Value)); }
    int RemoveRecepcionEnvio(const TDTEMR_RecepEnvio* Value) { return FRecepcionEnvio.Remove(Value); }
    TEnumeradorLista<TDTEMR_RecepEnvio> RecepcionEnvio() const { return FRecepcionEnvio.Enumerador(); }

    TDTEMR_ResultadoDTE* AddResultadoDTE() { return FResultadoDTE.Add(); }
    int AddResultadoDTE(std::unique_ptr<TDTEMR_ResultadoDTE> Value) { return FResultadoDTE.Add(std::move(Value)); }
    int RemoveResultadoDTE(const TDTEMR_ResultadoDTE* Value) { return FResultadoDTE.Remove(Value); }
    TEnumeradorLista<TDTEMR_ResultadoDTE> ResultadoDTE() const { return FResultadoDTE.Enumerador(); }

private:
    TDTEMR_Caratula FCaratula;
    TListaRegistros<TDTEMR_RecepEnvio> FRecepcionEnvio;
    TListaRegistros<TDTEMR_ResultadoDTE> FResultadoDTE;
};
