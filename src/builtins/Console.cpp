// Console output built-ins: terms and line ends to the current output stream.
#include "toplevel/Interpreter.h"

namespace korventa {

void Interpreter::builtinConsole(int code, Activation&) {
    switch (code) {
    case 16:
        writeTerm(goalArg1);
        break;
    case 13:
        outLineEnd();
        break;
    default:
        errorCode = 777;
        break;
    }
}

}  // namespace korventa
