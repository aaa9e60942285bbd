#include "app/WidgetPrompter.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QThread>

#include <cstdio>

namespace {

// What a box closed without a choice answers: Escape's answer.
Prompter::Answer senzaScelta(Prompter::Buttons buttons)
{
    return buttons == Prompter::Buttons::YesNo ? Prompter::Answer::No
           : buttons == Prompter::Buttons::Ok  ? Prompter::Answer::Ok
                                               : Prompter::Answer::Cancel;
}

} // namespace

Prompter::Answer WidgetPrompter::riferisci(const QString& text, const QString& caption, Icon icon,
                                           Buttons buttons)
{
    const QByteArray riga =
        ((caption.isEmpty() ? kAppTitle : caption) + QStringLiteral(": ") + text + u'\n').toUtf8();
    std::fwrite(riga.constData(), 1, size_t(riga.size()), stderr);
    std::fflush(stderr);
    // A box of the start-up left open until the signal does not make the exit fail; one of the
    // way out does: its file was not written.
    if (m_inUscita && (icon == Icon::Warning || icon == Icon::Stop))
        m_fallimentiRiferiti = true;
    return senzaScelta(buttons);
}

Prompter::Answer WidgetPrompter::ask(const QString& text, const QString& caption, Icon icon, Buttons buttons)
{
    // A box is a window: only the user-interface thread may show one. Workers use the
    // dispatcher's prompter, which brings their boxes here.
    Q_ASSERT(QThread::currentThread() == qApp->thread());
    // Asked to end from outside, a box would only keep the program from ending (the next signal
    // would close it and let the next one open): said on stderr instead.
    if (m_senzaFinestre)
        return riferisci(text, caption, icon, buttons);
    QWidget* owner = m_proprietario ? m_proprietario() : nullptr;
    if (owner && !owner->isVisible())
        owner = nullptr;
    QMessageBox box(owner);
    box.setTextFormat(Qt::PlainText);
    box.setWindowTitle(caption.isNull() ? kAppTitle : caption);
    box.setText(text);
    switch (icon) {
    case Icon::None:
        break;
    case Icon::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case Icon::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case Icon::Stop:
        box.setIcon(QMessageBox::Critical);
        break;
    case Icon::Question:
        box.setIcon(QMessageBox::Question);
        break;
    }
    auto aggiungi = [&box](QMessageBox::StandardButton b, const char* testo) {
        QPushButton* p = box.addButton(b);
        p->setText(QCoreApplication::translate("WidgetPrompter", testo));
        // The first button is the default, as in the boxes the program always had: Return
        // answers it whatever order and focus the desktop's theme gives the buttons (a GTK
        // theme puts "No" first and focuses it).
        if (!box.defaultButton()) {
            box.setDefaultButton(p);
            p->setFocus();
        }
    };
    switch (buttons) {
    case Buttons::Ok:
        aggiungi(QMessageBox::Ok, QT_TRANSLATE_NOOP("WidgetPrompter", "OK"));
        break;
    case Buttons::OkCancel:
        aggiungi(QMessageBox::Ok, QT_TRANSLATE_NOOP("WidgetPrompter", "OK"));
        aggiungi(QMessageBox::Cancel, QT_TRANSLATE_NOOP("WidgetPrompter", "Annulla"));
        break;
    case Buttons::YesNo:
        aggiungi(QMessageBox::Yes, QT_TRANSLATE_NOOP("WidgetPrompter", "&Sì"));
        aggiungi(QMessageBox::No, QT_TRANSLATE_NOOP("WidgetPrompter", "&No"));
        break;
    case Buttons::YesNoCancel:
        aggiungi(QMessageBox::Yes, QT_TRANSLATE_NOOP("WidgetPrompter", "&Sì"));
        aggiungi(QMessageBox::No, QT_TRANSLATE_NOOP("WidgetPrompter", "&No"));
        aggiungi(QMessageBox::Cancel, QT_TRANSLATE_NOOP("WidgetPrompter", "Annulla"));
        break;
    }
    // The window manager cuts a caption wider than the box, and a short text makes a narrow box
    // ("Attenzione" over "Testo vuoto"): room for the caption and the frame's buttons beside it.
    if (auto* griglia = qobject_cast<QGridLayout*>(box.layout())) {
        const int larghezza = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 120;
        griglia->addItem(new QSpacerItem(larghezza, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                         griglia->rowCount(), 0, 1, griglia->columnCount());
    }
    const int scelta = box.exec();
    // Closed by the end of the program, not by a reader: nobody may have seen it.
    if (m_senzaFinestre)
        return riferisci(text, caption, icon, buttons);
    switch (scelta) {
    case QMessageBox::Ok:
        return Answer::Ok;
    case QMessageBox::Yes:
        return Answer::Yes;
    case QMessageBox::No:
        return Answer::No;
    case QMessageBox::Cancel:
        return Answer::Cancel;
    default:
        // Closing a Yes/No box without choosing is "No", as Escape is.
        return senzaScelta(buttons);
    }
}

namespace {

// "*.SMS; *.dat" as a list of patterns.
QStringList modelliDi(const QString& testo)
{
    static const QRegularExpression separatori(QStringLiteral("[;\\s]+"));
    return testo.split(separatori, Qt::SkipEmptyParts);
}

bool stessiModelli(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].compare(b[i], Qt::CaseInsensitive) != 0)
            return false;
    }
    return true;
}

} // namespace

QStringList WidgetPrompter::filtri(const QString& filter)
{
    QStringList out;
    const QStringList parti = filter.split(u'|');
    for (qsizetype i = 0; i + 1 < parti.size(); i += 2) {
        if (parti[i].isEmpty())
            break;
        const QStringList modelli = modelliDi(parti[i + 1]);
        // Qt shows the description whole and reads the patterns from its last parentheses. A
        // description that already names them ("File di testo (*.txt)") keeps its own, written
        // as Qt reads them (blanks between); any other text gets them added.
        const QString descrizione = parti[i].trimmed();
        const qsizetype apre = descrizione.lastIndexOf(u'(');
        if (descrizione.endsWith(u')') && apre >= 0) {
            const QStringList propri = modelliDi(descrizione.mid(apre + 1, descrizione.size() - apre - 2));
            if (stessiModelli(propri, modelli)) {
                out.append(descrizione.left(apre) + u'(' + propri.join(u' ') + u')');
                continue;
            }
        }
        out.append(QStringLiteral("%1 (%2)").arg(descrizione, modelli.join(u' ')));
    }
    return out;
}

std::optional<QString> WidgetPrompter::chooseFile(const FileRequest& request)
{
    if (m_senzaFinestre)
        return std::nullopt;
    QWidget* owner = m_proprietario ? m_proprietario() : nullptr;
    QFileDialog d(owner);
    d.setAcceptMode(request.kind == FileRequest::Kind::Open ? QFileDialog::AcceptOpen
                                                            : QFileDialog::AcceptSave);
    d.setFileMode(request.kind == FileRequest::Kind::Open && request.mustExist ? QFileDialog::ExistingFile
                                                                               : QFileDialog::AnyFile);
    d.setNameFilters(filtri(request.filter));
    d.setDefaultSuffix(request.defaultSuffix);
    d.setOption(QFileDialog::DontConfirmOverwrite, !request.confirmOverwrite);
    if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
        return std::nullopt;
    return d.selectedFiles().first();
}
