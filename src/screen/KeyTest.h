// `korventa --keytest`: a screen for users to check their terminal. It draws a menu, a message
// box and an input box, and names every key pressed as the system sees it (its DOS code and
// name, and the bytes the terminal sent), ticking off the keys that the environment uses.
#pragma once

namespace korventa::screen {

// Runs until the user leaves; the exit status for main (1 when there is no terminal).
int runKeyTest();

}  // namespace korventa::screen
