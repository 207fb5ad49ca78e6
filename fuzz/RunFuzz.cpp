// A whole run: the input is program text, then a zero byte, then the keys typed. Every run
// stops after a fixed number of unifications at the latest.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    size_t split = input.find('\0');
    std::string program = input.substr(0, split);
    std::string keys = split == std::string::npos ? std::string() : input.substr(split + 1);
    korventa::fuzzing::runProgram(program, keys, 20000);
    return 0;
}
