#pragma once

#include <QLabel>

#include <functional>

// A text that opens an address when clicked: underlined, blue until the address was opened,
// purple after. When the address cannot be opened it only beeps.
class CStaticLink : public QLabel
{
    Q_OBJECT
public:
    using Apri = std::function<bool(const QUrl&)>;

    explicit CStaticLink(QWidget* parent = nullptr);

    // Empty: the control's own text is the address.
    void setLink(const QString& link) { m_link = link; }
    QString link() const { return m_link; }
    bool visitato() const { return m_visitato; }
    // How addresses are opened; unset: QDesktopServices.
    void setApri(Apri apri) { m_apri = std::move(apri); }
    QColor colore() const;

    static QColor coloreNonVisitato();
    static QColor coloreVisitato();

    // The click.
    void apri();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void aggiornaColore();

    QString m_link;
    bool m_visitato = false;
    Apri m_apri;
};
