// The answer to a query whose goals are all proved: its variables and their values, the count
// of inferences, and then how the search goes on: stop after a query without variables, go on
// at once when every answer is shown, else ask the user (";" asks for the next answer).
#include "toplevel/Interpreter.h"

namespace korventa {

void showAnswer(Interpreter& in, Frame* last) {
    output::Console& scr = in.scr;
    if (in.queryVarCount == 0 && !in.answerShown) {
        scr.write("\r\n");
        in.outText(cp(" Да"));
        in.outLineEnd();
        scr.write(std::to_string(in.inferences));
        scr.write(cp(" логических выводов"));
        scr.write("\r\n");
    } else {
        scr.write("\r\n");
        for (int i = 1; i <= in.queryVarCount && !in.hasError(); ++i) {
            const std::string& name = in.varNames[i];
            if (name.size() < 8) in.outText(std::string(8 - name.size(), ' '));
            in.outText(name);
            in.outText(" = ");
            in.writeTerm(last->slots[i - 1]);
            in.outLineEnd();
        }
        in.answerShown = true;
        in.outLineEnd();
        scr.write(std::to_string(in.inferences));
        scr.write(cp(" логических выводов"));
        scr.write("\r\n");
    }
    if (in.hasError()) return;
    if (in.queryVarCount == 0) {
        in.successFlag = true;
        in.errorCode = kStopQueryDone;
        return;
    }
    if (in.allSolutions) {
        in.successFlag = false;
        return;
    }
    scr.flushSink();
    platform::KeyCode k = in.kbd.readKeyCode();
    uint8_t ch = platform::keyChar(k);
    if (ch == 3) {
        in.errorCode = kStopCtrlC;
    } else if (ch == 0) {
        in.errorCode = platform::keyScan(k) == platform::keyScan(kKeyF10) ? kStopF10 : kStopQueryDone;
    } else if (ch != ';' && in.keyBeginsNextQuery && keyboardAcceptable(ch)) {
        in.carriedKey = ch;  // written when the prompt takes it, after "?-"
        in.successFlag = true;
        in.errorCode = kStopQueryDone;
    } else {
        scr.write(std::string_view(reinterpret_cast<const char*>(&ch), 1));
        in.successFlag = ch != ';';
        if (ch != ';') in.errorCode = kStopQueryDone;
    }
}

}  // namespace korventa
