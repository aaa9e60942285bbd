#include "common/TestEnvironment.h"
#include "records/NodePool.h"

#include <QtTest>

#include <list>
#include <set>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// A node the size of a message's, which says whose it is.
struct Value
{
    quint64 owner;
    quint64 serial;
    char rest[300];
};

// The pool even in a sanitizer build, where the queue's lists do without it.
using PooledList = std::list<Value, NodeAllocator<Value, true>>;

} // namespace

class TestNodePool : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void freedNodesAreReusedAndNothingIsHandedOutTwice();
    void listsFilledOnOneThreadAndEmptiedOnAnother();
};

void TestNodePool::freedNodesAreReusedAndNothingIsHandedOutTwice()
{
    NodePool pool(sizeof(Value), alignof(Value));
    std::set<void*> live;
    std::vector<void*> nodes;
    for (int i = 0; i < 20'000; ++i) { // past the first block and into several huge ones
        void* p = pool.get();
        QCOMPARE(reinterpret_cast<quintptr>(p) % alignof(Value), quintptr(0));
        QVERIFY(live.insert(p).second);
        nodes.push_back(p);
    }
    const std::size_t mapped = pool.mapped();
    QVERIFY(mapped >= 20'000 * sizeof(Value));
    // A whole list's worth freed and taken again: the same room, no new block.
    for (void* p : nodes)
        pool.put(p);
#if defined(__SANITIZE_ADDRESS__)
    QVERIFY(__asan_address_is_poisoned(nodes[123])); // a freed node is watched
#endif
    live.clear();
    for (int i = 0; i < 20'000; ++i) {
        void* p = pool.get();
        QVERIFY(live.insert(p).second);
#if defined(__SANITIZE_ADDRESS__)
        QVERIFY(!__asan_address_is_poisoned(p));
#endif
    }
    QCOMPARE(pool.mapped(), mapped);
}

void TestNodePool::listsFilledOnOneThreadAndEmptiedOnAnother()
{
    // As the queue does: the UI thread fills lists while the writer's thread frees the nodes of
    // others. A node handed out twice, or freed into a torn list, shows as a value changed under
    // its owner.
    constexpr int kRounds = 40;
    constexpr int kNodes = 2'000;
    std::vector<PooledList> full(kRounds);
    std::thread freer;
    std::atomic<int> freed{0};
    std::vector<PooledList> toFree;
    for (int round = 0; round < kRounds; ++round) {
        PooledList& l = full[round];
        for (int i = 0; i < kNodes; ++i)
            l.push_back(Value{quint64(round), quint64(i), {}});
        if (round % 4 == 3) {
            if (freer.joinable())
                freer.join();
            // Three of the last four lists go to the other thread, whole, as a graveyard does.
            toFree.clear();
            for (int k = round - 3; k < round; ++k)
                toFree.push_back(std::move(full[k]));
            freer = std::thread([&toFree, &freed] {
                for (PooledList& dead : toFree) {
                    dead.clear();
                    freed.fetch_add(1);
                }
            });
        }
    }
    freer.join();
    QCOMPARE(freed.load(), kRounds / 4 * 3);
    for (int round = 3; round < kRounds; round += 4) {
        const PooledList& l = full[round];
        QCOMPARE(int(l.size()), kNodes);
        int i = 0;
        for (const Value& v : l) {
            QCOMPARE(v.owner, quint64(round));
            QCOMPARE(v.serial, quint64(i++));
        }
    }
    // Nodes move between lists of one type.
    PooledList a, b;
    a.push_back(Value{1, 1, {}});
    b.splice(b.end(), a);
    QCOMPARE(b.front().serial, quint64(1));
}

BREVO_TEST_MAIN(TestNodePool)
#include "tst_nodepool.moc"
