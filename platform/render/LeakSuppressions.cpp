// Under AddressSanitizer, the font stack keeps process-wide caches (fontconfig's
// configuration, Pango's font maps, GLib's type system; SDL's D-Bus session lookup when a window
// opens) that are never freed by design; they
// are not leaks of ours. Every program that renders text links this file through the render
// library, so its leak checker skips them. Add other libraries' lasting caches here rather than
// defining this hook again elsewhere (it may exist only once per program).
// GCC tells of AddressSanitizer with __SANITIZE_ADDRESS__, clang with __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define FL_LEAK_SUPPRESSIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FL_LEAK_SUPPRESSIONS 1
#endif
#endif

#if defined(FL_LEAK_SUPPRESSIONS)
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libpango-1.0.so\n"
           "leak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\n"
           "leak:libharfbuzz.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgdk_pixbuf-2.0.so\n"
           "leak:libcairo.so\n"
           "leak:libdbus-1.so\n";
}
#endif

namespace platform::detail {
// Called by the text and picture code so this file is always linked with them.
void linkLeakSuppressions() {}
}  // namespace platform::detail
