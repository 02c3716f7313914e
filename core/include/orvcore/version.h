// The version of the core services library. The macros give the version a program was built
// against; orvcore::version() gives that of the library it runs with, which may be a later 1.x.
//
// The ABI of liborvcore.so.1 (orvcore.dll): a program built against 1.x runs with every later 1.x.
// Part of it, with their size and the order and types of their data members, as compiled into
// the programs: CoreString, ComponentContext, ProductMessage, CoreMessageSource,
// DefaultLogonStore, DefaultLogon, StoreResult, SecretString; and every exported function and
// variable with its signature and symbol version (ORVCORE_1, ORVCORE_1.1,
// ORVCORE_1.2).
// What a 1.x may change: add functions (in a new symbol version), add non-virtual member
// functions, change what a function does within what its comment promises, change Vault (only
// ever reached through DefaultLogonStore's pointer) and everything outside include/orvcore.
// What needs a new SONAME: a data member added, removed, reordered or retyped in one of those
// classes, a virtual function, a changed signature, a removed export that a program can reach.
// A private non-virtual member function that no inline code of a 1.x header ever called is
// reached by no program, and leaves the exports without one (DefaultLogonStore::vault() of 1.0,
// gone in 1.1).
#pragma once

#include "orvcore/export.h"

#define ORVCORE_VERSION_MAJOR 1
#define ORVCORE_VERSION_MINOR 2
#define ORVCORE_VERSION_PATCH 0
#define ORVCORE_VERSION_STRING "1.2.0"
// One number that grows with every release: MAJOR * 10000 + MINOR * 100 + PATCH.
#define ORVCORE_VERSION \
    (ORVCORE_VERSION_MAJOR * 10000 + ORVCORE_VERSION_MINOR * 100 + ORVCORE_VERSION_PATCH)

namespace orvcore {

// "MAJOR.MINOR.PATCH" of the library loaded, as ORVCORE_VERSION_STRING was when it was built.
// Available from library version 1.1.0 on.
ORVCORE_API const char* version();

}  // namespace orvcore
