<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>AnnouncementDialog</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annuncio della nuova versione</source>
        <translation>Announcement of the new version</translation>
    </message>
</context>
<context>
    <name>Archive</name>
    <message>
        <source>Il file %1 è danneggiato: finisce prima del previsto.</source>
        <translation>The file %1 is damaged: it ends too early.</translation>
    </message>
    <message>
        <source>Il file %1 è danneggiato o ha un formato sconosciuto.</source>
        <translation>The file %1 is damaged or has an unknown format.</translation>
    </message>
    <message>
        <source>Errore durante la lettura del file %1.</source>
        <translation>Error while reading the file %1.</translation>
    </message>
    <message>
        <source>Errore durante la scrittura del file %1.</source>
        <translation>Error while writing the file %1.</translation>
    </message>
    <message>
        <source>Il file %1 è danneggiato: contiene dati oltre l&apos;ultimo record che dichiara.</source>
        <translation>The file %1 is damaged: it holds data past the last record it declares.</translation>
    </message>
</context>
<context>
    <name>BarLogic</name>
    <message>
        <source>There is already an auto hidden window on this edge.
Only one auto hidden window is allowed on each edge.</source>
        <translation>There is already an auto-hidden window on this edge.
Only one auto-hidden window is allowed on each edge.</translation>
    </message>
</context>
<context>
    <name>CAboutDlg</name>
    <message>
        <source>Brevomatrix - Info</source>
        <translation>About Brevomatrix</translation>
    </message>
    <message>
        <source>Brevomatrix - Versione %1</source>
        <translation>Brevomatrix - Version %1</translation>
    </message>
    <message>
        <source>di Brevomatrix Team</source>
        <translation>by the Brevomatrix Team</translation>
    </message>
    <message>
        <source>Visita il sito del programma all&apos;indirizzo</source>
        <translation>Visit the program&apos;s website at</translation>
    </message>
    <message>
        <source>Scrivimi all&apos;indirizzo</source>
        <translation>Write to me at</translation>
    </message>
    <message>
        <source>Grazie a tutti quelli che hanno provato il programma e segnalato i suoi difetti.</source>
        <translation>Thanks to everyone who tried the program and reported its faults.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Sito del programma</source>
        <translation>The program&apos;s website</translation>
    </message>
    <message>
        <source>Indirizzo email dell&apos;autore</source>
        <translation>The author&apos;s email address</translation>
    </message>
</context>
<context>
    <name>CCodaPage</name>
    <message>
        <source>Attenzione</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Errore</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>&amp;Modifica il messaggio</source>
        <translation>&amp;Edit the message</translation>
    </message>
    <message>
        <source>Modifica il messaggio e &amp;rimuovi dalla lista</source>
        <translation>Edit the message and &amp;remove it from the list</translation>
    </message>
    <message>
        <source>Elimina i messaggi &amp;selezionati</source>
        <translation>Delete the &amp;selected messages</translation>
    </message>
    <message>
        <source>Elimina tutti i messaggi in &amp;attesa</source>
        <translation>Delete all &amp;pending messages</translation>
    </message>
    <message>
        <source>&amp;Abilita tutti i messaggi in attesa</source>
        <translation>Ena&amp;ble all pending messages</translation>
    </message>
    <message>
        <source>&amp;Disabilita tutti i messaggi in attesa</source>
        <translation>&amp;Disable all pending messages</translation>
    </message>
    <message>
        <source>&amp;Esporta come testo i messaggi selezionati</source>
        <translation>E&amp;xport the selected messages as text</translation>
    </message>
    <message>
        <source>Modifica il messaggio</source>
        <translation>Edit the message</translation>
    </message>
    <message>
        <source>Invia di nuovo questi messaggi</source>
        <translation>Send these messages again</translation>
    </message>
    <message>
        <source>Elimina tutti i messaggi &amp;inviati</source>
        <translation>Delete all se&amp;nt messages</translation>
    </message>
    <message>
        <source>&amp;Esporta come testo i messaggi in attesa</source>
        <translation>E&amp;xport the pending messages as text</translation>
    </message>
    <message>
        <source>Elimina i messaggi &amp;precedenti a...</source>
        <translation>Delete the messages &amp;before...</translation>
    </message>
    <message>
        <source>&amp;Esporta come testo i messaggi inviati</source>
        <translation>E&amp;xport the sent messages as text</translation>
    </message>
    <message>
        <source>Coda dei messaggi</source>
        <translation>Message queue</translation>
    </message>
    <message>
        <source>Invia ora!</source>
        <translation>Send now!</translation>
    </message>
    <message>
        <source>Spedisci secondo orario</source>
        <translation>Send on schedule</translation>
    </message>
    <message>
        <source>Disconnetti automaticamente</source>
        <translation>Disconnect automatically</translation>
    </message>
    <message>
        <source>Non visualizzare finestre di errore</source>
        <translation>Do not show error windows</translation>
    </message>
    <message>
        <source>Invia appena connesso</source>
        <translation>Send as soon as connected</translation>
    </message>
    <message>
        <source>Menu Coda</source>
        <translation>Queue menu</translation>
    </message>
    <message>
        <source>Sei sicuro di voler eliminare il/i messaggio/i selezionato/i?</source>
        <translation>Are you sure you want to delete the selected message(s)?</translation>
    </message>
    <message>
        <source>Sei sicuro di voler eliminare tutti
i messaggi in attesa di essere inviati?</source>
        <translation>Are you sure you want to delete all
the messages waiting to be sent?</translation>
    </message>
    <message>
        <source>Sei sicuro di voler eliminare tutti
i messaggi già inviati?</source>
        <translation>Are you sure you want to delete all
the messages already sent?</translation>
    </message>
    <message>
        <source>File di testo (*.txt)|*.txt||</source>
        <translation>Text files (*.txt)|*.txt||</translation>
    </message>
    <message>
        <source>Impossibile creare il file di testo</source>
        <translation>Unable to create the text file</translation>
    </message>
</context>
<context>
    <name>CComposizionePage</name>
    <message>
        <source>Attenzione</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Argomento troppo lungo o lunghezza massima del messaggio troppo piccola...
Fai tu... </source>
        <translation>Subject too long or maximum message length too small...
Your call... </translation>
    </message>
    <message>
        <source>imposta ora corrente</source>
        <translation>set current time</translation>
    </message>
    <message>
        <source>Invia copia del messaggio al mittente</source>
        <translation>Send a copy of the message to the sender</translation>
    </message>
    <message>
        <source>Accoda il/gli SMS</source>
        <translation>Queue the SMS</translation>
    </message>
    <message>
        <source>Spedisci senza inserire in rubrica:</source>
        <translation>Send without adding to the phone book:</translation>
    </message>
    <message>
        <source>&amp;Gestore:</source>
        <translation>Pro&amp;vider:</translation>
    </message>
    <message>
        <source>&amp;Argomento:</source>
        <translation>&amp;Subject:</translation>
    </message>
    <message>
        <source>Testo del messaggio:</source>
        <translation>Message text:</translation>
    </message>
    <message>
        <source>Data Invio:</source>
        <translation>Send date:</translation>
    </message>
    <message>
        <source>Ora Invio:</source>
        <translation>Send time:</translation>
    </message>
    <message>
        <source>Accoda i messaggi</source>
        <translation>Queue the messages</translation>
    </message>
    <message>
        <source>Abilita/disabilita l&apos;utente temporaneo</source>
        <translation>Enable/disable the temporary recipient</translation>
    </message>
    <message>
        <source>Prefisso internazionale (es 39)</source>
        <translation>Country code (e.g. 39)</translation>
    </message>
    <message>
        <source>Prefisso operatore (es 347)</source>
        <translation>Operator prefix (e.g. 347)</translation>
    </message>
    <message>
        <source>Numero (es 1234567)</source>
        <translation>Number (e.g. 1234567)</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Imposta adesso come ora di invio</source>
        <translation>Set now as the send time</translation>
    </message>
    <message>
        <source>Gestore</source>
        <translation>Provider</translation>
    </message>
    <message>
        <source>Argomento</source>
        <translation>Subject</translation>
    </message>
    <message>
        <source>Testo del messaggio</source>
        <translation>Message text</translation>
    </message>
    <message>
        <source>Data Invio</source>
        <translation>Send date</translation>
    </message>
    <message>
        <source>Ora Invio</source>
        <translation>Send time</translation>
    </message>
    <message>
        <source>Rubrica</source>
        <translation>Phone book</translation>
    </message>
    <message>
        <source>Nome del destinatario temporaneo</source>
        <translation>Temporary recipient&apos;s name</translation>
    </message>
    <message>
        <source>Prefisso internazionale</source>
        <translation>Country code</translation>
    </message>
    <message>
        <source>Prefisso operatore</source>
        <translation>Operator prefix</translation>
    </message>
    <message>
        <source>Numero</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Testo vuoto</source>
        <translation>Empty text</translation>
    </message>
    <message>
        <source>Non è stato selezionato nessun gestore</source>
        <translation>No provider has been selected</translation>
    </message>
    <message>
        <source>Non è stato selzionato nessun contatto dalla rubrica</source>
        <translation>No contact has been selected from the phone book</translation>
    </message>
</context>
<context>
    <name>CConfigConnessioneDlg</name>
    <message>
        <source>Spedisci secondo orario</source>
        <translation>Send on schedule</translation>
    </message>
    <message>
        <source>Disconnetti automaticamente</source>
        <translation>Disconnect automatically</translation>
    </message>
    <message>
        <source>Tempo massimo tra i messaggi senza disconnettersi (in sec)</source>
        <translation>Longest wait between messages before disconnecting (in seconds)</translation>
    </message>
    <message>
        <source>Non visualizzare finestre di errore</source>
        <translation>Do not show error windows</translation>
    </message>
    <message>
        <source>Modalità Debug (non consigliata)</source>
        <translation>Debug mode (not recommended)</translation>
    </message>
    <message>
        <source>Invia appena connesso</source>
        <translation>Send as soon as connected</translation>
    </message>
    <message>
        <source>Digitare un numero intero positivo.</source>
        <translation>Type a positive whole number.</translation>
    </message>
</context>
<context>
    <name>CConfigMexDlg</name>
    <message>
        <source>Spezza messaggio solo su spazi</source>
        <translation>Split messages only at spaces</translation>
    </message>
    <message>
        <source>Utilizza colori diversi per ogni messaggio</source>
        <translation>Use a different colour for each message</translation>
    </message>
    <message>
        <source>Elimina spazi all&apos;inizio del messaggio</source>
        <translation>Remove spaces at the start of the message</translation>
    </message>
    <message>
        <source>Elimina testo dopo aver accodato ogni messaggio</source>
        <translation>Clear the text after queuing each message</translation>
    </message>
    <message>
        <source>Invia una copia del messaggio al mittente</source>
        <translation>Send a copy of the message to the sender</translation>
    </message>
    <message>
        <source>&amp;Ore di silenzio: non spedire dalle</source>
        <translation>&amp;Quiet hours: do not send from</translation>
    </message>
    <message>
        <source>alle</source>
        <translation>to</translation>
    </message>
    <message>
        <source>Digitare un orario nella forma HH:MM.</source>
        <translation>Type a time as HH:MM.</translation>
    </message>
    <message>
        <source>Inizio delle ore di silenzio</source>
        <translation>Start of the quiet hours</translation>
    </message>
    <message>
        <source>Un orario nella forma HH:MM</source>
        <translation>A time as HH:MM</translation>
    </message>
    <message>
        <source>Fine delle ore di silenzio</source>
        <translation>End of the quiet hours</translation>
    </message>
</context>
<context>
    <name>CConfigProviderDlg</name>
    <message>
        <source>Imposta lunghezza del messsaggio:</source>
        <translation>Set the message length:</translation>
    </message>
    <message>
        <source>Lunghezza del messaggio</source>
        <translation>Message length</translation>
    </message>
    <message>
        <source>Caratteri per messaggio, scelti con il cursore</source>
        <translation>Characters per message, chosen with the slider</translation>
    </message>
</context>
<context>
    <name>CConfigSheet</name>
    <message>
        <source>Configurazione</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>Utente</source>
        <translation>User</translation>
    </message>
    <message>
        <source>Messaggio</source>
        <translation>Message</translation>
    </message>
    <message>
        <source>Gestore</source>
        <translation>Provider</translation>
    </message>
    <message>
        <source>Connessione</source>
        <translation>Connection</translation>
    </message>
    <message>
        <source>Vari</source>
        <translation>Miscellaneous</translation>
    </message>
    <message>
        <source>Zelvabar</source>
        <translation>Zelvabar</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CConfigStripDlg</name>
    <message>
        <source>Visualizza Zelvabar</source>
        <translation>Show Zelvabar</translation>
    </message>
    <message>
        <source>Nascondi automaticamente</source>
        <translation>Hide automatically</translation>
    </message>
    <message>
        <source>Sempre in primo piano</source>
        <translation>Always on top</translation>
    </message>
    <message>
        <source>Posizione predefinita:</source>
        <translation>Default position:</translation>
    </message>
    <message>
        <source>In cima allo schermo</source>
        <translation>At the top of the screen</translation>
    </message>
    <message>
        <source>In fondo allo schermo</source>
        <translation>At the bottom of the screen</translation>
    </message>
    <message>
        <source>Posizione predefinita di Zelvabar</source>
        <translation>Zelvabar&apos;s default position</translation>
    </message>
</context>
<context>
    <name>CConfigUserDlg</name>
    <message>
        <source>Nome mittente</source>
        <translation>Sender name</translation>
    </message>
    <message>
        <source>Prefisso internazionale</source>
        <translation>Country code</translation>
    </message>
    <message>
        <source>Prefisso operatore</source>
        <translation>Operator prefix</translation>
    </message>
    <message>
        <source>Numero</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Non digitare più di %1 caratteri.</source>
        <translation>Do not type more than %1 characters.</translation>
    </message>
</context>
<context>
    <name>CConfigVariDlg</name>
    <message>
        <source>Chiudi il programma al termine dell&apos;invio dei messaggi</source>
        <translation>Close the program when the messages have been sent</translation>
    </message>
    <message>
        <source>Controlla se sono state rilasciate nuove versioni di Brevomatrix</source>
        <translation>Check whether new versions of Brevomatrix have been released</translation>
    </message>
    <message>
        <source>Chiedi conferma prima di eliminare un messaggio</source>
        <translation>Ask for confirmation before deleting a message</translation>
    </message>
    <message>
        <source>Visualizza icona nella TaskBar</source>
        <translation>Show an icon in the taskbar</translation>
    </message>
    <message>
        <source>Visualizza icona nella TrayBar</source>
        <translation>Show an icon in the notification area</translation>
    </message>
    <message>
        <source>Attenzione</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Questa versione di Brevomatrix non conosce nessun server degli aggiornamenti: il controllo non viene mai fatto</source>
        <translation>This version of Brevomatrix knows no update server: the check is never made</translation>
    </message>
    <message>
        <source>Su questo desktop non c&apos;è un&apos;area di notifica: l&apos;icona nella TrayBar non compare. La finestra si riprende dalla TaskBar, da Zelvabar o avviando di nuovo Brevomatrix.</source>
        <translation>This desktop has no notification area: the icon there does not appear. The window can be brought back from the taskbar, from Zelvabar or by starting Brevomatrix again.</translation>
    </message>
    <message>
        <source>Impossibile non visualizzare l&apos;icona ne&apos; nella TrayBar ne&apos; nella Taskbar</source>
        <translation>The icon cannot be hidden from both the notification area and the taskbar</translation>
    </message>
</context>
<context>
    <name>CContattoDlg</name>
    <message>
        <source>Inserisci nuovo contatto</source>
        <translation>Add a new contact</translation>
    </message>
    <message>
        <source>Nome</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>Descrizione</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Prefisso internazionale</source>
        <translation>Country code</translation>
    </message>
    <message>
        <source>Prefisso operatore</source>
        <translation>Operator prefix</translation>
    </message>
    <message>
        <source>Numero</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Non digitare più di %1 caratteri.</source>
        <translation>Do not type more than %1 characters.</translation>
    </message>
</context>
<context>
    <name>CEliminaVecchiDlg</name>
    <message>
        <source>Elimina i messaggi più vecchi</source>
        <translation>Delete the older messages</translation>
    </message>
    <message>
        <source>Elimina i messaggi...</source>
        <translation>Delete the messages...</translation>
    </message>
    <message>
        <source>... che hanno più di</source>
        <translation>... older than</translation>
    </message>
    <message>
        <source>giorni</source>
        <translation>days</translation>
    </message>
    <message>
        <source>... precedenti a</source>
        <translation>... from before</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Digitare un numero intero positivo.</source>
        <translation>Type a positive whole number.</translation>
    </message>
    <message>
        <source>Digitare un numero intero compreso tra %1 e %2.</source>
        <translation>Type a whole number from %1 to %2.</translation>
    </message>
    <message>
        <source>La data specificata deve precedere oggi</source>
        <translation>The date given must be before today</translation>
    </message>
    <message>
        <source>Attenzione</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Elimina i messaggi che hanno più di</source>
        <translation>Delete the messages older than</translation>
    </message>
    <message>
        <source>Numero di giorni</source>
        <translation>Number of days</translation>
    </message>
    <message>
        <source>Elimina i messaggi precedenti a</source>
        <translation>Delete the messages from before</translation>
    </message>
    <message>
        <source>Data limite</source>
        <translation>Limit date</translation>
    </message>
</context>
<context>
    <name>CInfoStatusBar</name>
    <message>
        <source>Numero massimo di caratteri per il provider attuale</source>
        <translation>Most characters for the current provider</translation>
    </message>
    <message>
        <source>Numero di SMS in cui verrà spezzato il messaggio</source>
        <translation>Number of SMS the message will be split into</translation>
    </message>
    <message>
        <source>Numero di caratteri sigitati</source>
        <translation>Number of characters typed</translation>
    </message>
    <message>
        <source>Posizione del cursore</source>
        <translation>Cursor position</translation>
    </message>
    <message>
        <source>Numero di caratteri selezionati</source>
        <translation>Number of characters selected</translation>
    </message>
    <message>
        <source>Numero massimo di caratteri per messaggio</source>
        <translation>Most characters per message</translation>
    </message>
    <message>
        <source>Numero di messaggi</source>
        <translation>Number of messages</translation>
    </message>
    <message>
        <source>Numero di caratteri immessi</source>
        <translation>Number of characters entered</translation>
    </message>
</context>
<context>
    <name>CLoginDlg</name>
    <message>
        <source>Imposta Login e Password</source>
        <translation>Set Login and Password</translation>
    </message>
    <message>
        <source>Login</source>
        <translation>Login</translation>
    </message>
    <message>
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Elimina</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>Configura login e password</source>
        <translation>Set up login and password</translation>
    </message>
</context>
<context>
    <name>CMainDlg</name>
    <message>
        <source>Attenzione</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>&amp;Principale</source>
        <translation>&amp;Main</translation>
    </message>
    <message>
        <source>&amp;Invia ora!	F3</source>
        <translation>&amp;Send now!	F3</translation>
    </message>
    <message>
        <source>&amp;Esci</source>
        <translation>E&amp;xit</translation>
    </message>
    <message>
        <source>&amp;Modifica</source>
        <translation>&amp;Edit</translation>
    </message>
    <message>
        <source>&amp;Taglia</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>&amp;Copia</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>&amp;Incolla</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>Elimina &amp;selezione</source>
        <translation>&amp;Delete selection</translation>
    </message>
    <message>
        <source>&amp;Svuota testo</source>
        <translation>C&amp;lear text</translation>
    </message>
    <message>
        <source>&amp;Rubrica</source>
        <translation>&amp;Phone book</translation>
    </message>
    <message>
        <source>&amp;Aggiungi contatto	F2</source>
        <translation>&amp;Add contact	F2</translation>
    </message>
    <message>
        <source>&amp;Modifica contatto</source>
        <translation>&amp;Edit contact</translation>
    </message>
    <message>
        <source>&amp;Elimina contatto</source>
        <translation>&amp;Delete contact</translation>
    </message>
    <message>
        <source>Seleziona &amp;tutti i contatti</source>
        <translation>&amp;Select all contacts</translation>
    </message>
    <message>
        <source>S&amp;vuota la rubrica</source>
        <translation>E&amp;mpty the phone book</translation>
    </message>
    <message>
        <source>&amp;Carica una rubrica</source>
        <translation>&amp;Load a phone book</translation>
    </message>
    <message>
        <source>&amp;Importa una rubrica</source>
        <translation>&amp;Import a phone book</translation>
    </message>
    <message>
        <source>&amp;Salva la rubrica</source>
        <translation>Sa&amp;ve the phone book</translation>
    </message>
    <message>
        <source>Salva la rubrica come &amp;testo</source>
        <translation>Save the phone book as &amp;text</translation>
    </message>
    <message>
        <source>C&amp;oda messaggi</source>
        <translation>&amp;Queue</translation>
    </message>
    <message>
        <source>Elimina il messaggio &amp;selezionato</source>
        <translation>Delete the &amp;selected message</translation>
    </message>
    <message>
        <source>&amp;Abilita tutti i messaggi in attesa</source>
        <translation>&amp;Enable all pending messages</translation>
    </message>
    <message>
        <source>&amp;Disabilita tutti i messaggi in attesa</source>
        <translation>&amp;Disable all pending messages</translation>
    </message>
    <message>
        <source>Elimina tutti i messaggi in &amp;attesa</source>
        <translation>Delete all &amp;pending messages</translation>
    </message>
    <message>
        <source>Elimina tutti i messaggi &amp;inviati</source>
        <translation>Delete all se&amp;nt messages</translation>
    </message>
    <message>
        <source>&amp;Esporta come testo i messaggi selezionati</source>
        <translation>E&amp;xport the selected messages as text</translation>
    </message>
    <message>
        <source>&amp;Configura</source>
        <translation>&amp;Configure</translation>
    </message>
    <message>
        <source>Modifica preferenze</source>
        <translation>Edit preferences</translation>
    </message>
    <message>
        <source>Salva configurazione ora</source>
        <translation>Save settings now</translation>
    </message>
    <message>
        <source>&amp;?</source>
        <translation>&amp;?</translation>
    </message>
    <message>
        <source>Guida	F1</source>
        <translation>Help	F1</translation>
    </message>
    <message>
        <source>Info..</source>
        <translation>About..</translation>
    </message>
    <message>
        <source>Collegati alla Home Page</source>
        <translation>Go to the home page</translation>
    </message>
    <message>
        <source>Scrivimi una e-mail</source>
        <translation>Write me an e-mail</translation>
    </message>
    <message>
        <source>Memorizza provider, argomento e destinatario predefinito</source>
        <translation>Stores the provider, subject and default recipient</translation>
    </message>
    <message>
        <source>Login e &amp;Password...</source>
        <translation>Login and &amp;Password...</translation>
    </message>
    <message>
        <source>Composizione messaggi</source>
        <translation>Compose messages</translation>
    </message>
    <message>
        <source>Messaggi in attesa</source>
        <translation>Pending messages</translation>
    </message>
    <message>
        <source>Errore</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Impossibile creare Zelvabar !!!!</source>
        <translation>Unable to create Zelvabar !!!!</translation>
    </message>
    <message>
        <source>il programma non ha una coda in cui accodarli</source>
        <translation>the program has no queue to put them in</translation>
    </message>
    <message>
        <source>Sei sicuro di voler chiudere Brevomatrix?</source>
        <translation>Are you sure you want to close Brevomatrix?</translation>
    </message>
    <message>
        <source>Davvero vuoi chiudermi?</source>
        <translation>Do you really want to close me?</translation>
    </message>
    <message>
        <source>Impossibile collegarsi. Errore %1</source>
        <translation>Unable to connect. Error %1</translation>
    </message>
    <message>
        <source>Brevomatrix ver 1.4 - un programma di Brevomatrix Team</source>
        <translation>Brevomatrix ver 1.4 - a program by Brevomatrix Team</translation>
    </message>
</context>
<context>
    <name>CPreferenze</name>
    <message>
        <source>Segnala quest&apos;errore all&apos;autore del programma</source>
        <translation>Please report this error to the program&apos;s author</translation>
    </message>
    <message>
        <source>
Segnala quest&apos;errore all&apos;autore del programma</source>
        <translation>
Please report this error to the program&apos;s author</translation>
    </message>
    <message>
        <source>%1
Errore numero: %2</source>
        <translation>%1
Error number: %2</translation>
    </message>
</context>
<context>
    <name>CProvider</name>
    <message>
        <source>Il testo contiene solo separatori e spazi: non c&apos;è nulla da spedire.</source>
        <translation>The text holds only separators and spaces: there is nothing to send.</translation>
    </message>
    <message>
        <source>La lunghezza massima del messaggio è %1: nessun carattere del testo entra in un SMS. Nulla è stato spedito.</source>
        <translation>The maximum message length is %1: no character of the text fits in an SMS. Nothing has been sent.</translation>
    </message>
    <message>
        <source>L&apos;argomento della parte %1 occupa %2 dei %3 caratteri di un SMS e non lascia spazio al testo. Nulla è stato spedito.</source>
        <translation>The subject of part %1 takes %2 of the %3 characters of an SMS and leaves no room for the text. Nothing has been sent.</translation>
    </message>
</context>
<context>
    <name>CRubrica</name>
    <message>
        <source>Errore</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>File di rubrica ver 2 (*.sm2)|*.sm2|File di rubrica (*.sms; *.dat)|*.SMS; *.dat||</source>
        <translation>Phone book files ver 2 (*.sm2)|*.sm2|Phone book files (*.sms; *.dat)|*.SMS; *.dat||</translation>
    </message>
    <message>
        <source>File di rubrica ver 2 (*.sm2)|*.sm2|File di rubrica ver 1 (*.sms; *.dat)|*.sms; *.dat||</source>
        <translation>Phone book files ver 2 (*.sm2)|*.sm2|Phone book files ver 1 (*.sms; *.dat)|*.sms; *.dat||</translation>
    </message>
    <message>
        <source>Impossibile caricare il file di rubrica</source>
        <translation>Cannot load the phone book file</translation>
    </message>
    <message>
        <source>
Il file non verrà riscritto, per non perderne il contenuto.</source>
        <translation>
The file will not be rewritten, so that its contents are not lost.</translation>
    </message>
    <message>
        <source>
Non è stato possibile conservare una copia del file danneggiato, che per questo non verrà riscritto.</source>
        <translation>
A copy of the damaged file could not be kept, so it will not be rewritten.</translation>
    </message>
    <message>
        <source>
I contatti letti prima del danno sono stati caricati; il file originale è stato conservato come %1.</source>
        <translation>
The contacts read before the damage have been loaded; the original file has been kept as %1.</translation>
    </message>
    <message>
        <source>: il file %1 non è stato letto per intero e non ne esiste una copia, quindi non viene riscritto.</source>
        <translation>: the file %1 was not read in full and no copy of it exists, so it is not rewritten.</translation>
    </message>
    <message>
        <source>Impossibile creare il file di testo</source>
        <translation>Cannot create the text file</translation>
    </message>
    <message>
        <source>File di testo (*.txt)|*.txt||</source>
        <translation>Text files (*.txt)|*.txt||</translation>
    </message>
    <message>
        <source>Modifica contatto</source>
        <translation>Edit contact</translation>
    </message>
    <message>
        <source>Impossibile salvare il file rubrica</source>
        <translation>Unable to save the phone book file</translation>
    </message>
</context>
<context>
    <name>CRubricaList</name>
    <message>
        <source>Attenzione</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Errore</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Nessun elemento della rubrica  selezionato</source>
        <translation>No phone book entry selected</translation>
    </message>
    <message>
        <source>Destinatario</source>
        <translation>Recipient</translation>
    </message>
    <message>
        <source>Int</source>
        <translation>Int</translation>
    </message>
    <message>
        <source>Pref</source>
        <translation>Pref</translation>
    </message>
    <message>
        <source>Numero</source>
        <translation>Number</translation>
    </message>
    <message>
        <source>Descrizione</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>Aggiungi contatto</source>
        <translation>Add contact</translation>
    </message>
    <message>
        <source>Modifica contatto</source>
        <translation>Edit contact</translation>
    </message>
    <message>
        <source>Elimina contatto</source>
        <translation>Delete contact</translation>
    </message>
    <message>
        <source>Copia numero</source>
        <translation>Copy number</translation>
    </message>
    <message>
        <source>Copia prefisso e numero</source>
        <translation>Copy prefix and number</translation>
    </message>
    <message>
        <source>Seleziona tutti i contatti</source>
        <translation>Select all contacts</translation>
    </message>
    <message>
        <source>Svuota la rubrica</source>
        <translation>Empty the phone book</translation>
    </message>
    <message>
        <source>Errore di inizializzazione...</source>
        <translation>Initialisation error...</translation>
    </message>
    <message numerus="yes">
        <source>Sei sicurio di voler eliminare %n contatti?</source>
        <translation>
            <numerusform>Are you sure you want to delete this contact?</numerusform>
            <numerusform>Are you sure you want to delete %n contacts?</numerusform>
        </translation>
    </message>
    <message>
        <source>Nessun contatto selezionato</source>
        <translation>No contact selected</translation>
    </message>
    <message>
        <source>Unable to set Clipboard data</source>
        <translation>Unable to set the clipboard data</translation>
    </message>
    <message>
        <source>Sei sicuro di voler eliminare tutti i contatti?</source>
        <translation>Are you sure you want to delete all the contacts?</translation>
    </message>
</context>
<context>
    <name>CStripDlg</name>
    <message>
        <source>Attenzione</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Accoda!</source>
        <translation>Queue!</translation>
    </message>
    <message>
        <source>Destinatario</source>
        <translation>Recipient</translation>
    </message>
    <message>
        <source>Testo del messaggio</source>
        <translation>Message text</translation>
    </message>
    <message>
        <source>Zelvabar si aggancia al bordo dello schermo solo in una sessione X11, con un window manager che riserva i bordi: qui è una finestra normale.</source>
        <translation>Zelvabar docks to the screen edge only in an X11 session, with a window manager that reserves the edges: here it is an ordinary window.</translation>
    </message>
    <message>
        <source>Testo vuoto</source>
        <translation>Empty text</translation>
    </message>
    <message>
        <source>Nessun destinatario selezionato</source>
        <translation>No recipient selected</translation>
    </message>
    <message>
        <source>Sempre in primo piano</source>
        <translation>Always on top</translation>
    </message>
    <message>
        <source>Nascondi automaticamente</source>
        <translation>Hide automatically</translation>
    </message>
    <message>
        <source>Mostra Brevomatrix</source>
        <translation>Show Brevomatrix</translation>
    </message>
    <message>
        <source>Nascondi Brevomatrix</source>
        <translation>Hide Brevomatrix</translation>
    </message>
    <message>
        <source>Info su Zelvabar</source>
        <translation>About Zelvabar</translation>
    </message>
    <message>
        <source>Chiudi Brevomatrix</source>
        <translation>Close Brevomatrix</translation>
    </message>
    <message>
        <source>&amp;Taglia</source>
        <translation>Cu&amp;t</translation>
    </message>
    <message>
        <source>&amp;Copia</source>
        <translation>&amp;Copy</translation>
    </message>
    <message>
        <source>&amp;Incolla</source>
        <translation>&amp;Paste</translation>
    </message>
    <message>
        <source>Elimina &amp;selezione</source>
        <translation>&amp;Delete selection</translation>
    </message>
    <message>
        <source>&amp;Svuota testo</source>
        <translation>C&amp;lear text</translation>
    </message>
    <message>
        <source>&amp;Modifica</source>
        <translation>&amp;Edit</translation>
    </message>
</context>
<context>
    <name>CStripInfoDlg</name>
    <message>
        <source>Zelvabar è nata una sera in cui il programma era chiuso e serviva mandare soltanto due righe: aprire tutta la finestra per così poco sembrava troppo.</source>
        <translation>Zelvabar was born one evening when the program was closed and only two lines had to be sent: opening the whole window for so little seemed too much.</translation>
    </message>
    <message>
        <source>Così è arrivata questa barra sottile, sempre lì sul bordo dello schermo, con un destinatario, una riga di testo e un pulsante.</source>
        <translation>So along came this thin bar, always there on the edge of the screen, with a recipient, a line of text and a button.</translation>
    </message>
    <message>
        <source>Il nome viene dalla tartaruga del giardino di casa: lenta, paziente, ma arriva sempre dove deve arrivare, proprio come i messaggi in coda.</source>
        <translation>The name comes from the tortoise in the garden at home: slow, patient, but it always gets where it has to go, just like the messages in the queue.</translation>
    </message>
    <message>
        <source>Se la barra ti è d&apos;intralcio puoi nasconderla in automatico dal suo menu, oppure spegnerla nelle preferenze di Brevomatrix.</source>
        <translation>If the bar gets in your way you can have it hide itself from its menu, or switch it off in Brevomatrix&apos;s settings.</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>CTestoEdit</name>
    <message>
        <source>SMS %1 di %2: GSM-7, %3 di %4 caratteri</source>
        <translation>SMS %1 of %2: GSM-7, %3 of %4 characters</translation>
    </message>
    <message>
        <source>SMS %1 di %2: UCS-2, %3 di %4 caratteri
UCS-2 per: %5</source>
        <translation>SMS %1 of %2: UCS-2, %3 of %4 characters
UCS-2 because of: %5</translation>
    </message>
</context>
<context>
    <name>CartellaDati</name>
    <message>
        <source>--dir vuole il nome di una cartella</source>
        <translation>--dir wants the name of a folder</translation>
    </message>
    <message>
        <source>cartella inesistente: %1</source>
        <translation>no such folder: %1</translation>
    </message>
    <message>
        <source>%1: non è una cartella</source>
        <translation>%1: not a folder</translation>
    </message>
    <message>
        <source>nessun esempio di settings.cfg leggibile</source>
        <translation>no readable sample settings.cfg</translation>
    </message>
</context>
<context>
    <name>Cellulare</name>
    <message>
        <source>Non sono risucito a scrivere a causa del seguente errore: %1</source>
        <translation>I could not write because of the following error: %1</translation>
    </message>
</context>
<context>
    <name>CliArgs</name>
    <message>
        <source>l&apos;opzione --%1 non vuole un valore</source>
        <translation>the option --%1 takes no value</translation>
    </message>
    <message>
        <source>l&apos;opzione --%1 vuole un valore</source>
        <translation>the option --%1 wants a value</translation>
    </message>
    <message>
        <source>opzione sconosciuta: %1%2</source>
        <translation>unknown option: %1%2</translation>
    </message>
    <message>
        <source>l&apos;opzione --%1 va indicata una volta sola</source>
        <translation>the option --%1 may be given only once</translation>
    </message>
    <message>
        <source>Uso: brevomatrix-cli [--dir DIR] %1 [opzioni]</source>
        <translation>Usage: brevomatrix-cli [--dir DIR] %1 [options]</translation>
    </message>
    <message>
        <source>mostra questo aiuto</source>
        <translation>show this help</translation>
    </message>
    <message>
        <source>
Opzioni:
</source>
        <translation>
Options:
</translation>
    </message>
    <message>
        <source>vedi brevomatrix-cli %1 --help</source>
        <translation>see brevomatrix-cli %1 --help</translation>
    </message>
</context>
<context>
    <name>CliContext</name>
    <message>
        <source>carattere non inviabile «%1» (U+%2) alla posizione %3: diventa &quot;?&quot;</source>
        <translation>unsendable character «%1» (U+%2) at position %3: it becomes &quot;?&quot;</translation>
    </message>
    <message>
        <source>un numero E.164 ha solo cifre dopo + o 00</source>
        <translation>an E.164 number has only digits after + or 00</translation>
    </message>
    <message>
        <source>un numero E.164 ha al massimo 15 cifre, +%1 ne ha %2</source>
        <translation>an E.164 number has at most 15 digits, +%1 has %2</translation>
    </message>
    <message>
        <source>+%1: nessun prefisso internazionale comincia con 0</source>
        <translation>+%1: no country code starts with 0</translation>
    </message>
    <message>
        <source>+%1: manca il numero dopo i prefissi</source>
        <translation>+%1: the number is missing after the prefixes</translation>
    </message>
    <message>
        <source>+%1: dopo i prefissi +%2 %3 restano %4 cifre, e il numero del destinatario ne contiene al massimo %5: non viene tagliato</source>
        <translation>+%1: after the prefixes +%2 %3, %4 digits remain, and the recipient&apos;s number holds at most %5: it is not cut</translation>
    </message>
    <message>
        <source>--to vuole NOME,PREFINT,PREFOP,NUMERO oppure [NOME=]+NUMERO</source>
        <translation>--to wants NAME,INTPREF,OPPREF,NUMBER or [NAME=]+NUMBER</translation>
    </message>
    <message>
        <source>--to vuole NOME,PREFINT,PREFOP,NUMERO oppure [NOME=]+NUMERO (E.164, anche 00NUMERO), non &quot;%1&quot;</source>
        <translation>--to wants NAME,INTPREF,OPPREF,NUMBER or [NAME=]+NUMBER (E.164, also 00NUMBER), not &quot;%1&quot;</translation>
    </message>
    <message>
        <source>Nota: Brevomatrix (processo %1) tiene aperta la cartella dei dati e può avere dati più recenti di quelli letti dai file.</source>
        <translation>Note: Brevomatrix (process %1) holds the data folder open and may have newer data than what was read from the files.</translation>
    </message>
    <message>
        <source>Nota: Brevomatrix tiene aperta la cartella dei dati e può avere dati più recenti di quelli letti dai file.</source>
        <translation>Note: Brevomatrix holds the data folder open and may have newer data than what was read from the files.</translation>
    </message>
    <message>
        <source>%1 vuole un numero di secondi tra 0.1 e 3600, non &quot;%2&quot;</source>
        <translation>%1 wants a number of seconds between 0.1 and 3600, not &quot;%2&quot;</translation>
    </message>
</context>
<context>
    <name>CliMain</name>
    <message>
        <source>phonebook list [--file F] [--json]
  phonebook add --name N [--description D] --intpref I --oppref O --number X [--file F]
  phonebook import SRC [--file F] | phonebook load SRC [--file F]
  phonebook save DEST [--file F] | phonebook export-text DEST [--file F]</source>
        <translation>phonebook list [--file F] [--json]
  phonebook add --name N [--description D] --intpref I --oppref O --number X [--file F]
  phonebook import SRC [--file F] | phonebook load SRC [--file F]
  phonebook save DEST [--file F] | phonebook export-text DEST [--file F]</translation>
    </message>
    <message>
        <source>queue list [--sent] [--json]
  queue add --provider P (--to DEST ... | --contact NAME ...) [--subject S]
            [--at &quot;YYYY-MM-DD HH:MM[:SS]&quot;] [--max N] [--no-space-break] [--keep-leading-spaces]
            [--sender NAME] [--login L] [--sender-copy | --no-sender-copy] [--strict] TEXT
            DEST: NAME,INTPREF,OPPREF,NUMBER oppure [NAME=]+NUMERO (E.164, anche 00NUMERO)
  queue remove ID ... | queue retry ID ... | queue enable ID ... | queue disable ID ...
  queue export (--pending | --sent) DEST
  queue load-check</source>
        <translation>queue list [--sent] [--json]
  queue add --provider P (--to DEST ... | --contact NAME ...) [--subject S]
            [--at &quot;YYYY-MM-DD HH:MM[:SS]&quot;] [--max N] [--no-space-break] [--keep-leading-spaces]
            [--sender NAME] [--login L] [--sender-copy | --no-sender-copy] [--strict] TEXT
            DEST: NAME,INTPREF,OPPREF,NUMBER or [NAME=]+NUMBER (E.164, also 00NUMBER)
  queue remove ID ... | queue retry ID ... | queue enable ID ... | queue disable ID ...
  queue export (--pending | --sent) DEST
  queue load-check</translation>
    </message>
    <message>
        <source>providers [--json]</source>
        <translation>providers [--json]</translation>
    </message>
    <message>
        <source>subjects</source>
        <translation>subjects</translation>
    </message>
    <message>
        <source>parts --provider P [--max N] [--subject S] [--to DEST] [--sender NAME]
        [--login L] [--password-stdin] [--no-space-break] [--keep-leading-spaces] [--strict] [--json] TEXT</source>
        <translation>parts --provider P [--max N] [--subject S] [--to DEST] [--sender NAME]
        [--login L] [--password-stdin] [--no-space-break] [--keep-leading-spaces] [--strict] [--json] TEXT</translation>
    </message>
    <message>
        <source>deliver --provider P [--max N] [--subject S] [--to DEST ...] [--sender NAME]
          [--login L] [--password-stdin] [--no-space-break] [--keep-leading-spaces] [--silent]
          [--debug] [--part-timeout S] [--strict] TEXT</source>
        <translation>deliver --provider P [--max N] [--subject S] [--to DEST ...] [--sender NAME]
          [--login L] [--password-stdin] [--no-space-break] [--keep-leading-spaces] [--silent]
          [--debug] [--part-timeout S] [--strict] TEXT</translation>
    </message>
    <message>
        <source>send [--part-timeout S] [--json] [--watch]</source>
        <translation>send [--part-timeout S] [--json] [--watch]</translation>
    </message>
    <message>
        <source>credentials set PROVIDER --login L [--password-stdin] | credentials list [--json]
  credentials delete PROVIDER</source>
        <translation>credentials set PROVIDER --login L [--password-stdin] | credentials list [--json]
  credentials delete PROVIDER</translation>
    </message>
    <message>
        <source>prefs show [--json] | prefs get NOME | prefs set NOME VALORE</source>
        <translation>prefs show [--json] | prefs get NAME | prefs set NAME VALUE</translation>
    </message>
    <message>
        <source>Uso: brevomatrix-cli [--dir DIR | --user-dir] COMANDO ...

Lavora sui file della cartella DIR (la cartella corrente se non indicata; con --user-dir
quella del programma, $XDG_DATA_HOME/brevomatrix), gli stessi del programma. Testi in UTF-8; &quot;-&quot; come TESTO legge lo standard input (senza l&apos;ultimo a
capo). Un carattere che il gestore non può portare diventa &quot;?&quot;, detto su stderr
(con --strict è un errore). Senza --login, un gestore che vuole login e password usa
quelli memorizzati con credentials set.
Esce con 0 se il comando riesce, 1 se fallisce, 2 per un errore d&apos;uso.
brevomatrix-cli COMANDO --help (o help COMANDO) mostra le opzioni di un comando.
--part-timeout S: secondi al massimo per lo scambio di una parte con il gestore (anche
BREVOMATRIX_PART_TIMEOUT; altrimenti la preferenza tempoMassimoParte, 180). send si ferma in
ordine con SIGTERM, SIGINT e SIGHUP: il messaggio in corso resta in coda, e se restano
messaggi da spedire esce con 1.

Comandi:
</source>
        <translation>Usage: brevomatrix-cli [--dir DIR | --user-dir] COMMAND ...

Works on the files of the folder DIR (the current folder if none is given; with --user-dir
the program&apos;s own, $XDG_DATA_HOME/brevomatrix), the same files as the program. Texts in UTF-8; &quot;-&quot; as TEXT reads standard input (without its last line
break). A character the provider cannot carry becomes &quot;?&quot;, said on stderr
(with --strict it is an error). Without --login, a provider that wants a login and a password uses
the ones stored with credentials set.
Exits with 0 when the command succeeds, 1 when it fails, 2 for a usage error.
brevomatrix-cli COMMAND --help (or help COMMAND) shows the options of a command.
--part-timeout S: the longest, in seconds, the exchange of one part with the provider may take (also
BREVOMATRIX_PART_TIMEOUT; otherwise the preference tempoMassimoParte, 180). send stops in
order on SIGTERM, SIGINT and SIGHUP: the message being sent stays queued, and if messages
are left to send it exits with 1.

Commands:
</translation>
    </message>
    <message>
        <source>cartella %1: %2</source>
        <translation>folder %1: %2</translation>
    </message>
    <message>
        <source>cartella inesistente: %1</source>
        <translation>no such folder: %1</translation>
    </message>
    <message>
        <source>opzione sconosciuta: %1 (vedi --help)</source>
        <translation>unknown option: %1 (see --help)</translation>
    </message>
    <message>
        <source>Uso: brevomatrix-cli [--dir DIR] ...
  %1</source>
        <translation>Usage: brevomatrix-cli [--dir DIR] ...
  %1</translation>
    </message>
    <message>
        <source>brevomatrix-cli %1 SOTTOCOMANDO --help mostra le opzioni di un sottocomando.
</source>
        <translation>brevomatrix-cli %1 SUBCOMMAND --help shows the options of a subcommand.
</translation>
    </message>
    <message>
        <source>comando sconosciuto: %1 (vedi --help)</source>
        <translation>unknown command: %1 (see --help)</translation>
    </message>
</context>
<context>
    <name>CredentialSeal</name>
    <message>
        <source>La chiave delle password &quot;%1&quot; non viene usata: %2.</source>
        <translation>The password key &quot;%1&quot; is not used: %2.</translation>
    </message>
    <message>
        <source>è un collegamento simbolico</source>
        <translation>it is a symbolic link</translation>
    </message>
    <message>
        <source>non si riesce a leggerla (%1)</source>
        <translation>it cannot be read (%1)</translation>
    </message>
    <message>
        <source>non è un file normale</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>appartiene a un altro utente</source>
        <translation>it belongs to another user</translation>
    </message>
    <message>
        <source>è accessibile ad altri utenti</source>
        <translation>other users can access it</translation>
    </message>
    <message>
        <source>non ha la lunghezza giusta</source>
        <translation>it does not have the right length</translation>
    </message>
    <message>
        <source>non si riesce a leggerla</source>
        <translation>it cannot be read</translation>
    </message>
    <message>
        <source>Impossibile creare la cartella &quot;%1&quot;: %2</source>
        <translation>Cannot create the folder &quot;%1&quot;: %2</translation>
    </message>
    <message>
        <source>la sua cartella non è una cartella privata di questo utente</source>
        <translation>its folder is not a private folder of this user</translation>
    </message>
    <message>
        <source>Impossibile creare la chiave delle password: %1</source>
        <translation>Cannot create the password key: %1</translation>
    </message>
    <message>
        <source>La libreria di cifratura non si avvia.</source>
        <translation>The encryption library does not start.</translation>
    </message>
    <message>
        <source>La password memorizzata non è nel formato protetto.</source>
        <translation>The stored password is not in the protected format.</translation>
    </message>
    <message>
        <source>non esiste più</source>
        <translation>it no longer exists</translation>
    </message>
    <message>
        <source>La password memorizzata non si può leggere: è stata protetta con un&apos;altra chiave o è stata alterata.</source>
        <translation>The stored password cannot be read: it was protected with another key or it has been altered.</translation>
    </message>
</context>
<context>
    <name>Credentials</name>
    <message>
        <source>Imposta Login e Password di %1</source>
        <translation>Set Login and Password for %1</translation>
    </message>
    <message>
        <source>nessun portachiavi del desktop in questa sessione</source>
        <translation>no desktop keyring in this session</translation>
    </message>
    <message>
        <source>La password di %1 è nel portachiavi del desktop e non si può leggere: %2.</source>
        <translation>The password of %1 is in the desktop keyring and cannot be read: %2.</translation>
    </message>
    <message>
        <source>Portachiavi del desktop non disponibile (%1): le password restano cifrate in %2.</source>
        <translation>Desktop keyring not available (%1): the passwords stay encrypted in %2.</translation>
    </message>
    <message>
        <source>Nome di provider non valido: &quot;%1&quot;</source>
        <translation>Invalid provider name: &quot;%1&quot;</translation>
    </message>
</context>
<context>
    <name>CredentialsMenu</name>
    <message>
        <source>nessuna password</source>
        <translation>no passwords</translation>
    </message>
</context>
<context>
    <name>CurlHttpClient</name>
    <message>
        <source>sessione HTTP non aperta</source>
        <translation>HTTP session not open</translation>
    </message>
    <message>
        <source>Invio interrotto</source>
        <translation>Sending stopped</translation>
    </message>
    <message>
        <source>libcurl non ha potuto creare una sessione.</source>
        <translation>libcurl could not create a session.</translation>
    </message>
</context>
<context>
    <name>CurlLibrary</name>
    <message>
        <source>La libreria %1 non si può caricare: %2.</source>
        <translation>The library %1 cannot be loaded: %2.</translation>
    </message>
    <message>
        <source>La libreria %1 non ha la funzione %2.</source>
        <translation>The library %1 lacks the function %2.</translation>
    </message>
    <message>
        <source>La libreria %1 non si avvia: %2.</source>
        <translation>The library %1 does not start: %2.</translation>
    </message>
</context>
<context>
    <name>DeliverCommands</name>
    <message>
        <source>nessuna finestra di errore del gestore</source>
        <translation>no provider error box</translation>
    </message>
    <message>
        <source>scrive ogni risposta del gestore in un file</source>
        <translation>writes every reply of the provider to a file</translation>
    </message>
    <message>
        <source>secondi al massimo per lo scambio di una parte</source>
        <translation>the longest, in seconds, the exchange of one part may take</translation>
    </message>
    <message>
        <source>TESTO</source>
        <translation>TEXT</translation>
    </message>
    <message>
        <source>Spedisce subito un messaggio, costruito come la pagina di composizione lo accoderebbe,
senza passare dalla coda. &quot;-&quot; come TESTO legge lo standard input.</source>
        <translation>Sends a message at once, built as the composition page would queue it,
without going through the queue. &quot;-&quot; as TEXT reads standard input.</translation>
    </message>
    <message>
        <source>deliver: messaggio non consegnato</source>
        <translation>deliver: message not delivered</translation>
    </message>
    <message>
        <source>deliver: messaggio non consegnato: %1</source>
        <translation>deliver: message not delivered: %1</translation>
    </message>
    <message>
        <source>deliver: messaggio a %1 non consegnato</source>
        <translation>deliver: message to %1 not delivered</translation>
    </message>
    <message>
        <source>deliver: messaggio a %1 non consegnato: %2</source>
        <translation>deliver: message to %1 not delivered: %2</translation>
    </message>
</context>
<context>
    <name>DeliveryState</name>
    <message>
        <source>raggiunto il limite di %1 parti al giorno del gestore: riprende il %2</source>
        <translation>the provider&apos;s limit of %1 parts a day has been reached: sending resumes on %2</translation>
    </message>
    <message>
        <source>raggiunto il limite di %1 parti al minuto del gestore: riprende alle %2</source>
        <translation>the provider&apos;s limit of %1 parts a minute has been reached: sending resumes at %2</translation>
    </message>
    <message>
        <source>nuovo tentativo dopo %1 non riusciti</source>
        <translation>new attempt after %1 failed ones</translation>
    </message>
    <message>
        <source>ore di silenzio fino alle %1</source>
        <translation>quiet hours until %1</translation>
    </message>
</context>
<context>
    <name>DesktopKeyring</name>
    <message>
        <source>nessun bus di sessione, quindi nessun portachiavi del desktop</source>
        <translation>no session bus, hence no desktop keyring</translation>
    </message>
    <message>
        <source>il portachiavi del desktop non ha risposto entro %1 s</source>
        <translation>the desktop keyring did not answer within %1 s</translation>
    </message>
    <message>
        <source>portachiavi del desktop non disponibile: %1</source>
        <translation>desktop keyring not available: %1</translation>
    </message>
    <message>
        <source>la password non è nel portachiavi del desktop</source>
        <translation>the password is not in the desktop keyring</translation>
    </message>
</context>
<context>
    <name>Dispatcher</name>
    <message>
        <source>Errore</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Attenzione</source>
        <translation>Warning</translation>
    </message>
    <message>
        <source>Impossibile raggiungere &quot;NetworkManager&quot; sul bus di sistema.
Non può essere utilizzata la disconnesisone automatica</source>
        <translation>Cannot reach &quot;NetworkManager&quot; on the system bus.
Automatic disconnection cannot be used</translation>
    </message>
    <message>
        <source>Impossibile raggiungere &quot;NetworkManager&quot; sul bus di sistema.
Non può essere effettuata la disconnesisone automatica</source>
        <translation>Cannot reach &quot;NetworkManager&quot; on the system bus.
Automatic disconnection cannot be carried out</translation>
    </message>
    <message>
        <source>Impossibile inivare i messaggi</source>
        <translation>Cannot send the messages</translation>
    </message>
    <message>
        <source>Nessun elemento in coda?!?!?!</source>
        <translation>No item in the queue?!?!?!</translation>
    </message>
    <message>
        <source>Invio interrotto: non è stato possibile salvare la coda dei messaggi. I messaggi rimasti restano in attesa, per non spedirli due volte.</source>
        <translation>Sending stopped: the message queue could not be saved. The remaining messages stay pending, so that they are not sent twice.</translation>
    </message>
    <message>
        <source>Dati del provider non più esistenti. Eliminare il messaggio o correggere i dati</source>
        <translation>The provider&apos;s data no longer exist. Delete the message or correct the data</translation>
    </message>
    <message>
        <source>nuovo tentativo (%1 di %2) il %3: </source>
        <translation>new attempt (%1 of %2) on %3: </translation>
    </message>
</context>
<context>
    <name>EngineCommands</name>
    <message>
        <source>vedi brevomatrix-cli --help</source>
        <translation>see brevomatrix-cli --help</translation>
    </message>
    <message>
        <source>send: interrotto dal segnale %1 prima dell&apos;invio: nulla è stato spedito</source>
        <translation>send: stopped by signal %1 before sending: nothing has been sent</translation>
    </message>
    <message numerus="yes">
        <source>send: interrotto dal segnale %1: %n messaggi da spedire restano in coda</source>
        <translation>
            <numerusform>send: stopped by signal %1: %n message to send stays queued</numerusform>
            <numerusform>send: stopped by signal %1: %n messages to send stay queued</numerusform>
        </translation>
    </message>
    <message>
        <source>secondi al massimo per lo scambio di una parte</source>
        <translation>the longest, in seconds, the exchange of one part may take</translation>
    </message>
    <message>
        <source>gli esiti in JSON</source>
        <translation>the outcomes in JSON</translation>
    </message>
    <message>
        <source>resta in esecuzione e spedisce ogni messaggio al suo orario</source>
        <translation>keeps running and sends every message at its time</translation>
    </message>
    <message>
        <source>Spedisce i messaggi in coda giunti al loro orario, come &quot;Invia ora!&quot;.
Con --watch resta attivo: dorme fino al prossimo orario o a una modifica della coda,
tiene la cartella solo mentre spedisce e aspetta quando il programma la tiene.</source>
        <translation>Sends the queued messages whose time has come, like &quot;Invia ora!&quot;.
With --watch it stays active: it sleeps until the next time or a change of the queue,
holds the folder only while it sends, and waits while the program holds it.</translation>
    </message>
    <message>
        <source>send: argomenti in più</source>
        <translation>send: too many arguments</translation>
    </message>
    <message>
        <source>send --watch: la cartella è in uso da un altro processo, attendo</source>
        <translation>send --watch: the folder is in use by another process, waiting</translation>
    </message>
    <message>
        <source>credentials: indicare set, list o delete</source>
        <translation>credentials: give set, list or delete</translation>
    </message>
    <message>
        <source>il login da memorizzare</source>
        <translation>the login to store</translation>
    </message>
    <message>
        <source>la password dalla prima riga dello standard input</source>
        <translation>the password from the first line of standard input</translation>
    </message>
    <message>
        <source>Memorizza login e password del gestore PROVIDER, come la finestra di login;
queue add, deliver e parts li usano quando manca --login.</source>
        <translation>Stores the login and password of the provider PROVIDER, like the login window;
queue add, deliver and parts use them when --login is missing.</translation>
    </message>
    <message>
        <source>l&apos;elenco in JSON</source>
        <translation>the list in JSON</translation>
    </message>
    <message>
        <source>Elenca i gestori con credenziali memorizzate, il loro login (mai la password) e dove è la password: portachiavi (del desktop), cifrata (nel file delle preferenze) o in chiaro (di una versione vecchia).</source>
        <translation>Lists the providers with stored credentials, their login (never the password) and where the password is: portachiavi (the desktop keyring), cifrata (encrypted in the preferences file) or in chiaro (in clear, from an old version).</translation>
    </message>
    <message>
        <source>Elimina le credenziali memorizzate del gestore PROVIDER.</source>
        <translation>Deletes the stored credentials of the provider PROVIDER.</translation>
    </message>
    <message>
        <source>credentials: comando sconosciuto %1</source>
        <translation>credentials: unknown command %1</translation>
    </message>
    <message>
        <source>credentials list: argomenti in più</source>
        <translation>credentials list: too many arguments</translation>
    </message>
    <message>
        <source>credentials %1: indicare un solo PROVIDER</source>
        <translation>credentials %1: give a single PROVIDER</translation>
    </message>
    <message>
        <source>credentials %1: nome di provider non valido</source>
        <translation>credentials %1: invalid provider name</translation>
    </message>
    <message>
        <source>credentials set: manca --login</source>
        <translation>credentials set: --login is missing</translation>
    </message>
    <message>
        <source>credentials set: login e password hanno al massimo %1 caratteri</source>
        <translation>credentials set: login and password have at most %1 characters</translation>
    </message>
    <message>
        <source>credentials delete: nessuna credenziale per %1</source>
        <translation>credentials delete: no credentials for %1</translation>
    </message>
    <message>
        <source>prefs: indicare show, get o set</source>
        <translation>prefs: give show, get or set</translation>
    </message>
    <message>
        <source>le preferenze in JSON</source>
        <translation>the preferences in JSON</translation>
    </message>
    <message>
        <source>Mostra le preferenze come il programma le legge.</source>
        <translation>Shows the preferences as the program reads them.</translation>
    </message>
    <message>
        <source>NOME</source>
        <translation>NAME</translation>
    </message>
    <message>
        <source>Mostra il valore di una preferenza (i nomi di prefs show).</source>
        <translation>Shows the value of one preference (the names of prefs show).</translation>
    </message>
    <message>
        <source>Cambia una preferenza: le opzioni 0 o 1 (InviaCopiaMittente, SpedisciSecondoOrario, ...),
timeout in secondi, OreSilenzioAttive 0 o 1, OreSilenzioDa e OreSilenzioA come HH:MM.</source>
        <translation>Changes a preference: the options 0 or 1 (InviaCopiaMittente, SpedisciSecondoOrario, ...),
time-outs in seconds, OreSilenzioAttive 0 or 1, OreSilenzioDa and OreSilenzioA as HH:MM.</translation>
    </message>
    <message>
        <source>prefs %1: argomenti errati</source>
        <translation>prefs %1: wrong arguments</translation>
    </message>
    <message>
        <source>prefs set: %1 vale 0 o 1</source>
        <translation>prefs set: %1 is 0 or 1</translation>
    </message>
    <message>
        <source>prefs set: Digitare un numero intero positivo.</source>
        <translation>prefs set: Enter a positive whole number.</translation>
    </message>
    <message>
        <source>prefs set: Digitare un orario nella forma HH:MM.</source>
        <translation>prefs set: Enter a time in the form HH:MM.</translation>
    </message>
    <message>
        <source>prefs set: %1 non è una preferenza che si può cambiare da qui</source>
        <translation>prefs set: %1 is not a preference that can be changed from here</translation>
    </message>
    <message>
        <source>prefs set: preferenze non salvate</source>
        <translation>prefs set: preferences not saved</translation>
    </message>
    <message>
        <source>prefs get: preferenza sconosciuta: %1</source>
        <translation>prefs get: unknown preference: %1</translation>
    </message>
</context>
<context>
    <name>FileSicuro</name>
    <message>
        <source>è %1, non un file normale</source>
        <translation>it is %1, not a regular file</translation>
    </message>
    <message>
        <source>è un collegamento simbolico a un file che non esiste</source>
        <translation>it is a symbolic link to a file that does not exist</translation>
    </message>
    <message>
        <source>Errore durante la scrittura del file %1: %2</source>
        <translation>Error while writing the file %1: %2</translation>
    </message>
</context>
<context>
    <name>FolderLock</name>
    <message>
        <source>è un collegamento simbolico</source>
        <translation>it is a symbolic link</translation>
    </message>
    <message>
        <source>non è un file normale</source>
        <translation>it is not a regular file</translation>
    </message>
    <message>
        <source>Impossibile riservare la cartella dei dati &quot;%1&quot; (%2: %3): i suoi file non vengono toccati.</source>
        <translation>Cannot reserve the data folder &quot;%1&quot; (%2: %3): its files are left untouched.</translation>
    </message>
    <message>
        <source>non è utilizzabile</source>
        <translation>it cannot be used</translation>
    </message>
    <message>
        <source>La cartella dei dati &quot;%1&quot; è già in uso da un&apos;altra copia di Brevomatrix (processo %2): i suoi file non vengono toccati.</source>
        <translation>The data folder &quot;%1&quot; is already in use by another copy of Brevomatrix (process %2): its files are left untouched.</translation>
    </message>
    <message>
        <source>La cartella dei dati &quot;%1&quot; è già in uso da un&apos;altra copia di Brevomatrix: i suoi file non vengono toccati.</source>
        <translation>The data folder &quot;%1&quot; is already in use by another copy of Brevomatrix: its files are left untouched.</translation>
    </message>
</context>
<context>
    <name>HelpDialog</name>
    <message>
        <source>Guida di Brevomatrix</source>
        <translation>Brevomatrix Help</translation>
    </message>
</context>
<context>
    <name>HttpSend</name>
    <message>
        <source>Il gestore ha una modalità di invio sconosciuta (%1).</source>
        <translation>The provider has an unknown sending mode (%1).</translation>
    </message>
    <message>
        <source>Non è possibile aprire una sessione HTTP.</source>
        <translation>Cannot open an HTTP session.</translation>
    </message>
    <message>
        <source>Parte %1 di %2: </source>
        <translation>Part %1 of %2: </translation>
    </message>
    <message>
        <source>Impossibile stabilire una connessione</source>
        <translation>Cannot establish a connection</translation>
    </message>
    <message>
        <source>Invio interrotto.</source>
        <translation>Sending stopped.</translation>
    </message>
    <message>
        <source>Il gestore ha risposto con lo stato HTTP %1.</source>
        <translation>The provider answered with HTTP status %1.</translation>
    </message>
    <message>
        <source>Il gestore non ha un testo di conferma (#okstring): la consegna non si può verificare.</source>
        <translation>The provider has no confirmation text (#okstring): the delivery cannot be verified.</translation>
    </message>
    <message>
        <source>La risposta del gestore non contiene il testo di conferma &quot;%1&quot;.</source>
        <translation>The provider&apos;s reply does not contain the confirmation text &quot;%1&quot;.</translation>
    </message>
    <message>
        <source>La risposta del gestore non contiene %1 = &quot;%2&quot;.</source>
        <translation>The provider&apos;s reply does not contain %1 = &quot;%2&quot;.</translation>
    </message>
    <message>
        <source>Invio interrotto dopo la parte %1 di %2.</source>
        <translation>Sending stopped after part %1 of %2.</translation>
    </message>
</context>
<context>
    <name>LoadProviders</name>
    <message>
        <source>Errore</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>File di configurazione incoerente nella riga %1.
Correggere l&apos;errore o eliminare il file</source>
        <translation>Inconsistent configuration file at line %1.
Correct the error or delete the file</translation>
    </message>
    <message>
        <source>Versione file di configurazione incompatibile</source>
        <translation>Incompatible configuration file version</translation>
    </message>
    <message>
        <source>%1 non trovato.</source>
        <translation>%1 not found.</translation>
    </message>
    <message>
        <source>Impossibile aprire %1.
%2</source>
        <translation>Cannot open %1.
%2</translation>
    </message>
</context>
<context>
    <name>MailSend</name>
    <message>
        <source>Nessun programma di posta è disponibile.</source>
        <translation>No mail program is available.</translation>
    </message>
    <message>
        <source>Mail %1 di %2: </source>
        <translation>Mail %1 of %2: </translation>
    </message>
</context>
<context>
    <name>MessageOptions</name>
    <message>
        <source>GESTORE</source>
        <translation>PROVIDER</translation>
    </message>
    <message>
        <source>il gestore di settings.cfg</source>
        <translation>the provider from settings.cfg</translation>
    </message>
    <message>
        <source>caratteri al massimo per SMS (altrimenti quelli del gestore)</source>
        <translation>the most characters per SMS (otherwise the provider&apos;s)</translation>
    </message>
    <message>
        <source>ARGOMENTO</source>
        <translation>SUBJECT</translation>
    </message>
    <message>
        <source>l&apos;argomento del messaggio</source>
        <translation>the subject of the message</translation>
    </message>
    <message>
        <source>DESTINATARIO</source>
        <translation>RECIPIENT</translation>
    </message>
    <message>
        <source>il destinatario: NOME,PREFINT,PREFOP,NUMERO oppure [NOME=]+NUMERO (E.164)</source>
        <translation>the recipient: NAME,INTPREF,OPPREF,NUMBER or [NAME=]+NUMBER (E.164)</translation>
    </message>
    <message>
        <source>un destinatario: NOME,PREFINT,PREFOP,NUMERO oppure [NOME=]+NUMERO (E.164,
anche 00NUMERO); ripetibile, un messaggio per destinatario</source>
        <translation>a recipient: NAME,INTPREF,OPPREF,NUMBER or [NAME=]+NUMBER (E.164,
also 00NUMBER); repeatable, one message per recipient</translation>
    </message>
    <message>
        <source>NOME</source>
        <translation>NAME</translation>
    </message>
    <message>
        <source>il nome del mittente</source>
        <translation>the sender&apos;s name</translation>
    </message>
    <message>
        <source>il login per il gestore (altrimenti quello memorizzato)</source>
        <translation>the login for the provider (otherwise the stored one)</translation>
    </message>
    <message>
        <source>un destinatario, per nome dalla rubrica (Rubrica.dat); ripetibile</source>
        <translation>a recipient, by name from the phone book (Rubrica.dat); repeatable</translation>
    </message>
    <message>
        <source>accoda anche una copia al numero del mittente (preferenze)</source>
        <translation>also queues a copy to the sender&apos;s number (preferences)</translation>
    </message>
    <message>
        <source>nessuna copia al mittente, anche se le preferenze la chiedono</source>
        <translation>no copy to the sender, even if the preferences ask for it</translation>
    </message>
    <message>
        <source>l&apos;orario di invio (altrimenti adesso)</source>
        <translation>the time of sending (otherwise now)</translation>
    </message>
    <message>
        <source>legge la password dalla prima riga dello standard input</source>
        <translation>reads the password from the first line of standard input</translation>
    </message>
    <message>
        <source>spezza il testo anche a metà parola</source>
        <translation>cuts the text in the middle of words too</translation>
    </message>
    <message>
        <source>non elimina gli spazi all&apos;inizio di ogni SMS</source>
        <translation>does not remove the spaces at the start of each SMS</translation>
    </message>
    <message>
        <source>un carattere che il gestore non può portare è un errore, invece di &quot;?&quot;</source>
        <translation>a character the provider cannot carry is an error, instead of &quot;?&quot;</translation>
    </message>
    <message>
        <source>Argomento troppo lungo o lunghezza massima del messaggio troppo piccola...
Fai tu... </source>
        <translation>Subject too long or maximum message length too small...
You decide... </translation>
    </message>
    <message>
        <source>vedi brevomatrix-cli %1 --help</source>
        <translation>see brevomatrix-cli %1 --help</translation>
    </message>
    <message>
        <source>indicare un solo TESTO</source>
        <translation>give a single TEXT</translation>
    </message>
    <message>
        <source>manca --provider</source>
        <translation>--provider is missing</translation>
    </message>
    <message>
        <source>indicare --to oppure --contact</source>
        <translation>give --to or --contact</translation>
    </message>
    <message>
        <source>indicare --sender-copy oppure --no-sender-copy</source>
        <translation>give --sender-copy or --no-sender-copy</translation>
    </message>
    <message>
        <source>con --password-stdin il TESTO non può essere &quot;-&quot;</source>
        <translation>with --password-stdin the TEXT cannot be &quot;-&quot;</translation>
    </message>
    <message>
        <source>--at è fuori dall&apos;intervallo di date che i file possono contenere (dal 1970-01-01 00:00:00 al 2038-01-19 03:14:07 UTC)</source>
        <translation>--at is outside the range of dates the files can hold (from 1970-01-01 00:00:00 to 2038-01-19 03:14:07 UTC)</translation>
    </message>
    <message>
        <source>--at vuole &quot;AAAA-MM-GG HH:MM[:SS]&quot;</source>
        <translation>--at wants &quot;YYYY-MM-DD HH:MM[:SS]&quot;</translation>
    </message>
    <message>
        <source>--max vuole un numero positivo</source>
        <translation>--max wants a positive number</translation>
    </message>
    <message>
        <source>%1: nessun gestore di nome %2</source>
        <translation>%1: no provider named %2</translation>
    </message>
    <message>
        <source>%1: nessun contatto di nome %2</source>
        <translation>%1: no contact named %2</translation>
    </message>
    <message>
        <source>%1: il gestore %2 vuole login e password, e non ce ne sono di memorizzati: memorizzali con brevomatrix-cli credentials set &quot;%2&quot; --login LOGIN --password-stdin (la password sulla prima riga dello standard input), oppure indica --login</source>
        <translation>%1: the provider %2 wants a login and a password, and none are stored: store them with brevomatrix-cli credentials set &quot;%2&quot; --login LOGIN --password-stdin (the password on the first line of standard input), or give --login</translation>
    </message>
    <message>
        <source>%1: il testo ha caratteri che il gestore non può portare (--strict): %2</source>
        <translation>%1: the text has characters the provider cannot carry (--strict): %2</translation>
    </message>
    <message>
        <source>nulla è stato accodato</source>
        <translation>nothing has been queued</translation>
    </message>
    <message>
        <source>nulla è stato spedito</source>
        <translation>nothing has been sent</translation>
    </message>
    <message>
        <source>nessun SMS mostrato</source>
        <translation>no SMS shown</translation>
    </message>
    <message>
        <source>Testo vuoto</source>
        <translation>Empty text</translation>
    </message>
    <message>
        <source>%1: la copia al mittente vuole il suo numero nelle preferenze (mittente): nulla è stato accodato; --no-sender-copy la toglie</source>
        <translation>%1: the copy to the sender wants the sender&apos;s number in the preferences (sender): nothing has been queued; --no-sender-copy leaves it out</translation>
    </message>
</context>
<context>
    <name>PhonebookCommands</name>
    <message>
        <source>vedi brevomatrix-cli --help</source>
        <translation>see brevomatrix-cli --help</translation>
    </message>
    <message>
        <source>%1 non è stato letto per intero: non viene modificato</source>
        <translation>%1 was not read in full: it is not changed</translation>
    </message>
    <message>
        <source>phonebook: manca il sottocomando</source>
        <translation>phonebook: the subcommand is missing</translation>
    </message>
    <message>
        <source>la rubrica su cui lavorare (altrimenti Rubrica.dat)</source>
        <translation>the phone book to work on (otherwise Rubrica.dat)</translation>
    </message>
    <message>
        <source>l&apos;elenco in JSON</source>
        <translation>the list in JSON</translation>
    </message>
    <message>
        <source>Elenca i contatti della rubrica.</source>
        <translation>Lists the contacts of the phone book.</translation>
    </message>
    <message>
        <source>il nome</source>
        <translation>the name</translation>
    </message>
    <message>
        <source>la descrizione</source>
        <translation>the description</translation>
    </message>
    <message>
        <source>il prefisso internazionale</source>
        <translation>the international prefix</translation>
    </message>
    <message>
        <source>il prefisso operatore</source>
        <translation>the operator prefix</translation>
    </message>
    <message>
        <source>il numero</source>
        <translation>the number</translation>
    </message>
    <message>
        <source>Aggiunge un contatto alla rubrica.</source>
        <translation>Adds a contact to the phone book.</translation>
    </message>
    <message>
        <source>Aggiunge alla rubrica i contatti del file SRC.</source>
        <translation>Adds the contacts of the file SRC to the phone book.</translation>
    </message>
    <message>
        <source>Sostituisce la rubrica con i contatti del file SRC (.sm2, .sms, .dat).</source>
        <translation>Replaces the phone book with the contacts of the file SRC (.sm2, .sms, .dat).</translation>
    </message>
    <message>
        <source>Salva la rubrica nel file DEST.</source>
        <translation>Saves the phone book to the file DEST.</translation>
    </message>
    <message>
        <source>Esporta la rubrica come testo nel file DEST.</source>
        <translation>Exports the phone book as text to the file DEST.</translation>
    </message>
    <message>
        <source>phonebook: sottocomando sconosciuto: %1</source>
        <translation>phonebook: unknown subcommand: %1</translation>
    </message>
    <message>
        <source>phonebook list: argomenti in più</source>
        <translation>phonebook list: too many arguments</translation>
    </message>
    <message>
        <source>phonebook add: manca %1</source>
        <translation>phonebook add: %1 is missing</translation>
    </message>
    <message>
        <source>phonebook add: argomenti in più</source>
        <translation>phonebook add: too many arguments</translation>
    </message>
    <message>
        <source>phonebook %1: indicare un solo file</source>
        <translation>phonebook %1: give a single file</translation>
    </message>
</context>
<context>
    <name>ProviderCommands</name>
    <message>
        <source>vedi brevomatrix-cli --help</source>
        <translation>see brevomatrix-cli --help</translation>
    </message>
    <message>
        <source>tutto in JSON, con gli argomenti e gli avvisi</source>
        <translation>everything in JSON, with the subjects and the warnings</translation>
    </message>
    <message>
        <source>Elenca i gestori di settings.cfg.</source>
        <translation>Lists the providers of settings.cfg.</translation>
    </message>
    <message>
        <source>providers: argomenti in più</source>
        <translation>providers: too many arguments</translation>
    </message>
    <message>
        <source>Elenca gli argomenti predefiniti di settings.cfg.</source>
        <translation>Lists the default subjects of settings.cfg.</translation>
    </message>
    <message>
        <source>subjects: argomenti in più</source>
        <translation>subjects: too many arguments</translation>
    </message>
    <message>
        <source>il risultato in JSON</source>
        <translation>the result in JSON</translation>
    </message>
    <message>
        <source>TESTO</source>
        <translation>TEXT</translation>
    </message>
    <message>
        <source>Mostra in quanti SMS il gestore taglia il TESTO, dove finisce ognuno e le richieste
che gli verrebbero mandate. Non spedisce nulla.</source>
        <translation>Shows into how many SMS the provider cuts the TEXT, where each one ends and the requests
it would be sent. Sends nothing.</translation>
    </message>
</context>
<context>
    <name>QueueCommands</name>
    <message>
        <source>vedi brevomatrix-cli --help</source>
        <translation>see brevomatrix-cli --help</translation>
    </message>
    <message>
        <source>Il programma aperto sulla cartella non ha accodato i messaggi: %1</source>
        <translation>The program open on the folder did not queue the messages: %1</translation>
    </message>
    <message>
        <source>Il programma aperto sulla cartella non ha risposto in tempo: nessun messaggio è stato accodato.</source>
        <translation>The program open on the folder did not answer in time: no message has been queued.</translation>
    </message>
    <message>
        <source>%1: manca l&apos;identificativo del messaggio (vedi queue list)</source>
        <translation>%1: the message&apos;s identifier is missing (see queue list)</translation>
    </message>
    <message>
        <source>Nessun messaggio è stato modificato.</source>
        <translation>No message has been changed.</translation>
    </message>
    <message>
        <source>queue export: indicare --pending o --sent e un file</source>
        <translation>queue export: give --pending or --sent and a file</translation>
    </message>
    <message>
        <source>Impossibile creare il file di testo</source>
        <translation>Cannot create the text file</translation>
    </message>
    <message numerus="yes">
        <source>%1: %n messaggi, danneggiato</source>
        <translation>
            <numerusform>%1: %n message, damaged</numerusform>
            <numerusform>%1: %n messages, damaged</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <source>%1: %n messaggi</source>
        <translation>
            <numerusform>%1: %n message</numerusform>
            <numerusform>%1: %n messages</numerusform>
        </translation>
    </message>
    <message>
        <source>messaggi in invio riportati in attesa: %1</source>
        <translation>messages being sent put back to pending: %1</translation>
    </message>
    <message>
        <source>messaggi inviati con stato errato corretti: %1</source>
        <translation>sent messages with a wrong state corrected: %1</translation>
    </message>
    <message>
        <source>queue: manca il sottocomando</source>
        <translation>queue: the subcommand is missing</translation>
    </message>
    <message>
        <source>i messaggi spediti invece di quelli in coda</source>
        <translation>the sent messages instead of the queued ones</translation>
    </message>
    <message>
        <source>l&apos;elenco in JSON</source>
        <translation>the list in JSON</translation>
    </message>
    <message>
        <source>Elenca i messaggi in coda (codaSMS.dat) o spediti (sentSMS.dat), ciascuno con il suo
identificativo (ID), che non cambia quando cambiano gli altri messaggi.</source>
        <translation>Lists the queued (codaSMS.dat) or sent (sentSMS.dat) messages, each with its
identifier (ID), which does not change when the other messages change.</translation>
    </message>
    <message>
        <source>TESTO</source>
        <translation>TEXT</translation>
    </message>
    <message>
        <source>Accoda un messaggio, come &quot;Accoda il/gli SMS&quot; della pagina di composizione. &quot;-&quot; come TESTO
legge lo standard input. Con il programma aperto sulla cartella, il messaggio è consegnato a lui,
che lo accoda come la sua pagina di composizione.</source>
        <translation>Queues a message, like &quot;Accoda il/gli SMS&quot; of the composition page. &quot;-&quot; as TEXT
reads standard input. With the program open on the folder, the message is handed to it,
and it queues it as its composition page does.</translation>
    </message>
    <message>
        <source>i messaggi in coda</source>
        <translation>the queued messages</translation>
    </message>
    <message>
        <source>i messaggi spediti</source>
        <translation>the sent messages</translation>
    </message>
    <message>
        <source>Esporta come testo i messaggi in coda o spediti nel file DEST.</source>
        <translation>Exports the queued or sent messages as text to the file DEST.</translation>
    </message>
    <message>
        <source>Legge i due file della coda come all&apos;avvio e dice che cosa contengono.</source>
        <translation>Reads the two queue files as at start-up and tells what they hold.</translation>
    </message>
    <message>
        <source>queue: sottocomando sconosciuto: %1</source>
        <translation>queue: unknown subcommand: %1</translation>
    </message>
    <message>
        <source>queue load-check: argomenti in più</source>
        <translation>queue load-check: too many arguments</translation>
    </message>
</context>
<context>
    <name>QueueModel</name>
    <message>
        <source>Messaggi da spedire</source>
        <translation>Messages to send</translation>
    </message>
    <message>
        <source>Messaggi spediti</source>
        <translation>Sent messages</translation>
    </message>
    <message>
        <source>&lt;nessun argomento&gt;</source>
        <translation>&lt;no subject&gt;</translation>
    </message>
    <message>
        <source>parte alle %1 (%2)</source>
        <translation>leaves at %1 (%2)</translation>
    </message>
    <message>
        <source>%1, %2</source>
        <translation>%1, %2</translation>
    </message>
</context>
<context>
    <name>QueueStore</name>
    <message>
        <source>Errore</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Impossibile salvare i messaggi in attesa</source>
        <translation>Cannot save the pending messages</translation>
    </message>
    <message>
        <source>Impossibile salvare i messaggi già inviati</source>
        <translation>Cannot save the messages already sent</translation>
    </message>
    <message>
        <source>Impossibile leggere il file %1: %2</source>
        <translation>Cannot read the file %1: %2</translation>
    </message>
    <message>
        <source>
Il file non verrà riscritto, per non perderne il contenuto.</source>
        <translation>
The file will not be rewritten, so that its contents are not lost.</translation>
    </message>
    <message>
        <source>
Sono stati caricati i messaggi letti prima del danno; non è stato possibile conservare una copia del file danneggiato, che per questo non verrà riscritto.</source>
        <translation>
The messages read before the damage have been loaded; a copy of the damaged file could not be kept, so it will not be rewritten.</translation>
    </message>
    <message>
        <source>
Sono stati caricati i messaggi letti prima del danno; il file originale è stato conservato come %1.</source>
        <translation>
The messages read before the damage have been loaded; the original file has been kept as %1.</translation>
    </message>
    <message>
        <source>?!?!?! Qualcuno mastrussa gli archivi!!!!</source>
        <translation>?!?!?! Someone is tampering with the archives!!!!</translation>
    </message>
    <message>
        <source>
Per non inviarli una seconda volta, %1 messaggi in attesa che le modifiche perse potrebbero riguardare sono stati disattivati; controllarli e riattivarli dalla pagina della coda:</source>
        <translation>
So that they are not sent twice, %1 pending messages that the lost changes may concern have been disabled; check them and enable them again from the queue page:</translation>
    </message>
    <message>
        <source>
… e altri %1.</source>
        <translation>
… and %1 more.</translation>
    </message>
    <message>
        <source>
Per non perdere né ripetere le modifiche che contiene, i file della coda non verranno riscritti e nessun messaggio verrà inviato.</source>
        <translation>
So that the changes it holds are neither lost nor repeated, the queue files will not be rewritten and no message will be sent.</translation>
    </message>
    <message>
        <source>Il file %1 (le ultime modifiche della coda) è illeggibile e non è stato applicato.</source>
        <translation>The file %1 (the latest changes of the queue) is unreadable and has not been applied.</translation>
    </message>
    <message>
        <source>Il file %1 appartiene a un&apos;altra cartella (%2) e non è stato applicato.</source>
        <translation>The file %1 belongs to another folder (%2) and has not been applied.</translation>
    </message>
    <message>
        <source>Il file %1 non corrisponde alle modifiche registrate in %2, che non sono state applicate a nessuno dei due file della coda.</source>
        <translation>The file %1 does not match the changes recorded in %2, which have not been applied to either queue file.</translation>
    </message>
    <message>
        <source>Il file %1 è danneggiato: %2 modifiche registrate non sono state lette; le altre sono state applicate.</source>
        <translation>The file %1 is damaged: %2 recorded changes could not be read; the others have been applied.</translation>
    </message>
    <message>
        <source>
%1 messaggi aggiunti alla coda sono andati perduti.</source>
        <translation>
%1 messages added to the queue have been lost.</translation>
    </message>
    <message>
        <source>%1Il file %2 è più grande di quanto la coda possa richiedere: ne è stata letta solo la parte iniziale.</source>
        <translation>%1The file %2 is larger than the queue can need: only its first part has been read.</translation>
    </message>
    <message>
        <source>%1L&apos;ultima modifica registrata nel file %2 era incompleta e non è stata applicata.</source>
        <translation>%1The last change recorded in the file %2 was incomplete and has not been applied.</translation>
    </message>
    <message>
        <source>
Il registro è stato conservato come %1.</source>
        <translation>
The journal has been kept as %1.</translation>
    </message>
    <message>
        <source>Impossibile salvare le modifiche della coda: %1</source>
        <translation>Cannot save the changes of the queue: %1</translation>
    </message>
    <message>
        <source>il registro ha raggiunto la dimensione massima</source>
        <translation>the journal has reached its maximum size</translation>
    </message>
    <message>
        <source>Messaggio inviato, ma errore nella visualizzazione del messaggio</source>
        <translation>Message sent, but an error occurred while showing the message</translation>
    </message>
    <message>
        <source>%1: il file %2 non è stato letto per intero e non ne esiste una copia, quindi non viene riscritto.</source>
        <translation>%1: the file %2 was not read in full and no copy of it exists, so it is not rewritten.</translation>
    </message>
</context>
<context>
    <name>Registry</name>
    <message>
        <source>Impossibile trovare il file specificato.</source>
        <translation>The system cannot find the file specified.</translation>
    </message>
    <message>
        <source>Sono disponibili altri dati.</source>
        <translation>More data is available.</translation>
    </message>
    <message>
        <source>Impossibile scrivere %1: %2</source>
        <translation>Cannot write %1: %2</translation>
    </message>
</context>
<context>
    <name>RuntimeModule</name>
    <message>
        <source>il modulo %1 non si può caricare: %2</source>
        <translation>the module %1 cannot be loaded: %2</translation>
    </message>
    <message>
        <source>il modulo %1 non ha la funzione %2</source>
        <translation>the module %1 lacks the function %2</translation>
    </message>
</context>
<context>
    <name>SendmailTransport</name>
    <message>
        <source>Il programma di posta &quot;%1&quot; non esiste.</source>
        <translation>The mail program &quot;%1&quot; does not exist.</translation>
    </message>
    <message>
        <source>&quot;%1&quot; non è un programma di posta: non è un file.</source>
        <translation>&quot;%1&quot; is not a mail program: it is not a file.</translation>
    </message>
    <message>
        <source>Il programma di posta &quot;%1&quot; non è eseguibile.</source>
        <translation>The mail program &quot;%1&quot; is not executable.</translation>
    </message>
    <message>
        <source>uso errato del programma</source>
        <translation>wrong use of the program</translation>
    </message>
    <message>
        <source>dati del messaggio non validi</source>
        <translation>invalid message data</translation>
    </message>
    <message>
        <source>messaggio non ricevuto</source>
        <translation>message not received</translation>
    </message>
    <message>
        <source>destinatario sconosciuto</source>
        <translation>unknown recipient</translation>
    </message>
    <message>
        <source>dominio del destinatario sconosciuto</source>
        <translation>unknown recipient domain</translation>
    </message>
    <message>
        <source>servizio non disponibile</source>
        <translation>service not available</translation>
    </message>
    <message>
        <source>errore interno del programma di posta</source>
        <translation>internal error of the mail program</translation>
    </message>
    <message>
        <source>errore del sistema</source>
        <translation>system error</translation>
    </message>
    <message>
        <source>file di sistema mancante</source>
        <translation>missing system file</translation>
    </message>
    <message>
        <source>impossibile creare un file</source>
        <translation>cannot create a file</translation>
    </message>
    <message>
        <source>errore di lettura o scrittura</source>
        <translation>read or write error</translation>
    </message>
    <message>
        <source>errore temporaneo, riprovare più tardi</source>
        <translation>temporary error, try again later</translation>
    </message>
    <message>
        <source>errore di protocollo con il server di posta</source>
        <translation>protocol error with the mail server</translation>
    </message>
    <message>
        <source>permesso negato</source>
        <translation>permission denied</translation>
    </message>
    <message>
        <source>configurazione errata</source>
        <translation>wrong configuration</translation>
    </message>
    <message>
        <source>Invio interrotto.</source>
        <translation>Sending stopped.</translation>
    </message>
    <message>
        <source>L&apos;indirizzo &quot;%1&quot; non è un solo indirizzo di posta.</source>
        <translation>The address &quot;%1&quot; is not a single mail address.</translation>
    </message>
    <message>
        <source>Il programma di posta &quot;%1&quot; non si avvia: %2.</source>
        <translation>The mail program &quot;%1&quot; does not start: %2.</translation>
    </message>
    <message>
        <source>Il programma di posta &quot;%1&quot; non ha finito entro %2 secondi ed è stato fermato.</source>
        <translation>The mail program &quot;%1&quot; did not finish within %2 seconds and has been stopped.</translation>
    </message>
    <message>
        <source>Il programma di posta &quot;%1&quot; si è interrotto in modo anomalo%2</source>
        <translation>The mail program &quot;%1&quot; ended abnormally%2</translation>
    </message>
    <message>
        <source>Il programma di posta &quot;%1&quot; non ha accettato il messaggio (codice di uscita %2%3)%4</source>
        <translation>The mail program &quot;%1&quot; did not accept the message (exit code %2%3)%4</translation>
    </message>
</context>
<context>
    <name>TrayIcon</name>
    <message>
        <source>Mostra (Doppio Click)</source>
        <translation>Show (Double Click)</translation>
    </message>
    <message>
        <source>Nascondi (Doppio Click)</source>
        <translation>Hide (Double Click)</translation>
    </message>
    <message>
        <source>Porta in primo piano (Click)</source>
        <translation>Bring to front (Click)</translation>
    </message>
    <message>
        <source>Informazioni su Brevomatrix</source>
        <translation>About Brevomatrix</translation>
    </message>
    <message>
        <source>Chiudi Brevomatrix</source>
        <translation>Quit Brevomatrix</translation>
    </message>
</context>
<context>
    <name>WidgetPrompter</name>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Annulla</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>&amp;Sì</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation>&amp;No</translation>
    </message>
</context>
<context>
    <name>canaleIstanza</name>
    <message>
        <source>il canale del programma appartiene a un altro utente: i messaggi non gli sono stati consegnati</source>
        <translation>the program&apos;s channel belongs to another user: the messages have not been handed to it</translation>
    </message>
</context>
<context>
    <name>main</name>
    <message>
        <source>Impossibile aprire la cartella dei dati %1</source>
        <translation>Unable to open the data folder %1</translation>
    </message>
</context>
<context>
    <name>versione</name>
    <message>
        <source>Nuova versione di brevomatrix rilevata!!!</source>
        <translation>New version of brevomatrix found!!!</translation>
    </message>
</context>
</TS>
