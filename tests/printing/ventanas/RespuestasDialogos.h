#pragma once
// The answers a test gives to the dialogs of a listing window's print action, in the order the dialogs come: the
// destination chooser (by the destination's letter), a save dialog, a print dialog, or a cancel. A dialog more or
// one less than answered fails the test.

#include "controls/uControlesEntorno.h"
#include "printing/ventanas/UFrmDestinosExportacion.h"
#include "printing/ventanas/UMenuDestinosExportacion.h"
#include "printing/ventanas/UQxFlatListView.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QListView>
#include <QPrintDialog>
#include <QPrinter>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace componentesprueba {

class TRespuestas {
public:
    using TPaso = std::function<int(QDialog&)>;
    TRespuestas()
    {
        SetEjecutorDialogos([this](QDialog& d) {
            if (FPasos.empty()) {
                ADD_FAILURE() << "un diálogo de más: " << d.metaObject()->className();
                return int(QDialog::Rejected);
            }
            TPaso paso = std::move(FPasos.front());
            FPasos.pop_front();
            return paso(d);
        });
    }
    ~TRespuestas()
    {
        SetEjecutorDialogos({});
        EXPECT_TRUE(FPasos.empty()) << FPasos.size() << " diálogos no vinieron";
    }
    TRespuestas(const TRespuestas&) = delete;
    TRespuestas& operator=(const TRespuestas&) = delete;

    // The chooser: the destination's letter.
    TRespuestas& Destino(Qt::Key aTecla)
    {
        FPasos.push_back([aTecla](QDialog& d) {
            auto* f = qobject_cast<TFrmDestinosExportacion*>(&d);
            EXPECT_NE(f, nullptr);
            if (!f)
                return int(QDialog::Rejected);
            QTest::keyClick(f->Menu().ListView().View(), aTecla);
            return f->result();
        });
        return *this;
    }
    TRespuestas& Cancelar()
    {
        FPasos.push_back([](QDialog&) { return int(QDialog::Rejected); });
        return *this;
    }
    TRespuestas& Archivo(const QString& aRuta)
    {
        FPasos.push_back([aRuta](QDialog& d) {
            auto* f = qobject_cast<QFileDialog*>(&d);
            EXPECT_NE(f, nullptr);
            if (!f)
                return int(QDialog::Rejected);
            f->setDirectory(QFileInfo(aRuta).absolutePath());
            f->selectFile(QFileInfo(aRuta).fileName());
            return int(QDialog::Accepted);
        });
        return *this;
    }
    TRespuestas& Impresora(const QString& aNombre)
    {
        FPasos.push_back([aNombre](QDialog& d) {
            auto* p = qobject_cast<QPrintDialog*>(&d);
            EXPECT_NE(p, nullptr);
            if (!p)
                return int(QDialog::Rejected);
            p->printer()->setPrinterName(aNombre);
            p->printer()->setCopyCount(2);
            return int(QDialog::Accepted);
        });
        return *this;
    }

private:
    std::deque<TPaso> FPasos;
};

}  // namespace componentesprueba
