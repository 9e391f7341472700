#pragma once
// What the component printer's and the listing window's tests share: one offscreen Qt application, a folder of
// the test's own, a fixed clock, a recording message service, the private print server, the outside readers of
// the produced files (LectoresArchivos.h) and a listing table of invented rows.

#include "LectoresArchivos.h"
#include "VentanasPrueba.h"
#include "platform/print/PrintServer_support.h"

#include "gui/uKolvyMessageBox.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/MemData.h"
#include "platform/rtl/DateTime.h"
#include "printing/uPrinter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace componentesprueba {

// The program's own application object, as the windows' tests have it: it starts as the program does (the C
// library's numbers in the C form under any desktop locale, as the workbook writer needs them).
inline void AppPrueba() { ventanas::AppPrueba(); }

// This test's jobs of a printer with that title, all states (other tests print on the same queues at the same time).
inline int TrabajosDe(const QString& aImpresora, const QString& aTitulo) { return OwnJobsTitled(aImpresora, aTitulo); }

// Listing rows: code, name, amount (#,##0.00), flag.
struct TablaListado {
    TMemData t;
    TDataSource ds{&t};
    explicit TablaListado(int aFilas)
    {
        t.AddField<TStringField>(QStringLiteral("CODIGO"), 8)->SetDisplayLabel(QStringLiteral("Código"));
        t.AddField<TStringField>(QStringLiteral("NOMBRE"), 30)->SetDisplayLabel(QStringLiteral("Nombre"));
        t.AddField<TFloatField>(QStringLiteral("MONTO"))->SetDisplayFormat(QStringLiteral("#,##0.00;-#,##0.00"));
        t.AddField<TBooleanField>(QStringLiteral("ACTIVO"));
        t.Open();
        for (int i = 1; i <= aFilas; ++i) {
            t.Append();
            t.FieldByName(QStringLiteral("CODIGO"))->SetAsString(QStringLiteral("EMP%1").arg(i, 3, 10, QChar(u'0')));
            t.FieldByName(QStringLiteral("NOMBRE"))->SetAsString(QStringLiteral("Cliente de prueba %1").arg(i));
            t.FieldByName(QStringLiteral("MONTO"))->SetAsFloat(i * 1000.5);
            t.FieldByName(QStringLiteral("ACTIVO"))->SetAsBoolean(i % 2 == 0);
            t.Post();
        }
        t.First();
    }
};

class ComponentesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppPrueba();
        ASSERT_TRUE(FDir.isValid());
        St = UsePrintServer();
        ResetPrinter();
        Mensajes = std::make_shared<TServicioMensajesDesatendido>();
        Mensajes->EscribirSalida = false;
        SetServicioMensajes(Mensajes);
        // 5 March 2026 14:07, then one minute later at every reading: a date taken twice would show.
        SetClock([this] { return EncodeDateTime(2026, 3, 5, 14, 7, 0, 0) + FLecturas++ / 1440.0; });
    }
    void TearDown() override
    {
        SetClock({});
        SetServicioMensajes(nullptr);
        ResetPrinter();
    }
    QString Tmp(const QString& aNombre) const { return FDir.path() + u'/' + aNombre; }
    // Selects the printer of that name in the printer object.
    static bool SeleccionarCola(const QString& aNombre)
    {
        const int i = Printer().Printers().indexOf(aNombre);
        if (i >= 0)
            Printer().SetPrinterIndex(i);
        return i >= 0;
    }

    PrintServerState St;
    std::shared_ptr<TServicioMensajesDesatendido> Mensajes;
    int FLecturas = 0;

private:
    QTemporaryDir FDir;
};

}  // namespace componentesprueba
