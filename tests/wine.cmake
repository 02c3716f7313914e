# The tests of the Windows build under Wine (included from e2e.cmake on Windows).
