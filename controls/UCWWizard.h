#pragma once
// The step-by-step wizard: a list of pages shown one at a time, a title area or a side picture, the navigation
// bar ("< &Atrás", " &Siguiente >", "&Terminar", "&Cancelar", help) and an optional list of steps on the left.
// Each page may veto leaving it forward or backward and tells whether it is complete.
//
// Pages join a wizard with InsertPage (or SetWizardControl); the holder calls loaded() once its pages are in, in
// place of the end of a form's loading: the first page set becomes active then.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;
class QStackedLayout;
class QToolButton;
class TWizardJw;

using TWizardQueryEvent = std::function<void(QObject* Sender, bool& Done)>;
enum TWizardButtonJw { wbHelp = 0x1, wbCancel = 0x2 };
using TWizardButtons = int;
enum TPictureAlign { alPTop, alPLeft };

class TWizardPageJw : public QWidget {
    Q_OBJECT
public:
    explicit TWizardPageJw(QWidget* parent = nullptr);
    ~TWizardPageJw() override;

    bool Include() const { return FInclude; }
    void SetInclude(bool v);
    int PageIndex() const;
    void SetPageIndex(int v);
    TWizardJw* WizardControl() const { return FWizardControl; }
    void SetWizardControl(TWizardJw* v);
    QString TopTitle;
    QString TopText;
    // The page's help context (0: none; the wizard then asks the page's parents).
    int HelpContext = 0;
    TWizardQueryEvent OnDoneQuery, OnNextClick, OnBackClick;
    // Done, unless OnDoneQuery says otherwise.
    bool DoneQuery();

private:
    friend class TWizardJw;
    bool FInclude = true;
    TWizardJw* FWizardControl = nullptr;
};

// The button bar (horizontal: an etched line along the top) or the list of steps.
class TWizardPanelJw : public QWidget {
    Q_OBJECT
public:
    TWizardPanelJw(TWizardJw* aWizard, bool aHorizontal, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    TWizardJw* FWizard;
    bool horizontal;
};

class TWizardJw : public QWidget {
    Q_OBJECT
public:
    explicit TWizardJw(QWidget* parent = nullptr);
    ~TWizardJw() override;

    TWizardPageJw* ActivePage() const { return FActivePage; }
    void SetActivePage(TWizardPageJw* aPage);
    TWizardPageJw* FirstPage() const { return FFirstPage; }
    void SetFirstPage(TWizardPageJw* aPage);
    int PageCount() const { return int(FPages.size()); }
    TWizardPageJw* GetPages(int i) const { return FPages.at(size_t(i)); }

    virtual void InsertPage(TWizardPageJw* Page);
    virtual void RemovePage(TWizardPageJw* Page);
    virtual void MovePage(int CurIndex, int NewIndex);
    TWizardPageJw* FindNextPage(TWizardPageJw* Page, bool GoForward, bool CheckInclude) const;
    void SelectNextPage(bool GoForward);
    void CheckDone();
    bool ItsOnFirstPage() const { return FFirstPage && FFirstPage == FActivePage; }
    bool Finished() const { return FFinished; }
    // The end of loading: the picture is laid out, the finish button captioned and the first page activated.
    void loaded();

    bool AllowProcessDefault() const { return FAllowProcessDefault; }
    void SetAllowProcessDefault(bool v);
    TWizardButtons Buttons() const { return FButtons; }
    void SetButtons(TWizardButtons v);
    const QString& CapFinishBtn() const { return FCapFinishBtn; }
    void SetCapFinishBtn(const QString& v);
    bool ViewSteps() const { return FViewSteps; }
    void SetViewSteps(bool v);
    bool ViewStepsChecked() const { return FViewStepsChecked; }
    void SetViewStepsChecked(bool v);
    int PanelListDim() const { return FPanelListDim; }
    void SetPanelListDim(int v);
    bool NextButtonByDefault() const { return FNextButtonByDefault; }
    void SetNextButtonByDefault(bool v);
    TPictureAlign PictureAlign() const { return FPictureAlign; }
    void SetPictureAlign(TPictureAlign v);
    QPixmap Picture() const;
    void SetPicture(const QPixmap& v);
    void SetEnabledJw(bool v);

    std::function<void(QObject*)> OnChange, OnChanging, OnFinishClick, OnCancelClick;
    std::function<bool(int Command, int Data, bool& CallHelp)> OnHelp;
    std::function<void(QLabel* Image)> AfterSetPictureAlign;

    QPushButton* FinishButton;
    QPushButton* BackButton;
    QPushButton* NextButton;
    QPushButton* CancelButton;
    QToolButton* HelpButton;
    QLabel* TopTitle;
    QLabel* TopText;
    QLabel* ImageLogo;
    QCheckBox* ChkListaPasos;
    TWizardPanelJw* PanelHorz;
    TWizardPanelJw* PanelList;

protected:
    bool event(QEvent* e) override;

private:
    friend class TWizardPageJw;
    friend class TWizardPanelJw;
    void PageIncludeChanged(TWizardPageJw* aPage);
    void BackClick();
    void NextClick();
    void FinishClick();
    void CancelClick();
    void HelpClick();
    void CerrarFormulario();
    void DisponerBarra();
    void MostrarPasos(bool aMostrar);
    void AplicarImagen();

    TWizardPageJw* FActivePage = nullptr;
    TWizardButtons FButtons = wbCancel;
    QString FCapFinishBtn = QStringLiteral("&Terminar");
    bool FFinished = false;
    TWizardPageJw* FFirstPage = nullptr;
    std::vector<TWizardPageJw*> FPages;
    QFrame* Bevel;
    bool FLoaded = false;
    QWidget* Panelaux;
    QWidget* PanelTop;
    QWidget* PanelRight;
    QStackedLayout* FPaginas;
    int FPanelListDim = 130;
    TPictureAlign FPictureAlign = alPLeft;
    bool FViewSteps = false;
    bool FViewStepsChecked = false;
    bool FAllowProcessDefault = true;
    bool FNextButtonByDefault = false;
    bool FDestruyendo = false;
    bool FListaMostrada = false;
};
