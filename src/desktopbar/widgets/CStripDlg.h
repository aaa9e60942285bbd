#pragma once

#include "desktopbar/widgets/CAppBarDlg.h"
#include "providers/CProvider.h"
#include "records/CRubrica.h"
#include "shell/widgets/interfaces/DesktopBar.h"

#include <memory>
#include <vector>

class CTestoEdit;
class MainWindow;
class RecipientModel;
class QComboBox;
class QMenu;
class QPushButton;

// Zelvabar: a thin bar across the top or bottom of the screen from which one text is queued for
// one contact of the phone book, without opening the main window.
class CStripDlg : public CAppBarDlg, public DesktopBar
{
    Q_OBJECT
public:
    static constexpr int kLarghezzaLogo = 113;
    static constexpr int kAltezzaLogo = 21;
    static constexpr int kLunghezzaTip = 79;

    explicit CStripDlg(MainWindow& main, std::unique_ptr<QtBarService> servizio = {});
    ~CStripDlg() override;

    QWidget* finestra() override { return this; }
    void ApplicaOpzioni(bool visibile, bool autoHide, int bordo, bool primoPiano) override;
    void DisponiControlli() override;
    void RicaricaDestinatari() override;

    // "Accoda!" (and Enter): queues the text for the chosen contact through the main window.
    void Accoda();
    // The recipient box's tip: name, description, number; at most 79 characters (the last ones).
    QString tipDestinatario() const;
    // The bar's context menu as it would pop up now, from the text box with the box's edit commands
    // as a submenu; the caller owns it.
    QMenu* creaMenuContestuale(bool conModifica = false);

    QComboBox* destinatari() const { return m_destinatari; }
    CTestoEdit* testo() const { return m_testo; }
    QPushButton* logo() const { return m_logo; }
    QPushButton* accoda() const { return m_accoda; }

    // Enter queues, Escape leaves the bar as it is.
    void accept() override { Accoda(); }
    void reject() override {}

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void mostraMenu(const QPoint& puntoGlobale, bool conModifica);
    const Cellulare* contattoScelto() const;
    // The provider and template the text is counted and coloured with, taken anew from the main
    // window (its provider may have been replaced since).
    void aggiornaRegole();
    // The ordinary window's place and width, kept in the registry from one start to the next.
    void ripristinaPosizione();
    void ricordaPosizione();

    MainWindow& m_main;
    QPushButton* m_logo = nullptr;
    QComboBox* m_destinatari = nullptr;
    RecipientModel* m_modello = nullptr;
    CTestoEdit* m_testo = nullptr;
    QPushButton* m_accoda = nullptr;
    std::vector<CRubrica::Posizione> m_posizioni; // item data indexes this
    std::unique_ptr<CProvider> m_provider;        // our own copy: the page's may go at any time
};
