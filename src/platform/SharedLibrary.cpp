/*
 * Loads a shared library at run time and finds its functions by name, reporting failures as text.
 */
#include "platform/SharedLibrary.h"

#include <dlfcn.h>

namespace korventa::platform {

bool SharedLibrary::open(const char* soname, std::string* why) {
    soname_ = soname;
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!handle_ && why) {
        // A second dlerror() call would return null, so the result is kept.
        const char* error = dlerror();
        *why = error ? error : soname_ + ": cannot be loaded";
    }
    return handle_ != nullptr;
}

void* SharedLibrary::symbol(const char* name, std::string* why) {
    // With glibc, dlsym on a null handle would search the program's global symbols instead.
    void* p = handle_ ? dlsym(handle_, name) : nullptr;
    if (!p && why) *why = soname_ + " has no function " + name;
    return p;
}

}  // namespace korventa::platform
