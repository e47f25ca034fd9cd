#pragma once

#include <QString>

#include <curl/curl.h>

// The few libcurl calls the updater makes, reached through libcurl loaded on first use. Linked at load time,
// libcurl and what it brings (TLS, Kerberos, LDAP, SSH: some twenty libraries) would be mapped and relocated
// at every start, although most runs never fetch a file.
struct CurlLibrary {
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_reset) easyReset = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;

    // Loads libcurl and initialises it, once for the process; call it on the GUI thread, before any other
    // thread uses libcurl. Null when it cannot be loaded; `error` then says why.
    static const CurlLibrary* get(QString* error);
};
