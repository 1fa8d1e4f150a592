// The leak checker reads its suppressions from one file, tests/lsan.supp, in every test and fuzz
// target of the sanitizer build, however it is started (CTest, scripts/test.sh, by hand).

extern "C" const char* __lsan_default_options() {
    return "suppressions=" MRV_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

// The leak checker's thread walk reads the dynamic TLS blocks it saw handed out; Mesa's
// rasterizer, loaded by dlopen, leaves it a bogus block on some runs and the walk then crashes
// after every test has passed. Those blocks belong to libraries whose leaks are suppressed.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0";
}
