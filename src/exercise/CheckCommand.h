// The command line's check: korventa --check EXERCISE [PROGRAM | FOLDER ...] [options].
#pragma once

namespace korventa::exercise {

// The words after --check. The exit status: 0 when every test passes, 1 when any fails, 2 for
// an exercise or a program file that cannot be used (or a bad command line).
int runCheckCommand(int argc, char** argv);

}  // namespace korventa::exercise
