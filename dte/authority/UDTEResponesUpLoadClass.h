#pragma once
// Readers of the upload service's answer (RECEPCIONDTE) and of the upload-state answer by its codes, plus the
// parsing helpers shared by the readers of the authority's answers.

#include "platform/xml/Dom.h"

#include <QString>
#include <QStringList>

// What the upload service's answer says of the file: the authority's own answer (RECEPCIONDTE with a numeric
// STATUS) or anything else, which says nothing of what became of the upload.
struct TRecepcionUpload {
    bool EsRespuestaSII = false;
    int Status = -1;
    QString TrackId;  // as written (not checked)

    // The authority took the file and gave a track id.
    bool Recibido() const { return EsRespuestaSII && Status == 0 && !TrackId.isEmpty(); }
    // The authority says it did not take the file.
    bool NoRecibido() const { return EsRespuestaSII && Status != 0; }
};

// An upload answer for a result line: the authority's refusal by its STATUS and what that code means ("El SII no
// recibió el archivo: STATUS 5, envío no autenticado"); any other text as it is, on one line and cut
// (dte::ResumenRespuestaSII). Never the answer's XML.
QString TextoRecepcionUpload(const QString& AXmlResponse);

class TDTEResponesUpLoadClass {
public:
    TDTEResponesUpLoadClass() = delete;

    // Reads the answer without raising: a text that is not well-formed, without RECEPCIONDTE or without a numeric
    // STATUS in it is no answer of the authority's.
    static TRecepcionUpload LeerRecepcion(const QString& AXmlResponse);

    // The first RECEPCIONDTE element; among its children the first whose upper-cased name is "TRACKID" gives
    // ATrackID. True when ATrackID is not empty. Raises (xml::EXmlError) when the answer is not well-formed.
    static bool ObtenerTrackId(const QString& AXmlResponse, QString& ATrackID);

    // The upload state read by its codes: "EPR" reads the body's counters (ACEPTADOS, RECHAZADOS, REPAROS); other
    // codes set Estado and add their text from the table. True only for "EPR". A text that cannot be parsed
    // raises "Fallo en el parseo del response(<reason>)".
    static bool obtenerResponseSegunTrackID(const QString& xmlResponse, QString& Estado, QStringList& motivoRechazo);
};

// Parses an answer of the authority. With `codificacion` empty the document's own declaration decides; a text
// without a declared encoding that is not valid UTF-8 is read again as ISO-8859-1.
xml::Document ParsearRespuestaSII(const QByteArray& bytes, const QByteArray& codificacion = QByteArray());

// The first element at or below `desde`, in document order, whose qualified name (prefix as written) is `nombre`.
xml::Element PrimerElementoCalificado(const xml::Element& desde, const QString& nombre);
