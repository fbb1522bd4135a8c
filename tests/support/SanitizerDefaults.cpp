// Leak-checker suppressions for system libraries that the program cannot free
// (the same list as tests/lsan.supp), built into the test program so that they
// hold however the test is started.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n"
           "leak:libdbus\n"
           "leak:libglib\n"
           "leak:libQt6Gui\n"
           "leak:libQt6Core\n"
           "leak:libQt6Widgets\n"
           "leak:libX11\n"
           "leak:libxcb\n";
}
