// The one check of a document's own data that the send road and the books both ask.
#include "dte/model/uRevisionDocumento.h"

#include <gtest/gtest.h>

// The books: a receipt is spared the RUT only; the send road: a receipt goes to the generic receiver without a name.
TEST(RevisionDocumento, ElClienteSinRutONombreDetieneElDocumentoSalvoEnBoletasYAnulados)
{
    const QString rut = QStringLiteral("Debe asignarle un R.U.T. al cliente");
    const QString razon = QStringLiteral("Debe asignarle una razón social al cliente");
    struct Caso {
        const char* Rut;
        const char* Razon;
        bool Anulado;
        int Tipo;
        QStringList Motivos;       // the books
        QStringList MotivosEnvio;  // the send road
    };
    const Caso casos[] = {
        {"11111111-1", "Cliente", false, 33, {}, {}},
        {" ", "Cliente", false, 33, {rut}, {rut}},
        // What the writer makes of an empty RUT is no RUT either: the send road reads the model, the book the row.
        {"00000000-0", "Cliente", false, 34, {rut}, {rut}},
        {"0", "Cliente", false, 56, {rut}, {rut}},
        {"1-9", "Cliente", false, 33, {}, {}},  // a wrong RUT is the schema's and the authority's to refuse
        {"", " ", false, 33, {rut, razon}, {rut, razon}},
        {"11111111-1", "", false, 52, {razon}, {razon}},
        {"11111111-1", "", false, 61, {razon}, {razon}},
        // A receipt: the book asks its customer's name, not its RUT; it is sent to the generic receiver without one.
        {"", "Cliente", false, 39, {}, {}},
        {"", "", false, 39, {razon}, {}},
        {"0", " ", false, 41, {razon}, {}},
        {"", "", true, 33, {}, {}},  // an annulled document is never refused
        {"", "", true, 39, {}, {}},
    };
    for (const Caso& c : casos) {
        EXPECT_EQ(MotivosRechazoDocumento(QString::fromUtf8(c.Rut), QString::fromUtf8(c.Razon), c.Anulado, c.Tipo),
                  c.Motivos)
            << c.Rut << "/" << c.Razon << "/" << c.Tipo;
        if (!c.Anulado) {
            EXPECT_EQ(MotivosRechazoDocumentoEnvio(QString::fromUtf8(c.Rut), QString::fromUtf8(c.Razon), c.Tipo),
                      c.MotivosEnvio)
                << c.Rut << "/" << c.Razon << "/" << c.Tipo;
        }
    }
}
