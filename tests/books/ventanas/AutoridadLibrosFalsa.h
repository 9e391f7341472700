// The authority's side of the book windows' tests: takes every book and answers each track id with Estado.
#pragma once

#include "books/udmLibro.h"

#include <QString>
#include <QStringList>

namespace librosprueba {

class AutoridadFalsa : public IEnvioLibros {
public:
    QString Estado = QStringLiteral("A");
    int Subidos = 0;
    bool EnviarLibro(const QString&, QString& TrackId, QString&) override
    {
        ++Subidos;
        TrackId = QStringLiteral("%1").arg(9000 + Subidos);
        return true;
    }
    bool ConsultarTrackId(const QString&, QString& Xml, QString& Est, QStringList&) override
    {
        Xml = QStringLiteral("<RESPUESTA/>");
        Est = Estado;
        return true;
    }
};

}  // namespace librosprueba
