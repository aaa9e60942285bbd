#pragma once

#include "records/PartLimit.h"

#include <QByteArray>
#include <QString>

#include <vector>

class CSMS;

// What one SMS of the network holds: 160 septets of the GSM 03.38 alphabet (its extension
// characters take two) or, as soon as one character lies outside it, 70 UTF-16 units. The subject
// travels in the same SMS and is counted with the part.
class GsmCounter : public PartLimit
{
public:
    static constexpr int kSeptets = 160;
    static constexpr int kUnits = 70;

    // Septets of one character: 1 in the basic set, 2 in the extension table, 0 outside both.
    static int septets(char32_t c);

    struct Cost
    {
        bool gsm7 = true;
        int units = 0;                              // septets for a GSM-7 part, UTF-16 units for a UCS-2 one
        QString forcing;                            // the characters that made it UCS-2, each once, in order
        int coding() const { return gsm7 ? 0 : 2; } // the data coding gateways such as Kannel take
    };

    // The message's text as characters, one per byte of testo: its testoEsteso while that still
    // stands behind testo, else testo read as Windows-1252.
    explicit GsmCounter(const CSMS& message);
    // Whether the message's testoEsteso is the text behind its testo.
    static bool extendedTextHolds(const CSMS& message);

    qint64 limit(qint64 start, qint64 charLimit, int overhead) const override;

    // Subject (Windows-1252, as rendered for the part) and the characters start..end of the text.
    Cost cost(const QByteArray& subject, int start, int end) const;
    // The characters start..end as the gateway gets them.
    QString text(int start, int end) const;

private:
    std::vector<char32_t> m_chars;
    bool m_subjectGsm = true;
    int m_subjectExtra = 0; // septets of the subject beyond its length: its extension characters
};
