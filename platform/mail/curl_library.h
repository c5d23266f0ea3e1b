#pragma once
// The mail library (libcurl), loaded when the first message goes by SMTP:
// a run that sends no mail never maps it and the secure-transport libraries
// it brings. Only the calls the SMTP sender makes are bound.
#include <curl/curl.h>

#include <string>

namespace kz::mail {

struct CurlLibrary {
    CURL* (*easyInit)();
    CURLcode (*easySetopt)(CURL*, CURLoption, ...);
    CURLcode (*easyPerform)(CURL*);
    void (*easyCleanup)(CURL*);
    const char* (*easyStrerror)(CURLcode);
    curl_slist* (*slistAppend)(curl_slist*, const char*);
    void (*slistFreeAll)(curl_slist*);
};

// The library's calls, loaded on the first use and kept for the program's
// life; null when it cannot be loaded (the reason in *error).
const CurlLibrary* curlLibrary(std::string* error = nullptr);

}  // namespace kz::mail
