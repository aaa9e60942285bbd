#pragma once

#include <curl/curl.h>

#include <QString>

// libcurl, opened by the first session that opens rather than by the loader at every start. With it
// come some forty libraries (TLS, Kerberos, LDAP, SSH, RTMP, HTTP/2...) whose mapping and symbol
// look-ups were most of what a command took that never speaks to a gateway; now only the commands
// and runs that deliver, and the update check, pay for them.
//
// The functions are the ones the transport calls, typed from curl's own header, resolved together
// once: a library that lacks one of them is refused as a whole, never halfway through a request.
class CurlLibrary
{
public:
    // The shared object that libcurl4 installs: the soname, so that only the ABI of version 4 is used.
    static constexpr const char* kFileName = "libcurl.so.4";

    // The process's library: loaded and initialised by its first caller, whatever the thread (the
    // others wait for it), then kept until the process ends.
    static const CurlLibrary& system();

    // One loaded from another name: for whoever must see what a missing library does.
    explicit CurlLibrary(const char* fileName);
    // Never unloaded: libcurl keeps global state (TLS, resolver) that must outlive every handle.
    ~CurlLibrary() = default;
    CurlLibrary(const CurlLibrary&) = delete;
    CurlLibrary& operator=(const CurlLibrary&) = delete;

    bool isLoaded() const { return m_error.isEmpty(); }
    // Why it could not be loaded, for the user; empty when it was.
    const QString& error() const { return m_error; }

    decltype(&curl_global_init) global_init = nullptr;
    decltype(&curl_easy_init) easy_init = nullptr;
    decltype(&curl_easy_cleanup) easy_cleanup = nullptr;
    decltype(&curl_easy_setopt) easy_setopt = nullptr;
    decltype(&curl_easy_getinfo) easy_getinfo = nullptr;
    decltype(&curl_easy_strerror) easy_strerror = nullptr;
    decltype(&curl_multi_init) multi_init = nullptr;
    decltype(&curl_multi_cleanup) multi_cleanup = nullptr;
    decltype(&curl_multi_add_handle) multi_add_handle = nullptr;
    decltype(&curl_multi_remove_handle) multi_remove_handle = nullptr;
    decltype(&curl_multi_perform) multi_perform = nullptr;
    decltype(&curl_multi_poll) multi_poll = nullptr;
    decltype(&curl_multi_info_read) multi_info_read = nullptr;
    decltype(&curl_slist_append) slist_append = nullptr;
    decltype(&curl_slist_free_all) slist_free_all = nullptr;

private:
    QString m_error;
};
