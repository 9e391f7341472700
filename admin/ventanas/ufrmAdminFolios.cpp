/*
 * Edits one folio book (talonario): its number range, next number, print target and electronic
 * document options. The base form builds the controls in its constructor; FormCreate then makes
 * the data module through a virtual factory, wires its callbacks and loads or inserts the book.
 * MostrarTalonario copies dataset to screen and GuardarPantalla copies screen to dataset, so a
 * reload must follow a save if typed values are to survive. AsignarFolio brings in a folio range,
 * and AceptarDatos validates, saves and closes. The sales form adds expiry dates and an encoded
 * next number; the purchase form hides the mail option.
 */
#include "admin/ventanas/ufrmAdminFolios.h"

#include "admin/uDmAdminTalonarios.h"
#include "admin/ventanas/ufrmSeleccionadorFolios.h"
#include "dte/sending/uDTEComprobantes.h"
#include "foundation/UDulanException.h"
#include "foundation/uQxWriteToLog.h"
#include "gui/uAbrirEnEscritorio.h"
#include "gui/uAplicarMascaras.h"
#include "gui/uKolvyMessageBox.h"
#include "platform/print/Printers.h"
#include "platform/rtl/Exceptions.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Confirmar takes this one result as consent, so closing the box with a different result counts as
// a refusal.
constexpr int Si = 6;
constexpr int Aviso = 0x30;
constexpr int Pregunta = 0x24;  // Yes/No with the question icon

// Accepts a null pointer as well as a null field and gives an empty string for both, so callers
// can pass the result of FindField directly.
QString Fecha(const TField* f)
{
    return f && !f->IsNull() ? FormatDateTime(QStringLiteral("dd/mm/yyyy"), f->AsDateTime()) : QString();
}

// Zero stands for "no date": blank text, the bare separators of an empty masked box and text that
// does not parse all return it. Callers therefore test for a value above 0.
TDateTime LeerFecha(const QString& texto)
{
    TDateTime d = 0;
    const QString t = texto.trimmed();
    if (t.isEmpty() || t == u"//" || !TryStrToDate(t, d))
        return 0;
    return d;
}

}  // namespace

// An aIdTalonario of 0 means a new book and a positive one an existing book. The dialogs are held
// in replaceable callables so the logic that uses them does not depend on a real dialog. The data
// module does not exist yet at this point, so nothing here may touch FdmAdminFolios.
TfrmAdminFolios::TfrmAdminFolios(QWidget* aOwner, db::Connection* aConexion, const TConfigAdminFolios& aConfig,
                                 int aIdTalonario)
    : TfrmAncestroProcesoERP(aOwner), FConexion(aConexion), FConfig(aConfig), FIdTalonario(aIdTalonario)
{
    setObjectName(QStringLiteral("frmAdminFolios"));
    setWindowTitle(QStringLiteral("Administrador de Folios"));
    ElegirArchivoXml = [this] {
        return QFileDialog::getOpenFileName(this, QStringLiteral("Archivo de folios"), QString(),
                                            QStringLiteral("XML Files(*.xml)"));
    };
    ElegirImagen = [this] {
        QString filtro = QStringLiteral("Formulario preimpreso(*.bmp *.jpg)");
        // Passing the address of filtro makes the image filter the one selected at opening,
        // although the all-files filter is listed first.
        return QFileDialog::getOpenFileName(this, QStringLiteral("Imagen del formulario"), QString(),
                                            QStringLiteral("Todos los archivos(*);;") + filtro, &filtro);
    };
    ElegirImpresora = [this] {
        QStringList nombres;
        for (const print::PrinterInfo& p : print::Printers())
            nombres << p.Name;
        bool ok = false;
        const QString elegida = QInputDialog::getItem(this, QStringLiteral("Destino de impresión"),
                                                      QStringLiteral("Impresora:"), nombres, 0, false, &ok);
        // Cancelling gives an empty string, which the button handler takes as "keep the current
        // printer".
        return ok ? elegida : QString();
    };
    EjecutarModal = [](TfrmAncestroInicialERP& f) { return f.showModal(); };
    CrearControles();
}

TfrmAdminFolios::~TfrmAdminFolios() = default;

// Hoy, when set, replaces the system date. DateOf drops its time part so that expiry checks
// compare whole days.
TDateTime TfrmAdminFolios::FechaHoy() const { return Hoy ? DateOf(Hoy()) : Date(); }

void TfrmAdminFolios::Avisar(const QString& aTexto) const
{
    KolvyMessageBoxActiveForm(aTexto, QStringLiteral("Atención"), Aviso);
}

bool TfrmAdminFolios::Confirmar(const QString& aTexto) const
{
    return KolvyMessageBoxActiveForm(aTexto, QStringLiteral("Confirmar"), Pregunta) == Si;
}

// Runs from the constructor, so it can only build and connect; values arrive later from
// MostrarTalonario. The order of the form rows matters, because the sales form inserts its own
// rows by index.
void TfrmAdminFolios::CrearControles()
{
    pagPaginas = new QTabWidget(this);
    FPrincipal = new QWidget(pagPaginas);
    FForma = new QFormLayout(FPrincipal);
    const auto numero = [this](const char* nombre) {
        auto* e = new QLineEdit(FPrincipal);
        e->setObjectName(QString::fromLatin1(nombre));
        e->setMaxLength(8);
        // The pattern also accepts an empty box, so emptiness has to be tested separately before
        // saving. The validator is a child of the edit and is destroyed with it.
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,8}")), e));
        return e;
    };
    edtDocumento = new QLineEdit(FPrincipal);
    edtDocumento->setObjectName(QStringLiteral("edtDocumento"));
    edtDocumento->setReadOnly(true);
    speTalonario = new QSpinBox(FPrincipal);
    speTalonario->setObjectName(QStringLiteral("speTalonario"));
    speTalonario->setRange(1, 9999);
    edtDescripcion = new QLineEdit(FPrincipal);
    edtDescripcion->setObjectName(QStringLiteral("edtDescripcion"));
    edtDescripcion->setMaxLength(30);
    speSucursal = new QSpinBox(FPrincipal);
    speSucursal->setObjectName(QStringLiteral("speSucursal"));
    speSucursal->setRange(0, 99);
    edtDestino = new QLineEdit(FPrincipal);
    edtDestino->setObjectName(QStringLiteral("edtDestino"));
    auto* btnDestino = new QPushButton(QStringLiteral("Buscar..."), FPrincipal);
    btnDestino->setObjectName(QStringLiteral("btnBuscarDestino"));
    auto* filaDestino = new QHBoxLayout;
    filaDestino->addWidget(edtDestino);
    filaDestino->addWidget(btnDestino);
    edtDesde = numero("edtDesde");
    edtHasta = numero("edtHasta");
    edtProximo = numero("edtProximo");
    speRenglones = new QSpinBox(FPrincipal);
    speRenglones->setObjectName(QStringLiteral("speRenglones"));
    speRenglones->setRange(1, 60);
    FForma->addRow(QStringLiteral("Documento:"), edtDocumento);
    FForma->addRow(QStringLiteral("Talonario:"), speTalonario);
    FForma->addRow(QStringLiteral("Descripción:"), edtDescripcion);
    FForma->addRow(QStringLiteral("Puesto de facturación:"), speSucursal);
    FForma->addRow(QStringLiteral("Destino de impresión:"), filaDestino);
    FForma->addRow(QStringLiteral("Primer número habilitado:"), edtDesde);
    FForma->addRow(QStringLiteral("Último número habilitado:"), edtHasta);
    FForma->addRow(QStringLiteral("Próximo número a emitir:"), edtProximo);
    FForma->addRow(QStringLiteral("Cantidad de iteraciones:"), speRenglones);

    auto* grupo = new QGroupBox(QStringLiteral(" Documentos electrónicos "), FPrincipal);
    auto* capa = new QVBoxLayout(grupo);
    chkImprime = new QCheckBox(QStringLiteral("Imprime documento"), grupo);
    chkImprime->setObjectName(QStringLiteral("chkImprime"));
    chkMail = new QCheckBox(QStringLiteral("Envía documento por correo electrónico"), grupo);
    chkMail->setObjectName(QStringLiteral("chkMail"));
    capa->addWidget(chkImprime);
    capa->addWidget(chkMail);
    capa->addWidget(
        new QLabel(QStringLiteral("Ubicación y nombre de imagen del formulario preimpreso (*.bmp, *.jpg)"), grupo));
    edtImagen = new QLineEdit(grupo);
    edtImagen->setObjectName(QStringLiteral("edtImagen"));
    auto* btnImagen = new QPushButton(QStringLiteral("Buscar..."), grupo);
    btnImagen->setObjectName(QStringLiteral("btnBuscarImagen"));
    auto* filaImagen = new QHBoxLayout;
    filaImagen->addWidget(edtImagen);
    filaImagen->addWidget(btnImagen);
    capa->addLayout(filaImagen);
    auto* conexion = new QGroupBox(QStringLiteral(" Tipo de conexión con SII "), grupo);
    auto* capaConexion = new QHBoxLayout(conexion);
    rbnEnLinea = new QRadioButton(QStringLiteral("En línea"), conexion);
    rbnDiferido = new QRadioButton(QStringLiteral("Diferido"), conexion);
    capaConexion->addWidget(rbnEnLinea);
    capaConexion->addWidget(rbnDiferido);
    capa->addWidget(conexion);
    FForma->addRow(grupo);
    pagPaginas->addTab(FPrincipal, QStringLiteral("Principal"));

    grdFolios = new QTableWidget(pagPaginas);
    grdFolios->setObjectName(QStringLiteral("grdFolios"));
    grdFolios->setColumnCount(6);
    // The last two columns have no heading because they hold the clickable view and delete texts
    // that ClickFolio handles as columns 4 and 5.
    grdFolios->setHorizontalHeaderLabels({QStringLiteral("Primer número"), QStringLiteral("Último número"),
                                          QStringLiteral("Fecha autorización"), QStringLiteral("Fecha importación"),
                                          QString(), QString()});
    grdFolios->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdFolios->verticalHeader()->hide();
    grdFolios->horizontalHeader()->setStretchLastSection(true);
    pagPaginas->addTab(grdFolios, QStringLiteral("Folios"));
    setCentralWidget(pagPaginas);

    actAsignarFolio = new QAction(QStringLiteral("Asignar folio..."), this);
    actAsignarFolio->setObjectName(QStringLiteral("actAsignarFolio"));
    // insertAction places the new action before actAceptar, so the accept button must already be
    // on the toolbar.
    BarraUtiles()->insertAction(actAceptar, actAsignarFolio);
    RegistrarAccion(actAsignarFolio);
    connect(actAsignarFolio, &QAction::triggered, this, [this] { AsignarFolio(); });
    connect(btnImagen, &QPushButton::clicked, this, [this] {
        const QString archivo = ElegirImagen ? ElegirImagen() : QString();
        if (!archivo.isEmpty())
            edtImagen->setText(archivo);
    });
    connect(btnDestino, &QPushButton::clicked, this, [this] {
        const QString impresora = ElegirImpresora ? ElegirImpresora() : QString();
        if (!impresora.isEmpty())
            edtDestino->setText(impresora);
        (edtDesde->isEnabled() ? static_cast<QWidget*>(edtDesde) : speRenglones)->setFocus();
    });
    // Leaving a range box pads its number to eight digits: "123" becomes "00000123", while a blank
    // box stays blank. In a new book the first number is also copied to the next number, replacing
    // what was there. setText does not emit editingFinished, so the handler does not trigger
    // itself.
    for (QLineEdit* e : {edtDesde, edtHasta})
        connect(e, &QLineEdit::editingFinished, this, [this, e] {
            if (!e->text().trimmed().isEmpty())
                e->setText(e->text().trimmed().rightJustified(8, u'0'));
            if (e == edtDesde && FIdTalonario == 0)
                edtProximo->setText(edtDesde->text());
        });
    connect(grdFolios, &QTableWidget::cellClicked, this, [this](int f, int c) { ClickFolio(f, c); });
    resize(560, 620);
    SetModoEdit(true);
}

// The data module has no window of its own and reports through these callbacks. They capture this
// form, so the module must not call them after the form is gone. Range messages also move the
// focus to the box to correct; the duplicate-number and next-number messages leave it where it
// was.
void TfrmAdminFolios::EnlazarEventos()
{
    TdmAdminFolios& dm = *FdmAdminFolios;
    dm.OnPreguntarSiEditaRangoTalonario = [this] {
        return Confirmar(QStringLiteral("¿Desea aplicar este rango de folios a varios talonarios?"));
    };
    dm.OnMensajeRangoHastaInvalido = [this](const QString& d, const QString& h) {
        Avisar(QStringLiteral("El último número habilitado debe ser mayor a %1 y menor a %2 ").arg(d, h));
        edtHasta->setFocus();
    };
    dm.OnMensajeRangoDesdeInvalido = [this](const QString& d, const QString& h) {
        Avisar(QStringLiteral("El primer número habilitado debe ser mayor a %1 y menor a %2 ").arg(d, h));
        edtDesde->setFocus();
    };
    dm.OnMensajeRangoConInterseccion = [this] {
        Avisar(
            QStringLiteral("El rango elegido ya está siendo utilizado en parte o en su totalidad en otro talonario."));
        edtDesde->setFocus();
    };
    dm.OnMensajeRangoAgotado = [this] {
        Avisar(QStringLiteral("El rango de folios fue asignado en su totalidad a uno o más talonarios. No es posible "
                              "utilizar el folio elegido. Elija otro archivo de folios (xml)."));
        edtDesde->setFocus();
    };
    dm.OnMensajeRangoInvalido = [this] {
        Avisar(QStringLiteral("El valor desde debe ser inferior al hasta."));
        edtDesde->setFocus();
    };
    dm.OnMensajeTalonarioExistente = [this] {
        Avisar(QStringLiteral("Existe talonario con igual número, reasigne el número de talonario."));
    };
    dm.OnMensajeProximoFueraDeRango = [this] {
        Avisar(QStringLiteral("El próximo número a emitir no está incluido en el rango de valores ingresados (Primer "
                              "número / Último número)."));
    };
}

// The order matters: the module gets its settings and callbacks before it loads data, so it
// already runs with them while loading. MostrarTalonario comes after both branches because it only
// reads what the datasets then hold.
void TfrmAdminFolios::FormCreate()
{
    TfrmAncestroProcesoERP::FormCreate();
    FdmAdminFolios = CrearDataModule();
    FdmAdminFolios->AsignaFolioAutomaticamente = FConfig.AsignaFolioAutomaticamente;
    FdmAdminFolios->FolioModoCentralizado = FConfig.FolioModoCentralizado;
    FdmAdminFolios->ModuloRestaurante = FConfig.ModuloRestaurante;
    EnlazarEventos();
    if (FIdTalonario > 0) {
        FdmAdminFolios->ConsultarTalonario(FIdTalonario);
        speTalonario->setEnabled(false);
        // The edit permission is asked with the TALONARIO number of the loaded record, not with
        // FIdTalonario, which is the key used to find that record.
        const bool habilita = FdmAdminFolios->HabilitaEdicionRangos(
            FdmAdminFolios->dstTalonarios.FieldByName(QStringLiteral("TALONARIO"))->AsInteger());
        HabilitarRangos(habilita, false);
        FdmAdminFolios->SetDesdeHastaFromFolio();
    } else {
        FdmAdminFolios->Insert();
        // A new book starts with its range locked; the boxes open only if the folio loaded by
        // AsignarFolio allows it.
        HabilitarRangos(false, false);
    }
    MostrarTalonario();
    // The branch comes from a property of the module, not from a dataset field, so neither
    // MostrarTalonario nor GuardarPantalla handles it. AceptarDatos copies it back.
    speSucursal->setValue(FdmAdminFolios->Sucursal);
    // Gives the module the starting numbers as shown on screen; blank text converts to 0. Proximo
    // also serves as the value AceptarDatos returns to when saving throws.
    FdmAdminFolios->RangoNroDesde = edtDesde->text().toLongLong();
    FdmAdminFolios->RangoNroHasta = edtHasta->text().toLongLong();
    FdmAdminFolios->Proximo = edtProximo->text().toLongLong();
}

void TfrmAdminFolios::FormShow()
{
    TfrmAncestroProcesoERP::FormShow();
    // The editor accepts or cancels one book: the list's actions are not its own.
    for (QAction* a : {actNuevo, actEditar, actEliminar, actBuscar, actFirst, actPrior, actNext, actLast, actImprimir,
                       actActualizar})
        a->setVisible(false);
    SetModoEdit(true);
    ActualizarAcciones();
}

void TfrmAdminFolios::HabilitarRangos(bool aDesdeHasta, bool aProximo)
{
    edtDesde->setEnabled(aDesdeHasta);
    edtHasta->setEnabled(aDesdeHasta);
    edtProximo->setEnabled(aProximo);
}

// Passes on the same three settings the data module received, so both work in the same mode. The
// caller owns the returned form; AsignarFolio holds it in a unique_ptr.
TfrmSeleccionadorFolios* TfrmAdminFolios::CrearSeleccionadorFolios(QWidget* aOwner)
{
    auto* f = TfrmAncestroInicialERP::Crear<TfrmSeleccionadorFolios>(aOwner, FConexion);
    f->AsignaFolioAutomaticamente = FConfig.AsignaFolioAutomaticamente;
    f->FolioModoCentralizado = FConfig.FolioModoCentralizado;
    f->ModuloRestaurante = FConfig.ModuloRestaurante;
    return f;
}

// Replaces typed values with those of the dataset, which is why AsignarFolio calls GuardarPantalla
// before it gets here. Fields are looked up with FindField, so a column the dataset lacks shows as
// blank instead of raising an error.
void TfrmAdminFolios::MostrarTalonario()
{
    const TDataSet& t = FdmAdminFolios->dstTalonarios;
    const auto texto = [&t](const QString& n) {
        const TField* f = t.FindField(n);
        return f ? f->AsString().trimmed() : QString();
    };
    const QString tipo = texto(QStringLiteral("T_DOC_DTE"));
    QString descripcion;
    TDataSet& tipos = FdmAdminFolios->dstTipoComp;
    // Walks the document types until the code matches. If there is no match the description stays
    // empty, and a type "33" would show as "33 - ".
    if (!tipo.isEmpty() && tipos.Active())
        for (tipos.First(); !tipos.Eof(); tipos.Next())
            if (tipos.FieldByName(QStringLiteral("t_doc_dte"))->AsString().trimmed() == tipo) {
                descripcion = tipos.FieldByName(QStringLiteral("desc_dte"))->AsString().trimmed();
                break;
            }
    edtDocumento->setText(tipo.isEmpty() ? QString() : tipo + QStringLiteral(" - ") + descripcion);
    // Blank or non-numeric text converts to 0 and is raised to 1, the lowest number the spin box
    // accepts.
    speTalonario->setValue(std::max(1, texto(QStringLiteral("TALONARIO")).toInt()));
    edtDescripcion->setText(texto(FdmAdminFolios->CampoDescripcion()));
    edtDestino->setText(texto(QStringLiteral("DESTINO")));
    edtDesde->setText(texto(QStringLiteral("NRO_DESDE")));
    edtHasta->setText(texto(QStringLiteral("NRO_HASTA")));
    // Goes through a virtual method because the sales form stores this number encoded and must
    // decode it for display.
    edtProximo->setText(ProximoMostrado(texto(QStringLiteral("PROXIMO"))));
    // Keeps the value within the spin box limits: a stored 0 shows as 1 and a stored 75 as 60, and
    // that adjusted value is what the next save writes.
    speRenglones->setValue(std::clamp(texto(QStringLiteral("RENGLONES")).toInt(), 1, 60));
    // The flag may come from a numeric or a boolean column, so a non-zero number and the text
    // "True" both count as checked.
    chkImprime->setChecked(texto(QStringLiteral("IMP_DE")).toInt() != 0 || texto(QStringLiteral("IMP_DE")) == u"True");
    chkMail->setChecked(texto(QStringLiteral("MAIL_DE")).toInt() != 0 || texto(QStringLiteral("MAIL_DE")) == u"True");
    // For type 52 the box is locked but still shows the stored value, and GuardarPantalla still
    // writes it back.
    chkMail->setEnabled(tipo != u"52");
    edtImagen->setText(texto(QStringLiteral("DI_IMG_TYP")));
    const QString metodo = texto(QStringLiteral("MET_CON_DE"));
    rbnEnLinea->setChecked(metodo == u"L");
    // Whatever is not "L", a blank included, shows as deferred, so saving a book with no method
    // stores "D".
    rbnDiferido->setChecked(metodo != u"L");
    MostrarFolios();
}

// Moves the screen values into the record buffer without posting them. Edit is called only from
// browse state, so a record already being inserted or edited continues as it is.
void TfrmAdminFolios::GuardarPantalla()
{
    TdmAdminFolios& dm = *FdmAdminFolios;
    TDataSet& t = dm.dstTalonarios;
    if (t.State() == dsBrowse)
        t.Edit();
    const auto poner = [&t](const QString& n, const Variant& v) {
        if (TField* f = t.FindField(n)) {
            // A checkbox value bound for a non-boolean column is stored as 1 or 0, the numeric
            // form that MostrarTalonario reads back.
            if (v.Type() == VarType::Boolean && f->DataType() != ftBoolean)
                f->SetAsInteger(v.ToBool() ? 1 : 0);
            else
                f->SetAsVariant(v);
        }
    };
    poner(QStringLiteral("TALONARIO"), speTalonario->value());
    poner(dm.CampoDescripcion(), edtDescripcion->text().trimmed());
    poner(QStringLiteral("DESTINO"), edtDestino->text().trimmed());
    // A blank number box leaves the stored value untouched instead of clearing it; the same holds
    // for the last and next numbers below.
    if (!edtDesde->text().trimmed().isEmpty())
        poner(QStringLiteral("NRO_DESDE"), dm.FormatearNumero(edtDesde->text()));
    if (!edtHasta->text().trimmed().isEmpty())
        poner(QStringLiteral("NRO_HASTA"), dm.FormatearNumero(edtHasta->text()));
    if (!edtProximo->text().trimmed().isEmpty())
        poner(QStringLiteral("PROXIMO"), ProximoGuardado(edtProximo->text()));
    poner(QStringLiteral("RENGLONES"), speRenglones->value());
    poner(QStringLiteral("IMP_DE"), chkImprime->isChecked());
    poner(QStringLiteral("MAIL_DE"), chkMail->isChecked());
    poner(QStringLiteral("DI_IMG_TYP"), edtImagen->text().trimmed());
    poner(QStringLiteral("MET_CON_DE"), rbnEnLinea->isChecked() ? QStringLiteral("L") : QStringLiteral("D"));
}

// Rebuilds the grid in dataset order. ClickFolio depends on that order, since it turns a grid row
// back into a record position.
void TfrmAdminFolios::MostrarFolios()
{
    TDataSet& m = FdmAdminFolios->mdstFolios;
    // Emptied before the Active test, so a closed dataset leaves no stale rows on screen.
    grdFolios->setRowCount(0);
    if (!m.Active())
        return;
    // The loop runs to the end of the dataset, so the current record is remembered and restored.
    // The sales form reads the authorisation date from that record right after this method.
    const TBookmark actual = m.GetBookmark();
    for (m.First(); !m.Eof(); m.Next()) {
        const int fila = grdFolios->rowCount();
        grdFolios->insertRow(fila);
        grdFolios->setItem(fila, 0, new QTableWidgetItem(m.FieldByName(QStringLiteral("FOLIO_DES"))->AsString()));
        grdFolios->setItem(fila, 1, new QTableWidgetItem(m.FieldByName(QStringLiteral("FOLIO_HAS"))->AsString()));
        grdFolios->setItem(fila, 2, new QTableWidgetItem(Fecha(m.FieldByName(QStringLiteral("FECHA_AUT")))));
        grdFolios->setItem(fila, 3, new QTableWidgetItem(Fecha(m.FieldByName(QStringLiteral("FECHA_XML")))));
        grdFolios->setItem(fila, 4, new QTableWidgetItem(m.FieldByName(QStringLiteral("VerXML"))->AsString()));
        grdFolios->setItem(fila, 5, new QTableWidgetItem(m.FieldByName(QStringLiteral("Eliminar"))->AsString()));
    }
    if (m.BookmarkValid(actual))
        m.GotoBookmark(actual);
}

void TfrmAdminFolios::ClickFolio(int aFila, int aColumna)
{
    TDataSet& m = FdmAdminFolios->mdstFolios;
    // Only columns 4 and 5 act on a click; the range and date columns are ignored, as is a row
    // with no matching record.
    if (aColumna < 4 || aFila < 0 || aFila >= m.RecordCount())
        return;
    m.First();
    // Makes the clicked record current: for row 2, First and then two steps forward reach the
    // third record. The export and the deletion below both work on this position.
    m.MoveBy(aFila);
    try {
        if (aColumna == 4) {
            // The authorisation is shown by the desktop from a private temporary file.
            const QString nombre = QStringLiteral("FOLIO_") +
                                   m.FieldByName(QStringLiteral("T_DOC_DTE"))->AsString().trimmed() +
                                   m.FieldByName(QStringLiteral("FOLIO_DES"))->AsString() + QStringLiteral(".xml");
            const QString ruta = ObtenerArchivoTemporal(nombre);
            QFile archivo(ruta);
            if (!archivo.open(QIODevice::WriteOnly | QIODevice::Truncate))
                throw Exception(QStringLiteral("No se pudo escribir el archivo %1.").arg(ruta));
            archivo.write(m.FieldByName(QStringLiteral("XML_FOLIO"))->AsString().toLatin1());
            // Closing flushes the buffered text to disk, so the program opened next finds the
            // complete file.
            archivo.close();
            AbrirEnEscritorioAvisando(ruta, this);
        } else {
            // The call takes no argument to say which folio to remove, so it depends on the record
            // made current above. The whole book is then shown again, range boxes as well as grid.
            FdmAdminFolios->EliminarFolioTemporal();
            MostrarTalonario();
        }
    } catch (const std::exception& e) {
        QString texto;
        TranslateExc(e, texto);
        Avisar(texto);
    }
}

// Checks the permission first, so a refused request changes nothing. It then saves the screen to
// the record buffer, obtains a folio from the selector or from an XML file, lets the module load
// it, and redraws. Cancelling a dialog loads no folio, but the screen values have by then been
// copied to the buffer.
void TfrmAdminFolios::AsignarFolio()
{
    TdmAdminFolios& dm = *FdmAdminFolios;
    const TDataSet& t = dm.dstTalonarios;
    TLibroAAsignar libro;
    libro.Nuevo = FIdTalonario == 0;
    libro.TipoDte = t.FieldByName(QStringLiteral("T_DOC_DTE"))->AsString();
    // Taken from the screen because the stored PROXIMO of a sales book is encoded; the last number
    // is stored plainly and can come from the dataset.
    libro.Proximo = edtProximo->text().toLongLong();
    libro.NroHasta = t.FieldByName(QStringLiteral("NRO_HASTA"))->AsString().trimmed().toLongLong();
    if (const TField* vto = t.FindField(QStringLiteral("FECHA_VTO")); vto && !vto->IsNull())
        libro.FechaVto = vto->AsDateTime();
    try {
        // The module is asked only for an existing book under automatic assignment; in other cases
        // the field keeps its initial value.
        if (!libro.Nuevo && FConfig.AsignaFolioAutomaticamente)
            libro.TieneParametroAsignacion = !dm.TalonarioNoAutomatizado(speTalonario->value());
        const TPermisoAsignarFolio permiso = PermiteAsignarFolio(libro, FConfig.AsignaFolioAutomaticamente, FechaHoy());
        if (permiso != TPermisoAsignarFolio::Permitido) {
            Avisar(MensajeAsignarFolio(permiso));
            return;
        }
        GuardarPantalla();
        bool habilita = false;
        if (FConfig.FolioModoCentralizado || FConfig.AsignaFolioAutomaticamente) {
            std::unique_ptr<TfrmSeleccionadorFolios> selector(CrearSeleccionadorFolios(this));
            // The kind of book is told by the concrete class of the data module that
            // CrearDataModule returned.
            selector->EsVentas = dynamic_cast<TdmAdminFoliosVtas*>(&dm) != nullptr;
            selector->Consultar();
            // Consultar has to run first, as the count is read from its result. With nothing to
            // offer, the user gets a message instead of an empty list.
            if (selector->CantidadFolios == 0) {
                Avisar(QStringLiteral("NO EXISTEN FOLIOS PARA ASIGNAR."));
                return;
            }
            if (EjecutarModal(*selector) != 1)
                return;
            // Remembered until AceptarDatos hands it to GrabarTalonario. The XML file path below
            // does not set it.
            FIdFolioUtilizado = selector->IdFolio;
            // The path is empty because the XML text and its limits come from the selector. The
            // last argument is true only when automatic assignment is on without centralised mode.
            dm.CargarFolio(QString(), habilita, selector->XmlFolio, selector->FolioDesde, selector->FolioHasta,
                           !FConfig.FolioModoCentralizado);
            HabilitarRangos(habilita, habilita);
        } else {
            const QString archivo = ElegirArchivoXml ? ElegirArchivoXml() : QString();
            if (archivo.isEmpty())
                return;
            dm.CargarFolio(archivo, habilita);
            // Unlike the selector branch, a folio from a file opens or locks only the range and
            // leaves the next number box as it was.
            HabilitarRangos(habilita, edtProximo->isEnabled());
        }
        MostrarTalonario();
    } catch (const std::exception& e) {
        QString texto;
        TranslateExc(e, texto);
        ManagedLog().Write(ltAudit, QStringLiteral("TfrmAdminFolios.AsignarFolio: ") + texto);
        Avisar(texto);
    }
}

// Checks the form's own rules, copies the screen to the record and to the module's properties, and
// then validates and saves. FCerrada becomes true only after a successful save, and
// DespuesDeAceptar uses it to tell whether the window must stay editable.
void TfrmAdminFolios::AceptarDatos()
{
    FCerrada = false;
    if (!ValidarAntesDeAceptar())
        return;
    TdmAdminFolios& dm = *FdmAdminFolios;
    // Read before it is overwritten below, so that a failed save can put the old next number back.
    const qint64 proximoAnterior = dm.Proximo;
    try {
        GuardarPantalla();
        dm.Sucursal = speSucursal->value();
        dm.RangoNroDesde = edtDesde->text().toLongLong();
        dm.RangoNroHasta = edtHasta->text().toLongLong();
        dm.Proximo = edtProximo->text().toLongLong();
        // The short circuit prevents saving when the range check fails. No message is shown here;
        // the callbacks set in EnlazarEventos are the module's way to explain a refusal.
        if (!dm.ValidarRango() || !dm.GrabarTalonario(FIdFolioUtilizado))
            return;
    } catch (const std::exception& e) {
        QString texto;
        TranslateExc(e, texto);
        ManagedLog().Write(ltAudit, QStringLiteral("TfrmAdminFolios.Aceptar: ") + texto);
        Avisar(texto);
        dm.Proximo = proximoAnterior;
        // The old number is padded to match the other boxes: 57 returns as "00000057". This
        // happens only after an exception, not after a plain refusal.
        edtProximo->setText(QString::number(proximoAnterior).rightJustified(8, u'0'));
        return;
    }
    FCerrada = true;
    SetModalResult(1);
    close();
}

void TfrmAdminFolios::DespuesDeAceptar()
{
    // A refused accept keeps the window in edit mode.
    if (!FCerrada)
        SetModoEdit(true);
}

// Tolerates a missing data module or a closed dataset. Cancel is called only while a record is
// being edited or inserted, and the modal result 2 tells the caller this apart from the 1 of a
// successful save.
void TfrmAdminFolios::CancelarDatos()
{
    if (FdmAdminFolios && FdmAdminFolios->dstTalonarios.Active() &&
        (FdmAdminFolios->dstTalonarios.State() == dsEdit || FdmAdminFolios->dstTalonarios.State() == dsInsert))
        FdmAdminFolios->dstTalonarios.Cancel();
    FCerrada = true;
    SetModalResult(2);
    close();
}

// --- Sales books ----------------------------------------------------------------------------------------------------

std::unique_ptr<TdmAdminFolios> TfrmAdminFoliosVtas::CrearDataModule()
{
    return std::make_unique<TdmAdminFoliosVtas>(FConexion);
}

// The date boxes are made before the base method runs, because that method calls the overridden
// MostrarTalonario, which fills them.
void TfrmAdminFoliosVtas::FormCreate()
{
    setObjectName(QStringLiteral("frmAdminFoliosVtas"));
    edtFechaAut = new QLineEdit(FPrincipal);
    edtFechaAut->setObjectName(QStringLiteral("edtFechaAut"));
    edtFechaAut->setReadOnly(true);
    edtFechaVto = new QLineEdit(FPrincipal);
    edtFechaVto->setObjectName(QStringLiteral("edtFechaVto"));
    // With this mask an untouched box returns "//", the text LeerFecha treats as no date.
    edtFechaVto->setInputMask(QStringLiteral("99/99/9999;_"));
    CursorAlPrimerLibre(edtFechaVto);
    // The base form has nine rows before the electronic documents group, numbered 0 to 8.
    // Inserting at 9 and 10 puts both dates between the iterations box and that group, so adding a
    // base row above means changing these indexes.
    FForma->insertRow(9, QStringLiteral("Fecha de autorización:"), edtFechaAut);
    FForma->insertRow(10, QStringLiteral("Fecha de vencimiento:"), edtFechaVto);
    TfrmAdminFolios::FormCreate();
}

void TfrmAdminFoliosVtas::MostrarTalonario()
{
    TfrmAdminFolios::MostrarTalonario();
    if (!edtFechaVto)
        return;
    const TDataSet& t = FdmAdminFolios->dstTalonarios;
    const QString tipo = t.FieldByName(QStringLiteral("T_DOC_DTE"))->AsString().trimmed();
    const TDataSet& m = FdmAdminFolios->mdstFolios;
    // Uses the folio that is current after the base method has restored the position. With no
    // folio the pointer is null and the box is left blank.
    const TField* fechaAut = m.Active() && !m.IsEmpty() ? m.FieldByName(QStringLiteral("FECHA_AUT")) : nullptr;
    edtFechaAut->setText(Fecha(fechaAut));
    if (tipo.isEmpty())
        return;
    edtFechaVto->setText(Fecha(t.FindField(QStringLiteral("FECHA_VTO"))));
    edtFechaVto->setEnabled(!TipoSinVencimiento(tipo));
    // The limit calculated from the authorisation date is kept for ValidarAntesDeAceptar. Without
    // such a date the previous value remains.
    if (fechaAut && !fechaAut->IsNull())
        FFechaVtoTalonario = TQxDTEGeneradorFechaVto::CalcularFechaVencimiento(fechaAut->AsDateTime());
}

// A locked expiry box leaves the stored date alone, while an open one with blank or unreadable
// text clears it.
void TfrmAdminFoliosVtas::GuardarPantalla()
{
    TfrmAdminFolios::GuardarPantalla();
    if (TField* vto = FdmAdminFolios->dstTalonarios.FindField(QStringLiteral("FECHA_VTO"));
        vto && edtFechaVto->isEnabled()) {
        const TDateTime d = LeerFecha(edtFechaVto->text());
        if (d > 0)
            vto->SetAsDateTime(d);
        else
            vto->Clear();
    }
}

// Runs before AceptarDatos copies anything to the record, so a refusal here leaves the buffer as
// it was. A missing date always stops the save, while the other two controls let the user go on
// after confirming.
bool TfrmAdminFoliosVtas::ValidarAntesDeAceptar()
{
    if (edtDesde->text().trimmed().isEmpty() || edtHasta->text().trimmed().isEmpty() ||
        edtProximo->text().trimmed().isEmpty()) {
        Avisar(QStringLiteral("Debe asignar un folio."));
        return false;
    }
    const QString tipo = FdmAdminFolios->dstTalonarios.FieldByName(QStringLiteral("T_DOC_DTE"))->AsString();
    // The controls are handled in the order received. If there are several questions, each needs a
    // yes, and the first refusal returns the focus to the expiry date.
    for (TControlVencimiento c :
         ControlesVencimiento(tipo, LeerFecha(edtFechaVto->text()), FFechaVtoTalonario, FechaHoy())) {
        bool sigue = true;
        switch (c) {
        case TControlVencimiento::FaltaFecha:
            Avisar(QStringLiteral("Debe ingresar una fecha de vencimiento."));
            sigue = false;
            break;
        case TControlVencimiento::ExcedeCaf:
            sigue = Confirmar(QStringLiteral("La fecha ingresada excede la validez del CAF. Si ingresa DTEs para este "
                                             "talonario, serán rechazados por el SII. ¿Confirma?"));
            break;
        case TControlVencimiento::Vencido:
            sigue = Confirmar(QStringLiteral(
                "Talonario vencido. Si ingresa DTEs para este talonario, serán rechazados por el SII. ¿Confirma?"));
            break;
        case TControlVencimiento::Ninguno:
            break;
        }
        if (!sigue) {
            edtFechaVto->setFocus();
            return false;
        }
    }
    return true;
}

// Text that cannot be decoded is shown as stored, so one unreadable number does not prevent the
// book from opening.
QString TfrmAdminFoliosVtas::ProximoMostrado(const QString& AGuardado) const
{
    const QString t = AGuardado.trimmed();
    if (t.isEmpty())
        return t;
    try {
        return DecodificarProximoNumero(t, FdmAdminFolios->ClaveProximo());
    } catch (const Exception&) {
        return t;
    }
}

// The inverse of ProximoMostrado. Both must use the same key from ClaveProximo, or saved numbers
// would no longer decode.
QString TfrmAdminFoliosVtas::ProximoGuardado(const QString& ANumero)
{
    return CodificarProximoNumero(ANumero, FdmAdminFolios->ClaveProximo());
}

// --- Purchase-side books --------------------------------------------------------------------------------------------

std::unique_ptr<TdmAdminFolios> TfrmAdminFoliosCompras::CrearDataModule()
{
    return std::make_unique<TdmAdminFoliosCompras>(FConexion);
}

void TfrmAdminFoliosCompras::FormCreate()
{
    setObjectName(QStringLiteral("frmAdminFoliosCompras"));
    // The box is hidden, not removed: the base form still loads and saves it, so the stored mail
    // flag is carried through unchanged.
    chkMail->hide();
    TfrmAdminFolios::FormCreate();
}
