#pragma once

#include <QByteArray>

class Cellulare;
class CProvider;

// Fills the angle-bracket keywords of a template (matched ignoring case); values go in as they are,
// unknown or unclosed keywords stay as written.
QByteArray RenderTemplate(const QByteArray& tmpl, const Cellulare& recipient, const QByteArray& text,
                          int nParts, int partNo, const QByteArray& sender, const QByteArray& password,
                          const QByteArray& login);

// The same for a request of a web form: the values other than the text keep their blanks but have
// the bytes that would change the form's fields ("&", "=", "+", "%", "#", "?", controls) escaped.
// The text value is expected already encoded and goes in as it is.
QByteArray RenderRequestTemplate(const QByteArray& tmpl, const Cellulare& recipient, const QByteArray& text,
                                 int nParts, int partNo, const QByteArray& sender, const QByteArray& password,
                                 const QByteArray& login);

// Form encoding of a message text: blanks and control characters become "+", basic Latin letters and
// digits stay, every other byte is a %XX escape. With charsMode 2 the Italian accented letters are
// folded first.
QByteArray EncodeText(const CProvider& provider, const QByteArray& text);
QByteArray EncodeText(int charsMode, const QByteArray& text);

// The letter charsMode 2 sends for a Windows-1252 byte: the Italian accented ones folded to their
// vowel (and "°" to "o", "ç" to "c"), every other byte as it is.
uchar FoldAccent(uchar b);
