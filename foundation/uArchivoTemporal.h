#pragma once
// Temporary-file guard: the file named is removed when the guard goes out of scope, on every path.

#include <QFile>
#include <QString>

class TArchivoTemporal {
public:
    explicit TArchivoTemporal(QString Ruta) : FRuta(std::move(Ruta)) {}
    ~TArchivoTemporal()
    {
        if (!FRuta.isEmpty())
            QFile::remove(FRuta);
    }
    TArchivoTemporal(const TArchivoTemporal&) = delete;
    TArchivoTemporal& operator=(const TArchivoTemporal&) = delete;

    const QString& Ruta() const { return FRuta; }

private:
    QString FRuta;
};
