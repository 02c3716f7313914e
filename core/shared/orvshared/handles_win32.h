// Owners of the Windows handles that the project holds, one type per kind of handle. Each
// releases its handle on every way out, exceptions included.
#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

struct RegistryKeyClose {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
// An open registry key, closed by its owner.
using UniqueHkey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegistryKeyClose>;

struct ModuleFree {
    void operator()(HMODULE module) const { FreeLibrary(module); }
};
// A module loaded with LoadLibraryEx, freed by its owner.
using UniqueModule = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleFree>;

struct LocalMemoryFree {
    void operator()(void* memory) const { LocalFree(memory); }
};
// Memory that the system allocated with LocalAlloc for the caller (FormatMessage's buffer, a
// security descriptor), freed by its owner.
template <typename T>
using UniqueLocal = std::unique_ptr<T, LocalMemoryFree>;
