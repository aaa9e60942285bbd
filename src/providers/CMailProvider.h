#pragma once

#include "providers/CProvider.h"

// A mail-to-SMS gateway: every part of a message is one mail to the address template rendered for
// the recipient, with the rendered subject as its subject line.
class CMailProvider : public CProvider
{
public:
    bool countSubjectLength = false; // the rendered subject takes room from chars
    QByteArray subject;              // default subject of the composition page
    QByteArray address;              // template of the recipient's mail address

    int GetPart(int& start, int& end, const CSMS& message, int k) const override;
    int CountParts(const CSMS& message) const override;
    int Send(CSMS& message, bool silent, bool debug) override;
    int Disconnect() override;
    int Connect() override;
    std::unique_ptr<CProvider> Clone() const override;
    int GetMode() const override { return 2; }
    std::vector<PartRange> AllParts(const CSMS& message) const override;

    // The address of every mail of the message (one part of one, text keywords empty).
    QByteArray recipientAddress(const CSMS& message) const;

    struct DeliveryPart
    {
        PartRange range;
        QByteArray subject;
        QByteArray body;
        QByteArray to;
    };
    // The mails as delivery cuts them, in order.
    std::vector<DeliveryPart> DeliveryParts(const CSMS& message) const;
};
