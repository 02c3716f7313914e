// Symbol visibility of the core services library.
#pragma once

#if defined(_WIN32)
#if defined(ORVCORE_BUILDING)
#define ORVCORE_API __declspec(dllexport)
#elif defined(ORVCORE_STATIC) || defined(__GNUC__)
// mingw-w64 links to the DLL through its import library without dllimport (data through
// its pseudo-relocations). Users of the library then name plain symbols, which lets the unit
// tests link a double of the library in its place.
#define ORVCORE_API
#else
#define ORVCORE_API __declspec(dllimport)
#endif
#else
#define ORVCORE_API __attribute__((visibility("default")))
#endif

// The project's own helpers are in namespace orvcore; their global names of library versions
// before 1.1 stay for programs built with them, and warn. ORVCORE_NO_DEPRECATION_WARNINGS
// silences that for a program not yet moved to the new names.
#if defined(ORVCORE_NO_DEPRECATION_WARNINGS)
#define ORVCORE_DEPRECATED(hint)
#else
#define ORVCORE_DEPRECATED(hint) [[deprecated(hint)]]
#endif
