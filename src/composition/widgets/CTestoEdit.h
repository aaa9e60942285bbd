#pragma once

#include "providers/CProvider.h"
#include "records/CSMS.h"

#include <QByteArray>
#include <QTextEdit>

#include <utility>
#include <vector>

// The message text box. Its text is the message's: Windows-1252 bytes, a line break being CR LF.
// What the editor cannot send is never left on screen: a character Windows-1252 lacks becomes "?"
// the moment it arrives (typed, pasted, dropped or loaded), so the counters and the colours show
// exactly the bytes that will go out.
//
// Editor positions and byte positions differ only at line breaks (one position, two bytes); every
// counter and the colouring go through the one mapping below.
class CTestoEdit : public QTextEdit
{
    Q_OBJECT
public:
    // The edit commands of the box, numbered as the main window's menu numbers them.
    enum Comando : int
    {
        Copia = 32806,
        Incolla = 32807,
        Taglia = 32808,
        SvuotaTesto = 32811,
        EliminaSelezione = 32812,
    };

    explicit CTestoEdit(QWidget* parent = nullptr);

    QByteArray testo() const;
    // The text with every character, where the provider carries more than Windows-1252 (#charset=
    // utf-8, #body=json) and the text holds such characters; empty otherwise. Line breaks CR LF.
    QString testoEsteso() const;
    // Replaces the whole text; CR LF, a lone CR or a lone LF each become one line break.
    void impostaTesto(QByteArrayView bytes);

    // Editor position -> byte position of the same character (clamped to the text).
    int posizioneByte(int posizioneEditor) const;
    // Byte position -> editor position; both bytes of a CR LF give the line break's position.
    int posizioneEditor(int posizioneByte) const;

    // What the text is counted and coloured with: the provider in use and the message template,
    // whose text is taken from this box on every count. Without a provider nothing is counted or
    // coloured. The provider must outlive its use here (call again when it is replaced).
    void impostaRegole(const CProvider* provider, const CSMS& modello, bool coloriDiversi);
    // Counts and colours again now, e.g. after the subject changed.
    void aggiornaParti();

    // The counters of the status bar, in bytes of the message.
    int caratteriImmessi() const { return int(testo().size()); }
    int numMessaggi() const { return m_numMessaggi; }
    // The caret's position while nothing is selected, else 0.
    int posizioneCursore() const;
    // The selection's length, 0 when nothing is selected.
    int caratteriSelezionati() const;

    // The byte ranges given the text colour of part 1, 3, ... and red for part 2, 4, ... (the whole
    // text; only what is on screen and near it is painted so at any moment).
    const std::vector<PartRange>& partiColorate() const { return m_parti; }
    static QColor colorePari() { return QColor(255, 0, 0); }

    // With a provider that counts by the network (#counter=gsm): which part holds the character at
    // that editor position, whether it goes as GSM-7 or UCS-2, what it costs and which characters
    // forced UCS-2. Empty for any other provider or outside the text. Shown as the box's tooltip.
    QString descrizioneParte(int posizioneEditor) const;

    // One of the five commands above; false for any other identifier.
    bool gestisciComando(int id);
    // Paste only while the clipboard holds text; the others always.
    bool comandoAbilitato(int id) const;

Q_SIGNALS:
    // Once after every change of the text, with the counters and colours already up to date.
    void testoModificato();
    // The caret or the selection moved; the two selection counters may have changed.
    void selezioneModificata();
    // The right button asked for the edit menu at this screen point.
    void menuRichiesto(const QPoint& puntoGlobale);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    struct Mappa
    {
        QByteArray testo;
        QString esteso;              // with every character, when some is beyond Windows-1252
        std::vector<int> inizioRiga; // byte position where each line (block) starts
    };

    const Mappa& mappa() const;
    int rigaDelByte(int posizioneByte) const;
    void contenutoCambiato(int posizione, int tolti, int aggiunti);
    void sostituisciNonInviabili(int posizione, int aggiunti);
    void dopoModifica();
    void colora();
    void coloraSeFuori();
    std::pair<int, int> schermo() const;

    mutable Mappa m_mappa;
    mutable bool m_mappaVecchia = true;
    bool m_sostituendo = false; // our own replacement edit is running
    const CProvider* m_provider = nullptr;
    CSMS m_modello;
    bool m_coloriDiversi = true;
    // The provider carries characters beyond Windows-1252: those of the basic plane stay in the box.
    // Others (emoji) still become "?": each would be two positions of the box for one of the text.
    bool m_unicode = false;
    int m_numMessaggi = 0;
    std::vector<PartRange> m_parti;
    bool m_partiVecchie = true;
    std::pair<int, int> m_finestra{0, 0};        // editor positions whose parts carry their colour now
    std::pair<int, int> m_ultimaSelezione{0, 0}; // the two selection counters last told
};
