#pragma once

#include <QObject>

// The command identifiers of the menus, the function keys and the desktop bar. Menus, shortcuts
// and handlers are all built from these numbers, so a command cannot live in one place only.
namespace command {

inline constexpr int Esci = 1;
inline constexpr int Info = 32773;
inline constexpr int AbilitaTutti = 32776;
inline constexpr int DisabilitaTutti = 32777;
inline constexpr int EliminaInAttesa = 32778;
inline constexpr int SalvaConfigurazione = 32784;
inline constexpr int CaricaRubrica = 32788;
inline constexpr int SalvaRubrica = 32789;
inline constexpr int ImportaRubrica = 32790;
inline constexpr int SvuotaRubrica = 32791;
inline constexpr int AggiungiContatto = 32797;
inline constexpr int EliminaContatto = 32798;
inline constexpr int ModificaContatto = 32799;
inline constexpr int Copia = 32806;
inline constexpr int Incolla = 32807;
inline constexpr int Taglia = 32808;
inline constexpr int SelezionaTutti = 32809;
inline constexpr int SvuotaTesto = 32811;
inline constexpr int EliminaSelezione = 32812;
inline constexpr int HomePage = 32816;
inline constexpr int ScriviEmail = 32817;
inline constexpr int RubricaComeTesto = 32818;
inline constexpr int Preferenze = 32820;
inline constexpr int EliminaInviati = 32822;
inline constexpr int EliminaSelezionato = 32823;
inline constexpr int ReinviaMessaggi = 32824;
inline constexpr int ModificaMessaggio = 32825;
inline constexpr int ModificaERimuovi = 32826;
inline constexpr int Mostra = 32827;
inline constexpr int Nascondi = 32828;
inline constexpr int ChiudiConConferma = 32829;
inline constexpr int StripInfo = 32832;
inline constexpr int StripNascondiAuto = 32833;
inline constexpr int StripPrimoPiano = 32834;
inline constexpr int EliminaPrecedenti = 32835;
inline constexpr int InviaOra = 32836;
inline constexpr int PortaInPrimoPiano = 32837;
inline constexpr int EsportaSelezionati = 32838;
inline constexpr int EsportaLista = 32839;
inline constexpr int Guida = 57670;
inline constexpr int PrimoCredenziali = 32900;
inline constexpr int UltimoCredenziali = 32909;

} // namespace command

// A window that takes commands. The main window offers every command that is not its own to the
// active page and then to every window inside it, in any depth: a page or a control joins the
// routing by deriving from this class, and the main window needs no change for it.
class CommandHandler
{
public:
    virtual ~CommandHandler() = default;
    // True when the command was handled here.
    virtual bool gestisciComando(int id) = 0;
};
