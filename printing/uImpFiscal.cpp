/*
 * Loads the fiscal controller's port and model once, when the object is built, so later changes to
 * the machine settings are not seen by it.
 */
#include "printing/uImpFiscal.h"

TMngImpFiscal::TMngImpFiscal() : Rec(std::make_unique<TRegistry>(HKEY_LOCAL_MACHINE))
{
    try {
        if (!Rec->OpenKeyReadOnly(QStringLiteral("\\SOFTWARE\\Zelvo\\Kolvy2000\\CF")))
            return;  // no controller configured
        // An absent value reads as 0, which makes Available() false.
        const auto leer = [this](const QString& name) { return Rec->ValueExists(name) ? Rec->ReadInteger(name) : 0; };
        FCOM = leer(QStringLiteral("Com"));
        FMODELO = leer(QStringLiteral("Modelo"));
    } catch (const Exception&) {
        throw Exception(QStringLiteral("Error en la Lectura de la Configuracion del Contolador fiscal"));
    }
}

TMngImpFiscal::~TMngImpFiscal() = default;
