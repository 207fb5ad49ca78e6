// A library opened when a display first needs it rather than when the program starts: the
// window's and the terminal pictures' libraries bring dozens of others with them, which the
// dynamic loader would otherwise bind at every start, also for the runs that never draw; and
// where one of them is not installed, the program still runs, without that display.
#pragma once
#include <string>

namespace korventa::platform {

class SharedLibrary {
public:
    // Opens the library `soname` with all its symbols bound, so that a broken installation
    // fails here and not at some later call. False, with the reason, when it cannot be loaded.
    // The library stays loaded to the end of the run: the graphics libraries start threads and
    // load drivers of their own and are not meant to be unloaded.
    bool open(const char* soname, std::string* why);

    // Points `fn` at the library's function `name` (found in the library or in the libraries
    // it depends on); false, with the reason, when there is none.
    template <class F>
    bool bind(F*& fn, const char* name, std::string* why) {
        void* p = symbol(name, why);
        fn = reinterpret_cast<F*>(p);
        return p != nullptr;
    }

private:
    void* symbol(const char* name, std::string* why);

    std::string soname_;
    void* handle_ = nullptr;
};

}  // namespace korventa::platform
