// Loses 4 KB on purpose inside a slot, where Qt's own frames stand above ours on the allocation's
// stack: a suppression that names a Qt library as a whole hides exactly this kind of leak of ours.
#include <QCoreApplication>
#include <QTimer>

#include <cstring>

namespace {

char* volatile g_ultimo = nullptr;

[[gnu::noinline]] void perdiDaUnoSlot()
{
    char* blocco = new char[4096];
    std::memset(blocco, 'x', 4096);
    // Through a volatile, so that the allocation cannot be optimised away; then the only pointer
    // to it is dropped.
    g_ultimo = blocco;
    g_ultimo = nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [] {
        perdiDaUnoSlot();
        QCoreApplication::quit();
    });
    return app.exec();
}
