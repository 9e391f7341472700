// The run counters: which state code counts where, and the description the automation pop-up shows.
#include "admin/uResumenDTE.h"

#include <gtest/gtest.h>

TEST(ResumenDTE, EachStateCodeCountsInItsCounter)
{
    struct Caso {
        QString Estado;
        int Aprobados, Enviados, Rechazados, SinCambios;
    };
    const Caso casos[] = {
        {QStringLiteral("A"), 1, 0, 0, 0}, {QStringLiteral("O"), 1, 0, 0, 0}, {QStringLiteral("S"), 0, 1, 0, 0},
        {QStringLiteral("R"), 0, 0, 1, 0}, {QStringLiteral("G"), 0, 0, 0, 1}, {QString(), 0, 0, 0, 1},
        {QStringLiteral("P"), 0, 0, 0, 0}, {QStringLiteral("D"), 0, 0, 0, 0}, {QStringLiteral("a"), 0, 0, 0, 0},
    };
    for (const Caso& c : casos) {
        TResumenDTE r;
        r.AddDTE(c.Estado);
        EXPECT_EQ(r.AprobadosSII(), c.Aprobados) << c.Estado.toStdString();
        EXPECT_EQ(r.EnviadosSII(), c.Enviados) << c.Estado.toStdString();
        EXPECT_EQ(r.RechazadosSII(), c.Rechazados) << c.Estado.toStdString();
        EXPECT_EQ(r.SinCambiosSII(), c.SinCambios) << c.Estado.toStdString();
        EXPECT_EQ(r.HuboProcesamiento(), c.Aprobados + c.Enviados + c.Rechazados + c.SinCambios > 0)
            << c.Estado.toStdString();
    }
}

TEST(ResumenDTE, DescriptionListsNonZeroCountersInFixedOrder)
{
    TResumenDTE r;
    EXPECT_EQ(r.Descripcion(), QStringLiteral("\r\n"));
    EXPECT_FALSE(r.HuboProcesamiento());

    r.SetDTEImpresos(2);
    r.SetMailsEnviados(1);
    r.AddDTE(QStringLiteral("G"));
    r.AddDTE(QStringLiteral("R"));
    r.AddDTE(QStringLiteral("A"));
    r.AddDTE(QStringLiteral("S"));
    r.AddDTE(QStringLiteral("S"));
    EXPECT_EQ(r.Descripcion(), QStringLiteral("\r\nDTE enviados: 2\r\nDTE aprobados: 1\r\nDTE rechazados: 1\r\n"
                                              "DTE pendientes de aprobación: 1\r\nMails enviados: 1\r\n"
                                              "DTE impresos: 2\r\n"));
    r.Clear();
    EXPECT_FALSE(r.HuboProcesamiento());
    EXPECT_EQ(r.Descripcion(), QStringLiteral("\r\n"));
}
