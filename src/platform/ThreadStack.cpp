/*
 * Asks Emscripten's stack call or the thread's pthread attributes for the stack's low end.
 */
#include "platform/ThreadStack.h"

#ifdef __EMSCRIPTEN__
#include <emscripten/stack.h>
#else
#include <pthread.h>
#endif

#include <cstddef>

namespace korventa::platform {

const void* threadStackBottom() {
#ifdef __EMSCRIPTEN__
    return reinterpret_cast<const void*>(emscripten_stack_get_end());
#else
    pthread_attr_t self;
    void* lowest = nullptr;
    size_t size = 0;
    // If this fails, lowest stays null and the unfilled attributes are not touched.
    if (pthread_getattr_np(pthread_self(), &self) == 0) {
        pthread_attr_getstack(&self, &lowest, &size);
        pthread_attr_destroy(&self);
    }
    return lowest;
#endif
}

}  // namespace korventa::platform
