#pragma once
// TDulanImages: the product logos of the touch screens, by their resource names "DULANSOLO" (the restaurant
// product), "VANDRELSOLO" (the ERP product line) and "KOLVYSOLO" (the product family). The pictures are the
// program's own resources: those of the image repository (forms/imagenes), looked up under these names. A logo
// that is missing or not a picture fails with EResNotFound or EInvalidGraphic and the label keeps its picture.

#include "platform/rtl/Exceptions.h"

#include <QString>

class QLabel;

OVLN_DECLARE_EXCEPTION(EResNotFound, Exception)

class TDulanImages {
public:
    TDulanImages() = delete;
    static void GetDulanImage(QLabel* anImage);
    static void GetVandrelImage(QLabel* anImage);
    static void GetKolvyImage(QLabel* anImage);
    // A logo by its resource name.
    static void CargarLogo(QLabel* anImage, const QString& aRecurso);
    // The program resource that holds a logo (empty for an unknown name).
    static QString RutaLogo(const QString& aRecurso);
};
