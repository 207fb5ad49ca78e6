// The bounds of the calling thread's stack, for the interpreter's watch on its depth (error 199
// before the machine's own overflow).
#pragma once

namespace korventa::platform {

// The lowest address of the calling thread's stack, whatever the limit of the shell that started
// the program; nil where the system does not tell it.
const void* threadStackBottom();

}  // namespace korventa::platform
