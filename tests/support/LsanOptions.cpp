// The leak checker reads its suppressions from one file, tests/lsan.supp, in every test and fuzz
// target of the sanitizer build, however it is started (CTest, scripts/test.sh, by hand).

extern "C" const char* __lsan_default_options() {
    return "suppressions=" MRV_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
