#pragma once
// Document work items: one stored document of the suite (a sales document of GVA12/GVA12DE, a dispatch guide of
// STA14/STA14DE or, in the restaurant edition, TRA84/TRA84DE) while a batch sends it, asks its state, mails or
// prints it. Items are grouped in the composite TComprobantes, which forwards the batch operations to each item;
// subclasses decide what sending and receiving mean (TCompSII: the exchange with the tax authority).
//
// An item loads the document's stored data (signed XML, stamp, print image, amounts) once, on the first read of
// XmlComp, XmlTimbre or ImgTyp while they are empty.

#include "dte/model/uDTEFolio.h"
#include "foundation/uPropiedad.h"

#include "platform/rtl/DateTime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>
#include <unordered_set>
#include <vector>

class TCustomADODataSet;

namespace db {
class Connection;
}

// What the print image's amount fields are refreshed with.
struct TDatosImagen {
    int TipoDte = 0;
    double MontoExento = 0;
    double MontoGravado = 0;
    double MontoIVA = 0;
    double MontoTotal = 0;
    bool EsRemitoViejo = false;
    bool EsDulan = false;  // the restaurant edition rewrites no field
};

// The print image with its amount fields rewritten: "@TE"/"@TG" exempt and taxed (not for old dispatch guides),
// "@T8"/"@T0" VAT and total (33, 34, 39, 41, 52), "@T2"/"@T4" VAT and total (56, 61), "@CU" the generic receiver
// of receipts blanked, "@VC" the next instalment amount (33; each copy of the document starts again from the
// first). An amount keeps the old field's width and its thousands separator; lines are trimmed and joined with
// CR LF.
QString ActualizarImagenTexto(const QString& Imagen, const TDatosImagen& Datos, const QStringList& Cuotas);

class TComprobante {
public:
    // dstConsulta: the query dataset the item reads through (borrowed; its connection is also the one the state
    // statements run on). Null for the composite.
    explicit TComprobante(TCustomADODataSet* dstConsulta = nullptr);
    virtual ~TComprobante();
    TComprobante(const TComprobante&) = delete;
    TComprobante& operator=(const TComprobante&) = delete;

    OVLN_PROPIEDAD(QString, TComp)
    OVLN_PROPIEDAD(QString, NComp)
    OVLN_PROPIEDAD(QString, TDocDte)
    OVLN_PROPIEDAD(QString, DescDocDte)
    OVLN_PROPIEDAD(TDateTime, FechaEmis)
    OVLN_PROPIEDAD(TDateTime, ServDesde)
    OVLN_PROPIEDAD(TDateTime, ServHasta)
    OVLN_PROPIEDAD(QString, EstadoCli)
    OVLN_PROPIEDAD(QString, EstadoDe)
    OVLN_PROPIEDAD(QString, NroEnvSII)
    OVLN_PROPIEDAD(QString, DestinoEnvio)
    OVLN_PROPIEDAD(QString, Mail)
    OVLN_PROPIEDAD(bool, RecepElect)
    OVLN_PROPIEDAD(bool, AutorizElect)
    OVLN_PROPIEDAD(bool, DestMailTal)
    OVLN_PROPIEDAD(bool, DestImpTal)
    OVLN_PROPIEDAD(QString, RutReceptor)
    OVLN_PROPIEDAD(double, MontoGravado)
    OVLN_PROPIEDAD(double, MontoExento)
    OVLN_PROPIEDAD(double, MontoIVA)
    OVLN_PROPIEDAD(double, MontoTotal)
    OVLN_PROPIEDAD(bool, EsRemitoViejo)
    // The restaurant edition (the environment's EsDulan), given by whoever creates the item.
    OVLN_PROPIEDAD(bool, EsDulan)

public:
    // The stored data; each getter loads it when the value is empty.
    const QString& XmlComp();
    void SetXmlComp(const QString& v)
    {
        FXmlComp = v;
        FXmlCompCp1252.clear();
        FXmlCompTramo = {};
        FHuellaComp.clear();
    }
    const QString& XmlTimbre();
    void SetXmlTimbre(const QString& v)
    {
        FXmlTimbre = v;
        FXmlTimbreCp1252.clear();
        FHuellaTimbre.clear();
    }
    const QString& ImgTyp();
    void SetImgTyp(const QString& v) { FImgTyp = v; }
    // The same values given as their Windows-1252 bytes (the send road's signed DTE and stamp, held from the
    // envelope until the write-back at half the memory of the text); the getters give them as text.
    void SetXmlCompCp1252(const QByteArray& v)
    {
        FXmlComp.clear();
        FXmlCompCp1252 = v;
        FXmlCompTramo = {};
        FHuellaComp.clear();
    }
    void SetXmlTimbreCp1252(const QByteArray& v)
    {
        FXmlTimbre.clear();
        FXmlTimbreCp1252 = v;
        FHuellaTimbre.clear();
    }
    // The signed DTE as a stretch of the envelope file it went out in (the send road, once that file is written):
    // nothing of it is held; it is read back from the file when asked for, checked against its length and hash
    // (HuellaTramo), and a file that changed or is gone raises EInOutError.
    void SetXmlCompEnArchivo(const QString& Archivo, qint64 Desde, qint64 Largo, size_t Huella)
    {
        FXmlComp.clear();
        FXmlCompCp1252.clear();
        FXmlCompTramo = {Archivo, Desde, Largo, Huella};
        FHuellaComp.clear();
    }
    // The SHA-256 of XmlTimbreUtf8() and XmlCompUtf8() in hexadecimal, given by whoever set those texts and knew it
    // (the send road works them out while the envelope is uploaded); empty when not given. Setting a text forgets
    // its own.
    void SetHuellasUtf8(const QString& Timbre, const QString& Comp)
    {
        FHuellaTimbre = Timbre;
        FHuellaComp = Comp;
    }
    const QString& HuellaTimbreUtf8() const { return FHuellaTimbre; }
    const QString& HuellaCompUtf8() const { return FHuellaComp; }
    // The values as they stand, without loading.
    const QString& XmlCompActual() const;
    const QString& XmlTimbreActual() const;
    // The same as a text of its own, without keeping a decoded copy in the item (the write-back's reading).
    QString XmlCompTexto() const;
    QString XmlTimbreTexto() const;
    // The same texts as their UTF-8 bytes (XmlCompTexto().toUtf8()), taken straight from the Windows-1252 bytes
    // when the item holds them (the write-back's check of what the upload record holds).
    QByteArray XmlCompUtf8() const;
    QByteArray XmlTimbreUtf8() const;

    // The folio authorisation of the document's folio (owned by the item).
    TDTEFolio& DTEFolio() { return FDTEFolio; }
    // The number part of NComp as an integer; 0 when it is not a number.
    int Folio() const;

    // "Prefijo_<TComp><NComp>.xml".
    QString NombreArchivoXML(const QString& Prefijo) const;
    // True for the dispatch types REM, DEV and DES.
    bool TipoComprobanteDespachos() const;
    // The DTE type code of TDocDte; 0 when it is not a number.
    int TipoDTE() const;
    // The connection of the query dataset; raises when the item has none.
    db::Connection& Conexion() const;

    // --- Virtual operations, in slot order ---
    virtual QString GetPDF_FileName();
    virtual QString SentenciaWhere();
    virtual QString SentenciaUpdate();
    virtual bool EstadoPosibleEnviar();
    virtual bool EstadoPosibleRecibir();
    virtual void Add(std::unique_ptr<TComprobante> AComponent);
    virtual void Remove(TComprobante* AComponent);
    // The items of a composite, in order (empty for a single item).
    virtual std::vector<TComprobante*> Comprobantes();
    virtual void ActualizarEstado(const QString& Estado, bool EstadoPorDesc);
    virtual void Enviar();
    virtual void Recibir();
    // Items whose send is written back together (the documents of one envelope) share this key; empty for an item
    // written alone.
    virtual QString ClaveEnvioConjunto() { return QString(); }
    // Writes the send of `Items` (this item first, all with its key) in one transaction. False when it could not:
    // then nothing of it was written and each item is written alone.
    virtual bool EnviarConjunto(const std::vector<TComprobante*>& Items)
    {
        Q_UNUSED(Items);
        return false;
    }

    QString PDF_FileName() { return GetPDF_FileName(); }

    // Rewrites the amount fields of ImgTyp (ActualizarImagenTexto) with the item's amounts and the document's
    // instalments (GVA46).
    void ActualizarImagen();

    // The load statement for this item (sales document, dispatch guide or restaurant dispatch guide).
    QString SentenciaCargaDatos() const;

protected:
    // Loads the logged user's certificate for today (the environment's UsuarioNombre; none raises "No existe un
    // certificado definido, para la fecha actual y el usuario logueado al sistema."), reads the stored row
    // (AbrirConsulta refusing an empty result: "No existe información para consultar."), and fills XmlComp with the
    // customer copy of the stored DTE signed with that certificate (its RUT as RutEnvia), XmlTimbre, ImgTyp and the
    // amounts. The certificate's temporary file is gone when it returns.
    virtual void CargarDatosComprobante();
    TCustomADODataSet* fdstConsulta = nullptr;

private:
    // A value given as bytes is decoded on its first read as text (then only the text is kept).
    mutable QString FXmlComp;
    mutable QString FXmlTimbre;
    mutable QByteArray FXmlCompCp1252;
    mutable QByteArray FXmlTimbreCp1252;
    struct TTramo {
        QString Archivo;
        qint64 Desde = -1;
        qint64 Largo = 0;
        size_t Huella = 0;
    };
    mutable TTramo FXmlCompTramo;
    QString FHuellaTimbre;
    QString FHuellaComp;
    QString FImgTyp;
    TDTEFolio FDTEFolio;
    bool FCargando = false;
    void CargarSiVacio(const QString& Valor);
};

// While a list of items is alive (one run), the logged user's certificate for the customer copies is read from the
// database, written to its private file and opened once, and kept for the run's next items (same connection, user
// and day); when the last list is freed it is dropped with its file, so the next run reads the row again. An item
// filled with no list alive reads it for itself, as always.
class TComprobantes : public TComprobante {
public:
    TComprobantes();
    ~TComprobantes() override;
    TComprobantes(const TComprobantes&) = delete;
    TComprobantes& operator=(const TComprobantes&) = delete;

    void Add(std::unique_ptr<TComprobante> AComponent) override;
    // Takes the item out of the list and frees it.
    void Remove(TComprobante* AComponent) override;
    std::vector<TComprobante*> Comprobantes() override;
    // Passes both to the items whose type takes a batch-wide state (uTiposDTE: not the invoices 33 and 34).
    void ActualizarEstado(const QString& Estado, bool EstadoPorDesc) override;
    // Each item's Enviar / Recibir, then that item's XmlComp and ImgTyp are emptied. Enviar leaves out the items
    // already written by EscribirEnvio.
    void Enviar() override;
    void Recibir() override;

    // The write-back of each uploaded envelope as soon as its answer is in, inside the send (asked by the batch
    // manager, whose transaction the send runs in): the send road hands EscribirEnvio the envelope's items, and
    // Enviar afterwards writes only the others.
    void SetEscrituraPorEnvio(bool v) { FEscrituraPorEnvio = v; }
    bool EscrituraPorEnvio() const { return FEscrituraPorEnvio; }
    // Writes the send of these items of the list (one envelope's, consecutive) as Enviar writes them, now; once
    // written, their signed DTE, stamp and print image are let go (read from the database if asked for again).
    void EscribirEnvio(const std::vector<TComprobante*>& Items);

    int Count() const { return static_cast<int>(FComponentList.size()); }
    // Frees every item and empties the list.
    void Clear();
    bool HayComprobantes() const { return !FComponentList.empty(); }
    TComprobante* Item(int Index) const { return FComponentList.at(static_cast<size_t>(Index)).get(); }

private:
    std::vector<std::unique_ptr<TComprobante>> FComponentList;
    bool FEscrituraPorEnvio = false;
    std::unordered_set<const TComprobante*> FEscritos;  // written by EscribirEnvio
};

// The hash a stretch of an envelope file is checked against (SetXmlCompEnArchivo).
size_t HuellaTramo(const QByteArray& Bytes);
// Windows-1252 bytes as the UTF-8 bytes of their text (DecodeCp1252(Bytes).toUtf8()).
QByteArray Cp1252AUtf8(const QByteArray& Bytes);
// Frees the envelope file kept from the last stretch read (the write-back calls it when it is done).
void OlvidarArchivoDeEnvio();
// How many times this process has read the logged user's certificate for a customer copy (tests).
int CertificadosDeCopiaLeidos();

// The temporary folder + Nombre with every "/" replaced by "_".
QString ObtenerArchivoTemporal(const QString& Nombre);
// The temporary folder + "RtaCLI" (+ "/" + Sub when Sub is not empty).
QString ObtenerDirectorioRtaCLI(const QString& Sub);
// The result lines of the last run, one program-wide list.
QStringList& ListaResultados();
