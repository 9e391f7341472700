// Leak checking in the sanitized test build: what OpenSSL keeps for the life of the process once its providers
// are loaded (the default and legacy providers of platform/crypto, loaded once and never unloaded, and the
// library's own tables the legacy module fills when it is opened) is not a leak of ours. Everything else still
// reports, so a real leak stands out.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:OSSL_PROVIDER_load\n"
           "leak:ossl_provider_activate\n"
           "leak:ossl_provider_new\n"
           "leak:legacy.so\n";
}
