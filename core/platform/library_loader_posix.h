// Loading a client library with dlopen when a vault first needs it, never at start-up: the usage
// text and the provider listing must not pay for loading and initialising it, and a machine
// without it still runs every other command. Each vault fills its own table of function pointers
// through a Loader and does its own set-up; the library is never unloaded.
#pragma once

#include <dlfcn.h>

#include <mutex>
#include <string>

namespace library_loader {

class Loader {
public:
    // `what` names the library for the user ("the GnuPG library"), `file` is its soname and
    // `package` the Debian package that holds it.
    Loader(const char* what, const char* file, const char* package)
        : what_(what), file_(file), package_(package) {}

    // Opens the library, with lazy binding: its own calls are bound as they are first made.
    bool open() {
        handle_ = dlopen(file_, RTLD_LAZY | RTLD_LOCAL);
        if (handle_ != nullptr) return true;
        const char* detail = dlerror();
        failure_ = std::string(what_) + " " + file_ + " could not be loaded (" +
                   (detail != nullptr ? detail : "not found") + "); install it (Debian package " +
                   package_ + ").";
        return false;
    }

    // Looks up `name` into `slot` (a pointer of the function's own type). dlsym on the library's
    // handle also finds the libraries it depends on.
    template <typename Function>
    bool find(Function& slot, const char* name) {
        slot = reinterpret_cast<Function>(dlsym(handle_, name));
        if (slot != nullptr) return true;
        failure_ = std::string(what_) + " " + file_ + " lacks the function " + name +
                   "; install a current " + package_ + ".";
        return false;
    }

    // A failure of the vault's own set-up, after the library was loaded.
    void fail(std::string reason) { failure_ = std::move(reason); }
    const std::string& failure() const { return failure_; }

private:
    const char* what_;
    const char* file_;
    const char* package_;
    void* handle_ = nullptr;
    std::string failure_;
};

// Runs `load` (which takes a Loader and returns nothing) once per process, with a Loader for the
// library; every call returns the same outcome: empty on success, else the reason.
template <typename Load>
std::string loadOnce(std::once_flag& once, std::string& failure, const char* what, const char* file,
                     const char* package, Load load) {
    std::call_once(once, [&] {
        Loader loader(what, file, package);
        if (loader.open()) load(loader);
        failure = loader.failure();
    });
    return failure;
}

}  // namespace library_loader
