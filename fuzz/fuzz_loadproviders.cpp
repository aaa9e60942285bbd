// settings.cfg is written by hand: whatever it holds, reading it must end without a crash, and what
// it yields must be whole providers.
#include "providers/CHttpProvider.h"
#include "providers/CMailProvider.h"
#include "providers/LoadProviders.h"
#include "records/Prompter.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Hands the raw input to LoadProviders as a whole settings file and aborts when the result
// contradicts itself. The prompter answers in the user's place without blocking, and insists that
// each message has a text and the caption "Errore". An unreadable file must leave both providers
// and subjects empty.
class SilentPrompter : public Prompter
{
public:
    Answer ask(const QString& text, const QString& caption, Icon, Buttons) override
    {
        if (text.isEmpty() || caption != QLatin1String("Errore"))
            std::abort();
        return Answer::Ok;
    }
    std::optional<QString> chooseFile(const FileRequest&) override { return std::nullopt; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SilentPrompter prompter;
    const LoadedProviders r =
        LoadProviders(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), prompter);
    if (!r.readable && (!r.providers.empty() || !r.subjects.isEmpty()))
        std::abort();
    for (const CProviderRef& p : r.providers) {
        const int mode = p->GetMode();
        const bool http = dynamic_cast<const CHttpProvider*>(p.get()) != nullptr;
        const bool mail = dynamic_cast<const CMailProvider*>(p.get()) != nullptr;
        // A mail provider must report mode 2 and an HTTP one mode 1 or 3; an object of neither
        // class aborts as well.
        if (mail ? mode != 2 : !(http && (mode == 1 || mode == 3)))
            std::abort();
        const CProviderRef copy = p;
        if (!(copy == p) || copy->GetMode() != mode)
            std::abort();
    }
    return 0;
}
