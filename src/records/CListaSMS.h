#pragma once

#include "records/Archive.h"
#include "records/CSMS.h"
#include "records/NodePool.h"

#include <list>

// A list of messages whose nodes (iterators) stay valid until their message is removed: the queue
// tree and the delivery run address messages through them.
class CListaSMS : public std::list<CSMS, NodeAllocator<CSMS>>
{
public:
    using std::list<CSMS, NodeAllocator<CSMS>>::list;

    void Serialize(ArchiveWriter& out) const;
    // Appends at the tail; the records read before an error stay in the list.
    ArchiveResult<void> Serialize(ArchiveReader& in);
    // The framed text export of a list: 52 asterisks before each block, an empty line after it,
    // 52 asterisks without a line end to close the file.
    QByteArray testoEsportato() const;
};
