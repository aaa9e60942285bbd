#include "delivery/CurlLibrary.h"

#include <QCoreApplication>

#include <dlfcn.h>

#include <type_traits>

namespace {
// This file's texts, one context of the translations.
struct Testi
{
    Q_DECLARE_TR_FUNCTIONS(CurlLibrary)
};
} // namespace

const CurlLibrary& CurlLibrary::system()
{
    static const CurlLibrary library(kFileName);
    return library;
}

CurlLibrary::CurlLibrary(const char* fileName)
{
    const QString name = QString::fromLocal8Bit(fileName);
    // RTLD_LOCAL keeps curl's dependencies out of the global scope, where every later look-up of
    // ours or Qt's would walk past them; RTLD_NOW makes a broken install fail here, once, with a
    // reason, rather than at the first call that needs the missing piece.
    void* library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        m_error =
            Testi::tr("La libreria %1 non si può caricare: %2.").arg(name, QString::fromLocal8Bit(dlerror()));
        return;
    }
    const char* missing = nullptr;
    const auto resolve = [&](auto& function, const char* symbol) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(library, symbol));
        if (!function && !missing)
            missing = symbol;
    };
    resolve(global_init, "curl_global_init");
    resolve(easy_init, "curl_easy_init");
    resolve(easy_cleanup, "curl_easy_cleanup");
    resolve(easy_setopt, "curl_easy_setopt");
    resolve(easy_getinfo, "curl_easy_getinfo");
    resolve(easy_strerror, "curl_easy_strerror");
    resolve(multi_init, "curl_multi_init");
    resolve(multi_cleanup, "curl_multi_cleanup");
    resolve(multi_add_handle, "curl_multi_add_handle");
    resolve(multi_remove_handle, "curl_multi_remove_handle");
    resolve(multi_perform, "curl_multi_perform");
    resolve(multi_poll, "curl_multi_poll");
    resolve(multi_info_read, "curl_multi_info_read");
    resolve(slist_append, "curl_slist_append");
    resolve(slist_free_all, "curl_slist_free_all");
    if (missing) {
        m_error = Testi::tr("La libreria %1 non ha la funzione %2.").arg(name, QString::fromLatin1(missing));
        dlclose(library);
        return;
    }
    // Once per process, before the first handle: the library of the process is built only once.
    if (const CURLcode rc = global_init(CURL_GLOBAL_DEFAULT); rc != CURLE_OK) {
        m_error =
            Testi::tr("La libreria %1 non si avvia: %2.").arg(name, QString::fromUtf8(easy_strerror(rc)));
        return;
    }
}
