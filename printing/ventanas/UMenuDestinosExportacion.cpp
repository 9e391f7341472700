#include "printing/ventanas/UMenuDestinosExportacion.h"

#include <QIcon>
#include <QWidget>

TMenuDestinosExportacion::TMenuDestinosExportacion(QWidget* aContainer, TDestinoDeExportacionProcedure aProcedure)
    : FListView(new TListViewDestinosExportacion(aContainer)), FDestinoDeExportacionProcedure(std::move(aProcedure))
{
    FListView->SetOneLineWithSelectionStyle();
    FListView->SetCursor(Qt::PointingHandCursor);
    FListView->OnPressEnterKey = [this](int v) { DoDestinoDeExportacionSelectedItemProcedure(TDestinoExportacion(v)); };
    FListView->OnItemClick = [this](int v) {
        FListView->SelectValue(v);
        DoDestinoDeExportacionSelectedItemProcedure(TDestinoExportacion(v));
    };
    FListView->OnHoverChange = [this](int v) { FListView->SelectValue(v); };
    FListView->OnExit = [this] {
        if (FListView->HasSelected())
            FListView->HoverIndex(FListView->SelectedIndex());
    };
    FListView->OnHotKeyDown = [this](int aKey, Qt::KeyboardModifiers aShift) { HotKeyDown(aKey, aShift); };
}

void TMenuDestinosExportacion::AddDestino(TDestinoExportacion aDestino)
{
    QPixmap icono;
    try {
        icono = QxRepositoryImages().CreateIcon(ImageEnumDestino(aDestino), is32p).pixmap(32, 32);
    } catch (const std::exception&) {
        icono = QPixmap();
    }
    FListView->Add(int(aDestino), TitleText(aDestino), icono);
}

void TMenuDestinosExportacion::SelectDestino(TDestinoExportacion aDestino)
{
    if (!FListView->Contains(int(aDestino)))
        return;
    FListView->SelectValue(int(aDestino));
    FListView->HoverValue(int(aDestino));
}

void TMenuDestinosExportacion::SelectFirst()
{
    if (FListView->IsEmpty())
        return;
    FListView->SelectIndex(0);
    FListView->HoverIndex(0);
}

QList<TDestinoExportacion> TMenuDestinosExportacion::Destinos() const
{
    QList<TDestinoExportacion> out;
    for (int v : FListView->ValueList())
        out << TDestinoExportacion(v);
    return out;
}

void TMenuDestinosExportacion::HotKeyDown(int aKey, Qt::KeyboardModifiers aShift)
{
    if (aShift & (Qt::ControlModifier | Qt::AltModifier))
        return;
    if (aKey == Qt::Key_F10) {
        if (FListView->HasSelected())
            DoDestinoDeExportacionSelectedItemProcedure(Selected());
        return;
    }
    const TDestinoExportacion d = DestinoDeTecla(aKey);
    if (d == deNone || !FListView->Contains(int(d)) || !FListView->ValueEnabled(int(d)))
        return;
    FListView->SelectValue(int(d));
    DoDestinoDeExportacionSelectedItemProcedure(d);
}

void TMenuDestinosExportacion::DoDestinoDeExportacionSelectedItemProcedure(TDestinoExportacion aDestino)
{
    if (FDestinoDeExportacionProcedure)
        FDestinoDeExportacionProcedure(aDestino);
}
