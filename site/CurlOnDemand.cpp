// libcurl is loaded on the first fetch instead of at program start. Linked the usual way, it and the TLS,
// Kerberos and directory libraries it depends on are mapped, relocated and initialised before main runs,
// which holds up the window's first paint by several milliseconds; the window only fetches once it shows.
// These are the curl functions the site client calls: each forwards to the library, loading it on first use.
#define CURL_DISABLE_TYPECHECK  // plain declarations, so the definitions below match them
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <string>

#include "site/Errors.h"

namespace {

constexpr const char* kLibrary = "libcurl.so.4";

// Throws FetchError when the library cannot be loaded; the next call tries again.
void* Library()
{
    static void* const handle = [] {
        void* loaded = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
        if (loaded == nullptr) {
            const char* why = dlerror();
            throw quenlix::FetchError(std::string("cannot load ") + kLibrary + ": " + (why ? why : "unknown error"));
        }
        return loaded;
    }();
    return handle;
}

template <class Function>
Function* Real(const char* name)
{
    void* symbol = dlsym(Library(), name);
    if (symbol == nullptr) {
        throw quenlix::FetchError(std::string(kLibrary) + " has no " + name);
    }
    return reinterpret_cast<Function*>(symbol);
}

// Every value curl_easy_setopt and curl_easy_getinfo take (long, curl_off_t, a pointer to data or to a function)
// is passed the same way as a pointer, so one pointer-sized value forwards any of them.
static_assert(sizeof(long) == sizeof(void*) && sizeof(curl_off_t) == sizeof(void*));

}  // namespace

#define QUENLIX_REAL(name) static auto* const real = Real<decltype(::name)>(#name)

extern "C" {

CURLcode curl_global_init(long flags)
{
    QUENLIX_REAL(curl_global_init);
    return real(flags);
}

CURL* curl_easy_init(void)
{
    QUENLIX_REAL(curl_easy_init);
    return real();
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...)
{
    va_list arguments;
    va_start(arguments, option);
    void* value = va_arg(arguments, void*);
    va_end(arguments);
    QUENLIX_REAL(curl_easy_setopt);
    return real(curl, option, value);
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...)
{
    va_list arguments;
    va_start(arguments, info);
    void* value = va_arg(arguments, void*);
    va_end(arguments);
    QUENLIX_REAL(curl_easy_getinfo);
    return real(curl, info, value);
}

void curl_easy_cleanup(CURL* curl)
{
    QUENLIX_REAL(curl_easy_cleanup);
    real(curl);
}

const char* curl_easy_strerror(CURLcode code)
{
    QUENLIX_REAL(curl_easy_strerror);
    return real(code);
}

void curl_free(void* pointer)
{
    QUENLIX_REAL(curl_free);
    real(pointer);
}

CURLM* curl_multi_init(void)
{
    QUENLIX_REAL(curl_multi_init);
    return real();
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl)
{
    QUENLIX_REAL(curl_multi_add_handle);
    return real(multi, curl);
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl)
{
    QUENLIX_REAL(curl_multi_remove_handle);
    return real(multi, curl);
}

CURLMcode curl_multi_perform(CURLM* multi, int* running)
{
    QUENLIX_REAL(curl_multi_perform);
    return real(multi, running);
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extraFds[], unsigned int extraCount, int timeoutMs,
                          int* ready)
{
    QUENLIX_REAL(curl_multi_poll);
    return real(multi, extraFds, extraCount, timeoutMs, ready);
}

CURLMcode curl_multi_wakeup(CURLM* multi)
{
    QUENLIX_REAL(curl_multi_wakeup);
    return real(multi);
}

CURLMcode curl_multi_cleanup(CURLM* multi)
{
    QUENLIX_REAL(curl_multi_cleanup);
    return real(multi);
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued)
{
    QUENLIX_REAL(curl_multi_info_read);
    return real(multi, queued);
}

const char* curl_multi_strerror(CURLMcode code)
{
    QUENLIX_REAL(curl_multi_strerror);
    return real(code);
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text)
{
    QUENLIX_REAL(curl_slist_append);
    return real(list, text);
}

void curl_slist_free_all(struct curl_slist* list)
{
    QUENLIX_REAL(curl_slist_free_all);
    real(list);
}

CURLU* curl_url(void)
{
    QUENLIX_REAL(curl_url);
    return real();
}

void curl_url_cleanup(CURLU* url)
{
    QUENLIX_REAL(curl_url_cleanup);
    real(url);
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** value, unsigned int flags)
{
    QUENLIX_REAL(curl_url_get);
    return real(url, part, value, flags);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* value, unsigned int flags)
{
    QUENLIX_REAL(curl_url_set);
    return real(url, part, value, flags);
}

}  // extern "C"
