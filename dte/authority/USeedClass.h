#pragma once
// Reader of the seed service's answer: a plain text search, no XML parsing.

#include <QString>

class TSeedClass {
public:
    TSeedClass() = delete;

    // Estado is the text between the first "<ESTADO>" and the first "</ESTADO>" after it. With "00" Seed is the
    // text between "<SEMILLA>" and "</SEMILLA>" and the result is True. "-1" and "-2" become their texts; any other
    // state (also none) stays as it is; the result is then False.
    static bool ObtenerValores(const QString& wsSeed, QString& Seed, QString& Estado);
};

// The text between the first `apertura` and the first `cierre` after it; empty when either is missing.
QString TextoEntre(const QString& Texto, const QString& apertura, const QString& cierre);
