#include "dte/reception/uDTEAdapterReciboMercaderia.h"

#include "dte/reception/uDTEAdapterEnvioMail.h"

#include "foundation/uQxWriteToLog.h"
#include "platform/rtl/Exceptions.h"

using namespace std::placeholders;

const QString DeclaracionLey19983 = QStringLiteral(
    "El acuse de recibo que se declara en este acto, de acuerdo a lo dispuesto en la letra b) del Art. 4, y la letra "
    "c) del Art. 5 de la Ley 19.983, acredita que la entrega de mercaderias o servicio(s) prestado(s) ha(n) sido "
    "recibido(s).");

TDTEAdapterReciboMercaderia::TDTEAdapterReciboMercaderia()
    : FSigner(std::make_unique<TDTESign>()), FDTEReciboMercaderias(std::make_unique<TDTEReciboMercaderias>()),
      FXMLWriter(std::make_unique<TDTEReciboMercaderias_XMLWriter>(FDTEReciboMercaderias.get()))
{
    FXMLWriter->OnSign = std::bind(&TDTESign::Sign, FSigner.get(), _1, _2, _3, _4);
}

bool TDTEAdapterReciboMercaderia::fill(const TDocumentos& Docs, const QString& certFileName, const QString& certPass,
                                       const QString& sRecinto, const QString& sRutFirmaRbo, QString& mailPath)
{
    try {
        FSigner->SetCertFilename(certFileName);
        FSigner->SetCertPassword(certPass);

        // Goods are acknowledged only for documents that were received; the schema wants at least one Recibo.
        QList<const TDocumento*> recibidos;
        for (int i = 0; i < Docs.Count(); ++i) {
            if (DocumentoRecibido(Docs, *Docs.GetDocumento(i)))
                recibidos.append(Docs.GetDocumento(i));
        }
        if (recibidos.isEmpty())
            throw EConvertError(QStringLiteral("El envío recibido no tiene documentos de los que acusar recibo."));

        TDTEREME_Caratula& car = FDTEReciboMercaderias->Caratula();
        car.RutResponde = Docs.rutDestinoCaratula;
        car.RutRecibe = Docs.rutEmisorCaratula;
        car.NmbContacto = Docs.DatosContacto.NmbContacto;
        car.FonoContacto = Docs.DatosContacto.FonoContacto;
        car.MailContacto = Docs.DatosContacto.MailContacto;

        for (const TDocumento* d : recibidos) {
            const TCabecera& c = d->cabecera;
            TDTEREME_DocumentoRecibo* r = FDTEReciboMercaderias->AddRecibo();
            r->TipoDoc = IntToTipoDTE(c.idDoc.tipoDTE);
            r->Folio = c.idDoc.folio;
            r->FchEmis = c.idDoc.fchEmis;
            r->RUTEmisor = c.emisor.rutEmisor;
            r->RUTRecep = c.receptor.rutRecep;
            r->MntTotal = MontoTotalRecibido(*d);
            r->Recinto = sRecinto;
            r->RutFirma = sRutFirmaRbo;
            r->Declaracion = DeclaracionLey19983;
        }

        mailPath = GuardarArchivoRespuesta(FworkDir, QStringLiteral("ReciboMercaderias"), car.RutResponde,
                                           QStringLiteral("reciboley19983.xml"),
                                           [this](const QString& Ruta) { FXMLWriter->WriteXMLToFile(Ruta); });
        return true;
    } catch (const Exception& e) {
        mailPath.clear();
        ManagedLog().Write(ltError, QStringLiteral("TDTEAdapterReciboMercaderia.fill"), e);
        return false;
    }
}
