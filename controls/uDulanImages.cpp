/*
 * Puts a product logo into a label: each product's method passes its resource name to CargarLogo,
 * which gets the path from RutaLogo, loads the picture and only then touches the label.
 */
#include "controls/uDulanImages.h"

#include <QFile>
#include <QLabel>
#include <QPixmap>

QString TDulanImages::RutaLogo(const QString& aRecurso)
{
    // The logos are pictures of the image repository; they are served under these names without a second copy.
    static const std::pair<const char*, const char*> logos[] = {
        {"DULANSOLO", ":/imagenes/big/ieLogoDulan.png"},
        {"VANDRELSOLO", ":/imagenes/big/ieLogoVandrel.png"},
        {"KOLVYSOLO", ":/imagenes/big/ieLogoKolvy.png"},
    };
    // The comparison is exact, case included; an unknown name gives an empty path, which
    // CargarLogo reports as EResNotFound.
    for (const auto& [nombre, ruta] : logos)
        if (aRecurso == QLatin1String(nombre))
            return QString::fromLatin1(ruta);
    return QString();
}

void TDulanImages::CargarLogo(QLabel* anImage, const QString& aRecurso)
{
    const QString ruta = RutaLogo(aRecurso);
    if (ruta.isEmpty() || !QFile::exists(ruta))
        throw EResNotFound(QStringLiteral("No se encontró el recurso %1").arg(aRecurso));
    QPixmap logo;
    if (!logo.load(ruta, "PNG"))
        throw EInvalidGraphic(QStringLiteral("El recurso %1 no es una imagen PNG válida").arg(aRecurso));
    // With a null label the logo is still looked up and loaded, so a missing or unreadable one
    // raises all the same.
    if (anImage)
        anImage->setPixmap(logo);
}

void TDulanImages::GetDulanImage(QLabel* anImage) { CargarLogo(anImage, QStringLiteral("DULANSOLO")); }

void TDulanImages::GetVandrelImage(QLabel* anImage) { CargarLogo(anImage, QStringLiteral("VANDRELSOLO")); }

void TDulanImages::GetKolvyImage(QLabel* anImage) { CargarLogo(anImage, QStringLiteral("KOLVYSOLO")); }
