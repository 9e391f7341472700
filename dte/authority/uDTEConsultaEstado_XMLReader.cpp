#include "dte/authority/uDTEConsultaEstado_XMLReader.h"

#include "dte/authority/UDTEResponesUpLoadClass.h"

std::unique_ptr<TDTEConsultaEstado> TDTEConsultaEstado_XMLReader::ReadXMLFromString(const QString& xmlConsultaEstado)
{
    // The text arrives already decoded (the SOAP answer is Unicode), so it is read as UTF-8 whatever its
    // declaration says: an accented GLOSA then reads as written.
    const xml::Document doc = ParsearRespuestaSII(xmlConsultaEstado.toUtf8(), QByteArrayLiteral("UTF-8"));
    const xml::Element hdr = PrimerElementoCalificado(doc.Root(), QStringLiteral("SII:RESP_HDR"));
    if (hdr.IsNull())
        throw EConsultaEstadoSII(QStringLiteral("La respuesta del SII no contiene el elemento SII:RESP_HDR"));

    auto resultado = std::make_unique<TDTEConsultaEstado>();
    for (const xml::Element& hijo : hdr.Children()) {
        const QString nombre = hijo.QualifiedName();
        if (nombre == QLatin1String("ESTADO"))
            resultado->Estado = hijo.Text();
        else if (nombre == QLatin1String("GLOSA_ESTADO") || nombre == QLatin1String("GLOSA"))
            resultado->Glosa = hijo.Text();
        else if (nombre == QLatin1String("ERR_CODE"))
            resultado->Err_Code = hijo.Text();
        else if (nombre == QLatin1String("GLOSA_ERR"))
            resultado->Glosa_Err = hijo.Text();
        else if (nombre == QLatin1String("NUM_ATENCION"))
            resultado->Num_Atencion = hijo.Text();
    }
    return resultado;
}
