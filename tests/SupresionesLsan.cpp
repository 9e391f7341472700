// Leak checking in the sanitized test build: what OpenSSL keeps for the life of the process once its providers
// are loaded (the default and legacy providers of platform/crypto, loaded once and never unloaded, and the
// library's own tables the legacy module fills when it is opened) is not a leak of ours, nor are the caches of the
// window system's font and bus libraries that Qt Gui loads. Everything else still reports, so a real leak stands
// out. This is the one definition of every test program.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:OSSL_PROVIDER_load\n"
           "leak:ossl_provider_activate\n"
           "leak:ossl_provider_new\n"
           "leak:legacy.so\n"
           "leak:libfontconfig\n"
           "leak:libdbus\n";
}
