#include "printing/ventanas/uPrntDestDlg.h"

#include "controls/UCWDialogs.h"

TPrntDestDlg::TPrntDestDlg(QObject* aOwner)
    : QObject(aOwner), FSaveDialog(new TSaveDialogJw(this)), FPrintDialog(new TPrintDialogJw(this))
{}

TPrntDestDlg::~TPrntDestDlg() = default;
