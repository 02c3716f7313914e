# The wineserver of a test prefix (sourced, not run): every function works on $WINEPREFIX.
#
# A server left to itself shuts the prefix's own processes down each time the last program ends,
# and a program that starts just then now and then loses its connection ("wine client error ...
# Connection reset by peer") and ends with exit code 1 before it has run. The tests therefore
# keep one server running until they stop it.

# Keeps one wineserver running in the prefix until it is stopped; a server already running stays
# as it is. The prefix's own processes (services, devices, desktop) then live as long as the
# server. They are started here, with no terminal or pipe of ours: started by a test's first
# program, they would hold its output pipe open, and a reader of it (ctest, $(...)) would wait
# for good.
orv_wine_keep_server() {
    wineserver -p 2>/dev/null || true
    wine cmd /c exit </dev/null >/dev/null 2>&1
}

# Stops the prefix's wineserver and its programs, and waits until it has ended, which writes the
# registry to the hive files (system.reg, user.reg).
orv_wine_stop() {
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
}

# Writes the registry to the hive files and keeps a server running again.
orv_wine_flush() {
    orv_wine_stop
    orv_wine_keep_server
}
