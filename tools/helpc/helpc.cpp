// korventa-helpc SOURCE OUTPUT: compiles the help source (UTF-8 text) into the help file.
// Every fault is reported as "SOURCE:LINE: message" and the exit status is 1, so that a broken
// link or an overlong page fails the build; OUTPUT is then left as it was. The file is written
// beside OUTPUT first and moved into place, so a reader never sees half a help file.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "ide/HelpCompiler.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: korventa-helpc SOURCE OUTPUT\n";
        return 2;
    }
    const std::string source = argv[1], output = argv[2];
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::cerr << source << ": cannot be read\n";
        return 1;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto result = korventa::ide::compileHelp(text);
    for (const std::string& e : result.errors) std::cerr << source << ":" << e << "\n";
    if (!result.errors.empty()) return 1;

    const std::string temp = output + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(result.bytes.data(), static_cast<std::streamsize>(result.bytes.size()));
        out.close();
        if (!out) {
            std::cerr << temp << ": cannot be written\n";
            std::remove(temp.c_str());
            return 1;
        }
    }
    if (std::rename(temp.c_str(), output.c_str()) != 0) {
        std::cerr << output << ": cannot be replaced\n";
        std::remove(temp.c_str());
        return 1;
    }
    return 0;
}
