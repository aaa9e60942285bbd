#pragma once

#include "providers/CProviderRef.h"
#include "records/CSMS.h"
#include "records/Cellulare.h"
#include "shell/widgets/interfaces/CommandHandler.h"
#include "shell/widgets/interfaces/CompositionPage.h"
#include "shell/widgets/interfaces/QueuePage.h"

#include <QDateTime>
#include <QWidget>

#include <memory>
#include <optional>

class CRubricaList;
class CTestoEdit;
class MainWindow;
class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QLineEdit;
class QPushButton;

// The page on which messages are written, addressed and queued. It owns the providers of
// settings.cfg and the copy of the one in use; the message template, the phone book, the options
// and the counters are the main window's, read and written through it.
class CComposizionePage : public QWidget, public CompositionPage, public CommandHandler
{
    Q_OBJECT
public:
    explicit CComposizionePage(MainWindow& main);
    ~CComposizionePage() override;

    // CompositionPage
    ProviderList providers() const override { return m_providers; }
    std::optional<Cellulare> primoContattoSelezionato() const override;
    bool providerRichiedeLogin() const override;
    void testoModificato() override { RefreshParts(); }
    void aggiornaControlli() override { toControls(); }

    bool gestisciComando(int id) override;

    // A message of the queue taken up again for editing.
    void LoadMessage(const CSMS& messaggio) override;
    // Counts and colours the text again with the provider, subject and options now in force.
    void RefreshParts();
    // "Accoda il/gli SMS".
    void QueueMessages();
    // A choice in the provider box.
    void SelectProvider(int indice);

    const CProvider* currentProvider() const override { return m_currentProvider.get(); }
    bool destinatarioTemporaneo() const { return m_destinatarioTemporaneo; }
    const Cellulare& tempRecipient() const { return m_tempRecipient; }
    QDateTime orarioInvio() const;

    // The controls, for the tests and the screenshots.
    QComboBox* boxProvider() const { return m_provider; }
    QComboBox* boxArgomento() const { return m_argomento; }
    CTestoEdit* testo() const { return m_testo; }
    CRubricaList* lista() const { return m_lista; }
    QCheckBox* boxTemporaneo() const { return m_temporaneo; }
    QCheckBox* boxCopiaMittente() const { return m_copiaMittente; }
    QLineEdit* campoNome() const { return m_nome; }
    QLineEdit* campoPrefissoInt() const { return m_prefissoInt; }
    QLineEdit* campoPrefissoOp() const { return m_prefissoOp; }
    QLineEdit* campoNumero() const { return m_numero; }
    QDateTimeEdit* campoData() const { return m_data; }
    QDateTimeEdit* campoOra() const { return m_ora; }
    QPushButton* pulsanteAccoda() const { return m_accoda; }
    QPushButton* pulsanteOraCorrente() const { return m_oraCorrente; }

protected:
    bool eventFilter(QObject* oggetto, QEvent* evento) override;
    void showEvent(QShowEvent* evento) override;
    void hideEvent(QHideEvent* evento) override;

private:
    void costruisci();
    void avvia();
    void toControls();
    void fromControls();
    void abilitaTemporaneo();
    void rendiCorrente(const CProvider& provider);
    int indiceProvider(const QByteArray& nome) const;
    void impostaOrario(const QDateTime& quando);
    void contatoriSelezione();
    void accoda(const CSMS& messaggio);
    void menuRubrica(const QPoint& punto);
    void menuModifica(const QPoint& puntoGlobale);

    MainWindow& m_main;
    ProviderList m_providers;
    std::unique_ptr<CProvider> m_currentProvider;
    bool m_destinatarioTemporaneo = false;
    bool m_copiaMittenteAttiva = false;
    Cellulare m_tempRecipient;
    // The rules the text box counts with now; the box is told again only when they change, so a
    // keystroke is counted once.
    CSMS m_regole;
    const CProvider* m_regoleProvider = nullptr;
    bool m_regoleColori = true;
    bool m_regoleDate = false;
    // The maximum as it was before the subject fit check raised it, and the value it raised it
    // to; empty while the maximum is the provider's or the user's own.
    struct Innalzamento
    {
        qint32 prima = 0;
        qint32 dopo = 0;
    };
    std::optional<Innalzamento> m_innalzato;
    bool m_caricando = false; // a message is being loaded: its text is counted once, at the end

    QComboBox* m_provider = nullptr;
    QComboBox* m_argomento = nullptr;
    CTestoEdit* m_testo = nullptr;
    QDateTimeEdit* m_data = nullptr;
    QDateTimeEdit* m_ora = nullptr;
    QPushButton* m_oraCorrente = nullptr;
    QCheckBox* m_copiaMittente = nullptr;
    QPushButton* m_accoda = nullptr;
    CRubricaList* m_lista = nullptr;
    QCheckBox* m_temporaneo = nullptr;
    QLineEdit* m_nome = nullptr;
    QLineEdit* m_prefissoInt = nullptr;
    QLineEdit* m_prefissoOp = nullptr;
    QLineEdit* m_numero = nullptr;
};
