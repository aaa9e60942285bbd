/*
 * Builds and drives the page where a message is written, given a provider, a time and recipients,
 * and queued. The working message is the template kept in the shared preferences: fromControls
 * copies the fields into it, toControls shows it, and RefreshParts brings the length limit, the
 * text box's counting rules and the counters into line with it. QueueMessages turns the template
 * into one queued message per recipient, while LoadMessage brings an existing message back into
 * the page. The current provider is a clone owned by the page, to which the text box holds a plain
 * pointer.
 */
#include "composition/widgets/CComposizionePage.h"

#include "composition/widgets/CTestoEdit.h"
#include "phonebook/widgets/CRubricaList.h"
#include "providers/CMailProvider.h"
#include "providers/LoadProviders.h"
#include "providers/SubjectOverhead.h"
#include "records/Clock.h"
#include "records/Codec.h"
#include "records/Prompter.h"
#include "shell/CPreferenze.h"
#include "shell/widgets/interfaces/MainWindow.h"
#include "shell/widgets/interfaces/TextCounters.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Functions: the translator is installed after static initialisation.
QString kAttenzione()
{
    return CComposizionePage::tr("Attenzione");
}
QString kNonEntra()
{
    return CComposizionePage::tr(
        "Argomento troppo lungo o lunghezza massima del messaggio troppo piccola...\nFai tu... ");
}

// The main menu's popups that follow the active page.
constexpr int kMenuModifica = 1;
constexpr int kMenuRubrica = 2;
constexpr int kMenuCoda = 3;

// Records hold their texts as Windows-1252 bytes and widgets hold QString. This converts for
// showing and testoMessaggio converts back for storing; a field that skips either would mix the
// two encodings.
QString testoUi(const QByteArray& b)
{
    return codec::fromWin1252(b);
}

QByteArray testoMessaggio(const QString& s)
{
    return codec::toWin1252(s);
}

// Setting a line edit to the text it already holds would still move its cursor to the end, which
// the user sees while typing.
void mostra(QLineEdit* campo, const QString& testo)
{
    if (campo->text() != testo)
        campo->setText(testo);
}

// Cuts a time down to the whole minute by taking away its own seconds: 12:34:56 loses 56 and gives
// 12:34:00.
QDateTime senzaSecondi(qint32 secondi)
{
    const QDateTime t = QDateTime::fromSecsSinceEpoch(secondi);
    return t.addSecs(-t.time().second());
}

} // namespace

// The page's own state is set first, then the widgets are built, then avvia fills them, because
// avvia already writes into the widgets.
CComposizionePage::CComposizionePage(MainWindow& main) : m_main(main)
{
    setObjectName(QStringLiteral("paginaComposizione"));
    m_tempRecipient.prefissoInt = "39";
    m_copiaMittenteAttiva = main.preferences().InviaCopiaMittente != 0;
    costruisci();
    avvia();
}

// Members are destroyed before the QWidget base deletes its children, so the current provider's
// clone would go while the text box still pointed to it.
CComposizionePage::~CComposizionePage()
{
    // The text box must not count with a provider that goes first.
    m_testo->impostaRegole(nullptr, m_main.preferences().modello, false);
}

// Connects the signals before avvia fills the fields. That works because activated, textEdited and
// clicked come only from the user, so values set by code do not run these handlers.
void CComposizionePage::costruisci()
{
    Prompter& prompter = m_main.prompter();

    m_provider = new QComboBox(this);
    m_provider->setObjectName(QStringLiteral("provider"));
    m_provider->setEditable(false);
    m_argomento = new QComboBox(this);
    m_argomento->setObjectName(QStringLiteral("argomento"));
    // Any subject can be typed; NoInsert keeps Return from adding it to the list.
    m_argomento->setEditable(true);
    m_argomento->setInsertPolicy(QComboBox::NoInsert);
    m_testo = new CTestoEdit(this);
    m_testo->setObjectName(QStringLiteral("testo"));
    // This field and m_ora each hold the complete date and time and differ only in the part they
    // display.
    m_data = new QDateTimeEdit(this);
    m_data->setObjectName(QStringLiteral("dataInvio"));
    m_data->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
    m_data->setCalendarPopup(true);
    m_ora = new QDateTimeEdit(this);
    m_ora->setObjectName(QStringLiteral("oraInvio"));
    m_ora->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    m_oraCorrente = new QPushButton(tr("imposta ora corrente"), this);
    m_copiaMittente = new QCheckBox(tr("Invia copia del messaggio al mittente"), this);
    m_accoda = new QPushButton(tr("Accoda il/gli SMS"), this);
    m_accoda->setAutoDefault(true);
    m_lista = new CRubricaList(prompter, this);
    m_lista->setObjectName(QStringLiteral("rubrica"));
    m_temporaneo = new QCheckBox(tr("Spedisci senza inserire in rubrica:"), this);
    m_nome = new QLineEdit(this);
    m_nome->setObjectName(QStringLiteral("nomeTemporaneo"));
    m_prefissoInt = new QLineEdit(this);
    m_prefissoInt->setObjectName(QStringLiteral("prefissoIntTemporaneo"));
    // The limits here and below also cut text set by code, since QLineEdit applies its maximum
    // length to setText too.
    m_prefissoInt->setMaxLength(3);
    m_prefissoOp = new QLineEdit(this);
    m_prefissoOp->setObjectName(QStringLiteral("prefissoOpTemporaneo"));
    m_prefissoOp->setMaxLength(3);
    m_numero = new QLineEdit(this);
    m_numero->setObjectName(QStringLiteral("numeroTemporaneo"));
    m_numero->setMaxLength(7);

    // The number fields are as wide as the digits they take in this font, the name has the rest.
    const auto larghezza = [](QLineEdit* campo, int caratteri) {
        // A field for 3 digits is as wide as five zeros, plus the frame on both sides and 8
        // pixels.
        const QFontMetrics fm(campo->font());
        campo->setFixedWidth(fm.horizontalAdvance(QString(caratteri + 2, QLatin1Char('0'))) +
                             2 * campo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);
    };
    larghezza(m_prefissoInt, 3);
    larghezza(m_prefissoOp, 3);
    larghezza(m_numero, 7);
    // A name needs room to be read even when the window is made as small as it goes.
    m_nome->setMinimumWidth(QFontMetrics(m_nome->font()).horizontalAdvance(QStringLiteral("Mario Rossi")));

    auto* etGestore = new QLabel(tr("&Gestore:"), this);
    // The letter after & in a label moves the focus to its buddy; a label alone has nothing to
    // focus.
    etGestore->setBuddy(m_provider);
    auto* etArgomento = new QLabel(tr("&Argomento:"), this);
    etArgomento->setBuddy(m_argomento);
    auto* etTesto = new QLabel(tr("Testo del messaggio:"), this);
    etTesto->setBuddy(m_testo);
    auto* etData = new QLabel(tr("Data Invio:"), this);
    etData->setBuddy(m_data);
    auto* etOra = new QLabel(tr("Ora Invio:"), this);
    etOra->setBuddy(m_ora);

    auto* sinistra = new QVBoxLayout;
    auto* scelte = new QGridLayout;
    scelte->addWidget(etGestore, 0, 0);
    scelte->addWidget(m_provider, 0, 1);
    scelte->addWidget(etArgomento, 1, 0);
    scelte->addWidget(m_argomento, 1, 1);
    scelte->setColumnStretch(1, 1);
    sinistra->addLayout(scelte);
    sinistra->addWidget(etTesto);
    // The text box takes the spare height of this column, as the phone book does in the other.
    sinistra->addWidget(m_testo, 1);
    auto* quando = new QGridLayout;
    quando->addWidget(etData, 0, 0);
    quando->addWidget(m_data, 0, 1);
    quando->addWidget(etOra, 1, 0);
    quando->addWidget(m_ora, 1, 1);
    quando->addWidget(m_oraCorrente, 1, 2);
    // Column 3 is empty and absorbs the spare width, which keeps the fields and the button
    // together on the left.
    quando->setColumnStretch(3, 1);
    sinistra->addLayout(quando);
    sinistra->addWidget(m_copiaMittente);
    auto* riga = new QHBoxLayout;
    riga->addStretch(1);
    riga->addWidget(m_accoda);
    sinistra->addLayout(riga);

    auto* destra = new QVBoxLayout;
    destra->addWidget(m_lista, 1);
    destra->addWidget(m_temporaneo);
    auto* temporaneo = new QHBoxLayout;
    temporaneo->addWidget(m_nome, 1);
    temporaneo->addWidget(m_prefissoInt);
    temporaneo->addWidget(m_prefissoOp);
    temporaneo->addWidget(m_numero);
    destra->addLayout(temporaneo);

    // Built with the page as parent, so it becomes the page's layout; the inner layouts get their
    // parent when they are added.
    auto* tutto = new QHBoxLayout(this);
    tutto->addLayout(sinistra, 1);
    tutto->addLayout(destra, 1);

    // Each call puts its second widget right after its first, so the pairs form one chain and
    // their order counts. A new field must be linked to both its neighbours.
    setTabOrder(m_provider, m_argomento);
    setTabOrder(m_argomento, m_testo);
    setTabOrder(m_testo, m_data);
    setTabOrder(m_data, m_ora);
    setTabOrder(m_ora, m_oraCorrente);
    setTabOrder(m_oraCorrente, m_copiaMittente);
    setTabOrder(m_copiaMittente, m_accoda);
    setTabOrder(m_accoda, m_lista);
    setTabOrder(m_lista, m_temporaneo);
    setTabOrder(m_temporaneo, m_nome);
    setTabOrder(m_nome, m_prefissoInt);
    setTabOrder(m_prefissoInt, m_prefissoOp);
    setTabOrder(m_prefissoOp, m_numero);

    m_accoda->setToolTip(tr("Accoda i messaggi"));
    m_temporaneo->setToolTip(tr("Abilita/disabilita l'utente temporaneo"));
    m_prefissoInt->setToolTip(tr("Prefisso internazionale (es 39)"));
    m_prefissoOp->setToolTip(tr("Prefisso operatore (es 347)"));
    m_numero->setToolTip(tr("Numero (es 1234567)"));
    m_nome->setToolTip(tr("Nome"));
    m_oraCorrente->setToolTip(tr("Imposta adesso come ora di invio"));

    // A screen reader names a combo box by its current item and a text box by nothing: each
    // field says what it holds, whatever the label beside it (the temporary recipient has none).
    m_provider->setAccessibleName(tr("Gestore"));
    m_argomento->setAccessibleName(tr("Argomento"));
    m_testo->setAccessibleName(tr("Testo del messaggio"));
    m_data->setAccessibleName(tr("Data Invio"));
    m_ora->setAccessibleName(tr("Ora Invio"));
    m_lista->setAccessibleName(tr("Rubrica"));
    m_nome->setAccessibleName(tr("Nome del destinatario temporaneo"));
    m_prefissoInt->setAccessibleName(tr("Prefisso internazionale"));
    m_prefissoOp->setAccessibleName(tr("Prefisso operatore"));
    m_numero->setAccessibleName(tr("Numero"));

    connect(m_provider, &QComboBox::activated, this, &CComposizionePage::SelectProvider);
    connect(m_argomento, &QComboBox::activated, this, [this](int i) {
        m_main.preferences().modello.argomento = testoMessaggio(m_argomento->itemText(i));
        RefreshParts();
    });
    // Typing changes the length the subject takes from each part, so the template is updated and
    // the parts recounted at each edit.
    connect(m_argomento->lineEdit(), &QLineEdit::textEdited, this, [this] {
        fromControls();
        RefreshParts();
    });
    // While LoadMessage sets the text, provider and subject are still the old ones. The flag holds
    // the recount back until they match the text.
    connect(m_testo, &CTestoEdit::testoModificato, this, [this] {
        if (!m_caricando)
            RefreshParts();
    });
    // Moving the cursor or the selection changes only two counters, so no parts are recounted.
    connect(m_testo, &CTestoEdit::selezioneModificata, this, [this] {
        contatoriSelezione();
        m_main.AggiornaContatori();
    });
    connect(m_testo, &CTestoEdit::menuRichiesto, this, &CComposizionePage::menuModifica);
    connect(m_accoda, &QPushButton::clicked, this, &CComposizionePage::QueueMessages);
    connect(m_temporaneo, &QCheckBox::clicked, this, [this] {
        fromControls();
        abilitaTemporaneo();
    });
    // Only what the user types moves the focus on: a recipient filled in by loading a message
    // leaves the focus where it is.
    connect(m_prefissoInt, &QLineEdit::textEdited, this, [this](const QString& t) {
        // Two digits, as in 39, are taken as a complete prefix although the field accepts three.
        // For a longer one the user returns to the field and adds the third digit, which moves
        // nothing.
        if (t.size() == 2) {
            m_prefissoOp->setFocus();
            m_prefissoOp->selectAll();
        }
    });
    connect(m_prefissoOp, &QLineEdit::textEdited, this, [this](const QString& t) {
        if (t.size() == 3) {
            m_numero->setFocus();
            m_numero->selectAll();
        }
    });
    // The two fields keep each other equal. The exchange ends by itself, because setting a value
    // already held emits no change.
    connect(m_data, &QDateTimeEdit::dateTimeChanged, m_ora, &QDateTimeEdit::setDateTime);
    connect(m_ora, &QDateTimeEdit::dateTimeChanged, m_data, &QDateTimeEdit::setDateTime);
    connect(m_oraCorrente, &QPushButton::clicked, this,
            [this] { impostaOrario(senzaSecondi(m_main.clock().now())); });
    // The filter watches the list for loss of focus and the provider box for Ctrl+Tab.
    m_lista->installEventFilter(this);
    m_provider->installEventFilter(this);
    m_lista->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_lista, &QWidget::customContextMenuRequested, this, &CComposizionePage::menuRubrica);

    // The clipboard can change at any time, so whether Paste is possible is asked each time the
    // menu is about to open. Its action is recognised by the command id in its data.
    if (QMenu* modifica = m_main.menuPrincipale(kMenuModifica)) {
        connect(modifica, &QMenu::aboutToShow, this, [this, modifica] {
            for (QAction* a : modifica->actions()) {
                if (a->data().toInt() == CTestoEdit::Incolla)
                    a->setEnabled(m_testo->comandoAbilitato(CTestoEdit::Incolla));
            }
        });
    }
}

// Fills the page once at start-up. The phone book comes first because the template's recipient is
// looked up in it, and RefreshParts comes last because it needs provider and subject in place.
void CComposizionePage::avvia()
{
    CSMS& modello = m_main.preferences().modello;
    Prompter& prompter = m_main.prompter();

    m_lista->ImpostaRubrica(&m_main.phoneBook());
    m_lista->Riempi();

    LoadedProviders letti =
        LoadProvidersFile(QDir(m_main.dataFolder()).filePath(QStringLiteral("settings.cfg")), prompter);
    m_providers = std::move(letti.providers);
    // The items are added in the order of m_providers, so an index from indiceProvider is valid
    // for both. Sorting or filtering only one of them would break that.
    for (const CProviderRef& p : m_providers)
        m_provider->addItem(testoUi(p->name));
    for (const QByteArray& s : letti.subjects)
        m_argomento->addItem(testoUi(s));
    // Adding the subjects showed the first one: the template's subject is the one to show.
    m_argomento->setEditText(QString());
    // Without a readable file the template's provider and recipient are left as they are, and
    // nothing is counted.
    if (!letti.readable) {
        abilitaTemporaneo();
        return;
    }

    // Only a contact found replaces the template's recipient: a name no longer in the phone book
    // would otherwise blank the recipient kept in the preferences.
    const Cellulare trovato = m_lista->SelezionaPerNome(modello.destinatario.nome);
    if (m_lista->selectedItems().size() > 0)
        modello.destinatario = trovato;

    const CProvider* scelto = FindProvider(m_providers, modello.provider);
    // When the template names a provider that is not listed, the first one stands in for it. With
    // an empty list there is still none, and the box shows no selection.
    if (!scelto && !m_providers.empty())
        scelto = m_providers.front().get();
    if (scelto) {
        rendiCorrente(*scelto);
        modello.provider = scelto->name;
        m_provider->setCurrentIndex(indiceProvider(scelto->name));
    } else {
        m_provider->setCurrentIndex(-1);
    }
    abilitaTemporaneo();
    impostaOrario(senzaSecondi(m_main.clock().now()));
    toControls();
    RefreshParts();
}

std::optional<Cellulare> CComposizionePage::primoContattoSelezionato() const
{
    Cellulare c;
    if (m_lista->PrimoSelezionato(c))
        return c;
    return std::nullopt;
}

// False also when no provider is current.
bool CComposizionePage::providerRichiedeLogin() const
{
    return m_currentProvider && m_currentProvider->needsLogin;
}

bool CComposizionePage::gestisciComando(int id)
{
    // The text box is not one of the routed windows: its five commands reach it from here.
    return m_testo->gestisciComando(id);
}

// Gives the position in m_providers, or -1 when no name matches.
int CComposizionePage::indiceProvider(const QByteArray& nome) const
{
    int i = 0;
    for (const CProviderRef& p : m_providers) {
        if (SameProviderName(p->name, nome))
            return i;
        ++i;
    }
    return -1;
}

// Takes a copy of the provider and makes its limit the template's and the counters' maximum,
// discarding a maximum raised earlier for a long subject. The text box learns of the new clone
// from RefreshParts, so that call belongs after this one.
void CComposizionePage::rendiCorrente(const CProvider& provider)
{
    m_currentProvider = provider.Clone();
    m_main.preferences().modello.caratteriMax = m_currentProvider->chars;
    m_main.counters().maxCaratteri = m_currentProvider->chars;
}

void CComposizionePage::toControls()
{
    const CSMS& modello = m_main.preferences().modello;
    // A provider name that is not in the list leaves the box on its present item.
    const int i = indiceProvider(modello.provider);
    if (i >= 0 && i != m_provider->currentIndex())
        m_provider->setCurrentIndex(i);
    mostra(m_argomento->lineEdit(), testoUi(modello.argomento));
    m_temporaneo->setChecked(m_destinatarioTemporaneo);
    m_copiaMittente->setChecked(m_copiaMittenteAttiva);
    mostra(m_nome, testoUi(m_tempRecipient.nome));
    mostra(m_prefissoInt, testoUi(m_tempRecipient.prefissoInt));
    mostra(m_prefissoOp, testoUi(m_tempRecipient.prefissoOp));
    mostra(m_numero, testoUi(m_tempRecipient.numero));
}

// The reverse of toControls. Neither of them touches the text or the send time, which their
// callers handle separately.
void CComposizionePage::fromControls()
{
    CSMS& modello = m_main.preferences().modello;
    // With no provider listed the box holds nothing, and the name kept in the preferences stays.
    if (m_provider->currentIndex() >= 0)
        modello.provider = testoMessaggio(m_provider->currentText());
    modello.argomento = testoMessaggio(m_argomento->currentText());
    m_destinatarioTemporaneo = m_temporaneo->isChecked();
    m_copiaMittenteAttiva = m_copiaMittente->isChecked();
    m_tempRecipient.nome = testoMessaggio(m_nome->text());
    m_tempRecipient.prefissoInt = testoMessaggio(m_prefissoInt->text());
    m_tempRecipient.prefissoOp = testoMessaggio(m_prefissoOp->text());
    m_tempRecipient.numero = testoMessaggio(m_numero->text());
}

// Follows the flag, not the check box, so the flag must be up to date before the call: the click
// handler runs fromControls first for that reason.
void CComposizionePage::abilitaTemporaneo()
{
    for (QLineEdit* campo : {m_nome, m_prefissoInt, m_prefissoOp, m_numero})
        campo->setEnabled(m_destinatarioTemporaneo);
}

void CComposizionePage::impostaOrario(const QDateTime& quando)
{
    m_data->setDateTime(quando);
    m_ora->setDateTime(quando);
}

QDateTime CComposizionePage::orarioInvio() const
{
    // Either field would do, as both hold the same full date and time.
    return m_ora->dateTime();
}

// Runs for a choice made by the user. Code that moves the box goes through setCurrentIndex, which
// does not lead here, so loading a message keeps its own subject.
void CComposizionePage::SelectProvider(int indice)
{
    const QByteArray nome = testoMessaggio(m_provider->itemText(indice));
    const CProvider* p = FindProvider(m_providers, nome);
    if (!p)
        return;
    CSMS& modello = m_main.preferences().modello;
    rendiCorrente(*p);
    modello.provider = p->name;
    // The cast is unchecked and rests on mode 2 being returned by CMailProvider alone; another
    // class answering 2 would be read as the wrong type. A mail provider's subject replaces the
    // current one unless it is empty.
    if (p->GetMode() == 2) {
        const auto* mail = static_cast<const CMailProvider*>(p);
        if (!mail->subject.isEmpty())
            modello.argomento = mail->subject;
    }
    toControls();
    RefreshParts();
}

// Only stores the values; the caller has to run AggiornaContatori to have them shown.
void CComposizionePage::contatoriSelezione()
{
    m_main.counters().posizioneCursore = m_testo->posizioneCursore();
    m_main.counters().caratteriSelezionati = m_testo->caratteriSelezionati();
}

// Copies the text into the template, settles the maximum length, passes changed rules to the text
// box and then updates the counters. The maximum has to be settled before the rules are compared,
// because it is one of them.
void CComposizionePage::RefreshParts()
{
    CSMS& modello = m_main.preferences().modello;
    modello.testo = m_testo->testo();
    modello.testoEsteso = m_testo->testoEsteso();
    m_main.counters().caratteriImmessi = int(modello.testo.size());

    // Set anew by someone else (a provider chosen, the sheet): that value is the maximum now.
    if (m_innalzato && modello.caratteriMax != m_innalzato->dopo)
        m_innalzato.reset();
    if (m_currentProvider) {
        // Measured on a copy without text, so that h is what the subject takes by itself.
        CSMS vuoto = modello;
        vuoto.testo.clear();
        const int h = SubjectOverhead(vuoto, QByteArray(), 0, 0);
        // Raised only for as long as the subject needs it: with a shorter subject (or none) the
        // gateway's own limit applies again, and no part longer than it is queued.
        if (m_innalzato && m_innalzato->prima >= h) {
            modello.caratteriMax = m_innalzato->prima;
            m_innalzato.reset();
        }
        // With a limit of 10 and a subject taking 12, the maximum becomes 13 and the pair 10, 13
        // is remembered. If the subject shrinks to 8, the test above finds 10 enough and puts it
        // back.
        if (modello.caratteriMax < h) {
            // Every SMS keeps at least one character of text; the parts are shown at the next change.
            m_main.prompter().tell(kNonEntra(), kAttenzione(), Prompter::Icon::Warning);
            // On a second raise the first limit is kept: if the subject goes on from 12 to 15, the
            // maximum moves from 13 to 16 but the remembered limit is still 10, not 13.
            const qint32 prima = m_innalzato ? m_innalzato->prima : modello.caratteriMax;
            modello.caratteriMax = h + 1;
            m_innalzato = Innalzamento{prima, modello.caratteriMax};
            toControls();
            return;
        }
    }

    contatoriSelezione();

    // The box counts and colours each change of its text by itself; it is told the rules again
    // only when provider, subject, options or anything else the count reads have changed.
    CSMS regole = modello;
    // With the text left in, every keystroke would make the rules look changed and hand them over
    // again.
    regole.testo.clear();
    const bool colori = m_main.preferences().ColoriDiversi != 0;
    // The flag covers the first call, when nothing has been handed over yet. The provider is
    // compared by address because choosing the same one again still makes a new clone, and the
    // text box must get its pointer.
    if (!m_regoleDate || regole != m_regole || m_regoleProvider != m_currentProvider.get() ||
        colori != m_regoleColori) {
        m_regole = regole;
        m_regoleProvider = m_currentProvider.get();
        m_regoleColori = colori;
        m_regoleDate = true;
        m_testo->impostaRegole(m_currentProvider.get(), regole, colori);
    }
    // Read after the rules are passed on, so that the number reflects them; without a provider
    // there are no parts to count.
    m_main.counters().numMessaggi = m_currentProvider ? m_testo->numMessaggi() : 0;
    m_main.AggiornaContatori();
}

// The queue page receives a copy of its own, so nothing it does to the message reaches the
// template. Without a queue page the call does nothing.
void CComposizionePage::accoda(const CSMS& messaggio)
{
    if (QueuePage* coda = m_main.paginaCoda()) {
        CSMS copia = messaggio;
        coda->AggiungiMessaggio(copia);
    }
}

// All the checks (text, provider, recipient, login) come before the first message is queued, so a
// refusal leaves the queue as it was. The template is then reused for each recipient.
void CComposizionePage::QueueMessages()
{
    Prompter& prompter = m_main.prompter();
    CSMS& modello = m_main.preferences().modello;
    fromControls();
    const QByteArray testo = m_testo->testo();
    if (testo.isEmpty()) {
        prompter.tell(tr("Testo vuoto"), kAttenzione(), Prompter::Icon::Warning);
        return;
    }
    if (!m_currentProvider || m_currentProvider->name.isEmpty()) {
        prompter.tell(tr("Non è stato selezionato nessun gestore"), kAttenzione(), Prompter::Icon::Warning);
        return;
    }
    modello.testo = testo;
    modello.testoEsteso = m_testo->testoEsteso();
    // Stored as seconds since the epoch in 32 bits, which LoadMessage turns back into a date.
    modello.orario = qint32(orarioInvio().toSecsSinceEpoch());

    // Called once, after the recipient is set and before anything is queued. The messages for the
    // other contacts are taken from the same template, so the question is not repeated for each of
    // them.
    const auto login = [&] {
        return !m_currentProvider->needsLogin || m_main.checkCredentials(modello.provider, modello);
    };

    if (m_destinatarioTemporaneo) {
        modello.destinatario = m_tempRecipient;
        if (!login())
            return;
        accoda(modello);
    } else {
        Cellulare c;
        // Starts the walk over the selected contacts that ProssimoSelezionato continues below, so
        // no other walk over the list may come between them.
        if (!m_lista->PrimoSelezionato(c)) {
            prompter.tell(tr("Non è stato selzionato nessun contatto dalla rubrica"), kAttenzione(),
                          Prompter::Icon::Warning);
            return;
        }
        modello.destinatario = c;
        if (!login())
            return;
        accoda(modello);
        // The first contact is already queued: with three selected, this loop adds the other two.
        while (m_lista->ProssimoSelezionato(c)) {
            modello.destinatario = c;
            accoda(modello);
        }
    }
    // One copy for the whole operation, not one per recipient: three contacts and the sender's
    // copy make four messages. Text, time and login are those of the template, and only the
    // recipient changes.
    if (m_copiaMittenteAttiva) {
        CSMS copia = modello;
        copia.destinatario = m_main.preferences().mittente;
        accoda(copia);
    }
    if (m_main.preferences().EliminaTestoAccodato)
        m_testo->gestisciComando(CTestoEdit::SvuotaTesto);
    QApplication::beep();
}

// Puts a message back into the page for editing. The template, the provider and the recipient are
// all set before toControls shows them, and the single recount comes at the end.
void CComposizionePage::LoadMessage(const CSMS& messaggio)
{
    CSMS& modello = m_main.preferences().modello;
    impostaOrario(QDateTime::fromSecsSinceEpoch(messaggio.orario));
    m_caricando = true;
    m_testo->impostaTesto(messaggio.testo);
    m_caricando = false;
    modello.argomento = messaggio.argomento;
    modello.provider = messaggio.provider;
    // The message is queued again under its own provider's name, so that provider counts, colours
    // and asks for the login too; its subject stays the message's.
    if (const CProvider* p = FindProvider(m_providers, messaggio.provider)) {
        rendiCorrente(*p);
        m_provider->setCurrentIndex(indiceProvider(p->name));
    }
    // Contacts selected earlier would otherwise stay selected, and QueueMessages would send the
    // message to them as well.
    m_lista->DeselezionaTutti();
    // A recipient found in the phone book is used from there; one that is not goes into the
    // temporary fields, so its number is kept either way.
    if (m_lista->SelezionaUguale(messaggio.destinatario)) {
        m_destinatarioTemporaneo = false;
    } else {
        m_destinatarioTemporaneo = true;
        m_tempRecipient = messaggio.destinatario;
    }
    toControls();
    abilitaTemporaneo();
    RefreshParts();
    m_testo->setFocus();
}

// Returning true ends the handling of an event; everything not consumed here goes on to the base
// class and then to the widget itself.
bool CComposizionePage::eventFilter(QObject* oggetto, QEvent* evento)
{
    // A list box takes Ctrl+Tab as a letter to search for: the pages get it, as from every other
    // control of the page.
    if (oggetto == m_provider && evento->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(evento);
        if ((k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
            (k->modifiers() & Qt::ControlModifier)) {
            if (QTabWidget* pagine = m_main.pagine()) {
                QCoreApplication::sendEvent(pagine, evento);
                // Without this the box would handle the same key press as well.
                return true;
            }
        }
    }
    // When the list loses the focus, its first selected contact becomes the template's recipient,
    // the one avvia looks up by name. With nothing selected the previous recipient stays.
    if (oggetto == m_lista && evento->type() == QEvent::FocusOut) {
        Cellulare c;
        if (m_lista->PrimoSelezionato(c))
            m_main.preferences().modello.destinatario = c;
    }
    return QWidget::eventFilter(oggetto, evento);
}

void CComposizionePage::showEvent(QShowEvent* evento)
{
    QWidget::showEvent(evento);
    // The default button is the window's to know, and the page had no window when it was built:
    // without this, Return would press whichever button last had the focus.
    m_accoda->setDefault(false);
    m_accoda->setDefault(true);
    // The menus follow the visible page: the first two are enabled here and the queue's is greyed.
    for (int i : {kMenuModifica, kMenuRubrica, kMenuCoda}) {
        if (QMenu* m = m_main.menuPrincipale(i))
            m->menuAction()->setEnabled(i != kMenuCoda);
    }
    // The template lives in the shared preferences, so the fields are filled from it again at each
    // showing.
    toControls();
}

// Undoes only the greying done by showEvent; the other two menus are left as they stand.
void CComposizionePage::hideEvent(QHideEvent* evento)
{
    QWidget::hideEvent(evento);
    // The queue's commands are the other page's; they must not stay greyed once it is shown.
    if (QMenu* m = m_main.menuPrincipale(kMenuCoda))
        m->menuAction()->setEnabled(true);
}

void CComposizionePage::menuRubrica(const QPoint& punto)
{
    QMenu menu(this);
    for (const CRubricaList::VoceMenu& v : CRubricaList::MenuContestuale()) {
        // An id of 0 marks a separator. The other entries go through the main window's command
        // handling.
        if (v.id == 0) {
            menu.addSeparator();
            continue;
        }
        const int id = v.id;
        menu.addAction(v.testo, this, [this, id] { m_main.comando(id); });
    }
    // A scrolling view reports the point relative to its viewport, so mapping it from the list
    // itself would shift the menu by the frame.
    menu.exec(m_lista->viewport()->mapToGlobal(punto));
}

// The point already is in screen coordinates. Opening the main window's own Edit menu also
// triggers the Paste check connected in costruisci.
void CComposizionePage::menuModifica(const QPoint& puntoGlobale)
{
    if (QMenu* modifica = m_main.menuPrincipale(kMenuModifica))
        modifica->exec(puntoGlobale);
}
