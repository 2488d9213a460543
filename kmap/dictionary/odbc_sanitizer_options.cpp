// Linked into the native programs that use the dictionary's database, not into
// the library: these hooks belong to a program. The ODBC drivers keep
// allocations for the life of the process and are unloaded before the leak
// check; only a full unwind finds them in the stack, so that their own leaks
// can be told from ours. Only the drivers are suppressed: a leak whose stack
// merely passes through the driver manager (libodbc, libodbcinst), as every
// ODBC call of ours does, is still reported.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libsqlite3odbc.so\nleak:psqlodbcw.so\nleak:psqlodbca.so\n";
}
