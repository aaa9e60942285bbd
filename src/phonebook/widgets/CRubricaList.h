#pragma once

#include "records/CRubrica.h"
#include "records/Cellulare.h"
#include "shell/widgets/interfaces/CommandHandler.h"

#include <QColor>
#include <QPalette>
#include <QTreeWidget>

#include <functional>
#include <memory>
#include <optional>

class ContactEditor;
class Prompter;

// The context menu's two copy commands; no main-menu entry or key carries them.
namespace comandoRubrica {
inline constexpr int CopiaNumero = 32814;
inline constexpr int CopiaPrefissoNumero = 32815;
} // namespace comandoRubrica

// The phone book as a list, one row per contact, and every phone-book command of the program. A
// row holds the contact's position in the phone book and shows its texts from there; the rows
// follow the phone book through its change signal, so no row ever outlives its contact.
class CRubricaList : public QTreeWidget, public CommandHandler
{
    Q_OBJECT
public:
    enum Colonna
    {
        Nome = 0,
        PrefissoInt = 1,
        PrefissoOp = 2,
        Numero = 3,
        Descrizione = 4,
        NumeroColonne = 5
    };
    using FabbricaEditor = std::function<std::unique_ptr<ContactEditor>(QWidget* parent)>;
    struct VoceMenu
    {
        int id; // 0: a separator
        QString testo;
    };
    // The list's context menu, top to bottom. The page that hosts the list opens it; its commands
    // come back here through the main window's routing like those of the main menu.
    static QList<VoceMenu> MenuContestuale();

    explicit CRubricaList(Prompter& prompter, QWidget* parent = nullptr);
    ~CRubricaList() override;

    void ImpostaRubrica(CRubrica* rubrica);
    CRubrica* rubrica() const { return m_rubrica; }
    // Who edits a contact; by default a fresh contact dialog for every edit.
    void ImpostaEditor(FabbricaEditor fabbrica) { m_fabbricaEditor = std::move(fabbrica); }

    int Riempi();
    void AggiungiRiga(std::optional<CRubrica::Posizione> posizione);
    void AdattaColonne();

    bool PrimoSelezionato(Cellulare& out);
    bool ProssimoSelezionato(Cellulare& out);
    Cellulare SelezionaPerNome(const QByteArray& nome);
    bool SelezionaUguale(const Cellulare& contatto);
    void DeselezionaTutti();
    void SelezionaTutti();

    bool gestisciComando(int id) override;

    // A click on a column's header: ascending, or descending when it was ascending by that
    // column already.
    void OrdinaPerColonna(int colonna);
    // Column + 1 of the last sort, negative when descending.
    int statoOrdinamento() const { return m_statoOrdinamento; }

    // The ascending order of a column: < 0, 0 or > 0 as a sorts before, with or after b.
    static int Confronta(const Cellulare& a, const Cellulare& b, int colonna);
    // The colour of the grid lines between the cells, for this palette.
    static QColor coloreGriglia(const QPalette& palette);

    CRubrica::Posizione posizioneRiga(int riga) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Riga;
    friend class Riga;

    Riga* riga(int indice) const;
    int primoSelezionatoDa(int da) const;
    Riga* nuovaRiga(CRubrica::Posizione posizione) const;
    void dopoModificaRubrica();
    void aggiungi();
    void modifica();
    void elimina();
    void copia(bool conPrefisso);
    void svuota();
    void leggiFile(bool importa);
    std::unique_ptr<ContactEditor> editor();

    Prompter& m_prompter;
    CRubrica* m_rubrica = nullptr;
    FabbricaEditor m_fabbricaEditor;
    quint32 m_mascheraColonne = 0x1F;
    int m_cursoreSelezione = 0;
    int m_statoOrdinamento = 1;
    int m_colonnaOrdine = Nome;
    // While a command of ours changes the phone book, the rows are put right by the command.
    int m_comandoInCorso = 0;
    bool m_rubricaCambiata = false;
    // False while Riempi empties the list: the rows' positions may name contacts already gone.
    bool m_righeValide = true;
};
