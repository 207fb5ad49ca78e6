// The tokenizer: one token at a time from the character cursor, with the bracket stack that
// tells argument commas from the comma operator, and the classification of names into built-in
// names and operators.
#include <cmath>
#include <cstdlib>

#include "toplevel/Interpreter.h"

namespace korventa {

// Records whether commas directly inside this bracket separate arguments. The depth is raised
// before the test, so on overflow it stays at kMaxBrackets + 1, which is still a valid index of
// bracketIsArgs; readClause sets it back to 0.
void Interpreter::pushBracket(bool isArgs) {
    ++bracketDepth;
    if (bracketDepth > kMaxBrackets) {
        errorCode = kErrBracketsTooDeep;
        return;
    }
    bracketIsArgs[bracketDepth] = isArgs;
}

// An unmatched closing bracket puts the depth back to 0, so that it stays usable as an index of
// bracketIsArgs.
void Interpreter::popBracket() {
    --bracketDepth;
    if (bracketDepth < 0) {
        bracketDepth = 0;
        errorCode = kErrBrackets;
    }
}

// The literal's text is collected as it is scanned and converted once, with correct rounding,
// so that 0.75 or 0.3 are exactly the doubles their digits spell.
// A capital E that begins an exponent: digits, or a sign and digits, follow it.
bool Interpreter::exponentFollows() const {
    // This only looks ahead, so in "2Ex" the E is left to begin a name. In "2E+5", with the cursor
    // on E, inputPos is 2, the sign is inputLine[2] and the digit inputLine[3].
    if (curChar != 'E') return false;
    uint8_t n = peekChar();
    if (isDigit(n)) return true;
    if ((n == '+' || n == '-') && inputPos + 1 < static_cast<int>(inputLine.size()))
        return isDigit(static_cast<uint8_t>(inputLine[inputPos + 1]));
    return false;
}

// Completes a real whose integer digits are already in literal. With fractionFirst the cursor
// stands on the dot; without it the caller must have had true from exponentFollows(), as the E is
// taken unchecked. The cursor ends on the first character behind the number.
void Interpreter::readRealTail(std::string& literal, bool fractionFirst) {
    bool exponent = !fractionFirst;
    if (fractionFirst) {
        literal.push_back('.');
        for (;;) {
            advanceChar();
            if (!isDigit(curChar)) break;
            literal.push_back(static_cast<char>(curChar));
        }
        exponent = exponentFollows();
    }
    if (exponent) {
        literal.push_back('E');
        advanceChar();
        if (curChar == '-' || curChar == '+') {
            literal.push_back(static_cast<char>(curChar));
            advanceChar();
        }
        while (isDigit(curChar)) {
            literal.push_back(static_cast<char>(curChar));
            advanceChar();
        }
    }
    double v = std::strtod(literal.c_str(), nullptr);
    if (!std::isfinite(v)) {
        // Beyond every real the system can hold: refuse the literal rather than carry an
        // infinity into arithmetic.
        errorCode = kErrSyntax;
        v = 0;
    }
    tok.realValue = v;
}

// Classifies by spelling alone; nextToken then looks names and symbols up. Numbers, names, the cut
// and the query sign leave the cursor behind the token, other recognised tokens on their last
// character. TK_OTHER leaves it on the first character, where matchSymbolRun starts.
void Interpreter::scanToken() {
    // The fields not reset here, such as atom and opType, may still hold an earlier token's
    // values, so they are to be read only for kinds that set them.
    tok.kind = TK_OTHER;
    tok.isBuiltin = false;
    tok.code = 0;
    tok.argCount = 0;
    tok.maySpecial = true;
    tok.intValue = 0;
    tok.realValue = 0;
    emptyPair = false;

restart:
    while (curChar == ' ' && lineInputResult == LineInputEnd::Enter) advanceChar();
    if (curChar == ' ') {  // the keyboard gave up: nothing more will come
        errorCode = kErrBadCharacter;
        return;
    }
    tokenColumn = inputPos;
    uint8_t c = curChar;

    if (isDigit(c)) {
        std::string literal(1, static_cast<char>(c));
        // The value wraps at 16 bits and is then taken as signed: 32767 is the largest integer
        // read as written, and 40000 gives -25536. Reals are converted from literal, which keeps
        // all the digits, so 100000.5 is not affected.
        uint16_t v = static_cast<uint16_t>(c - '0');
        advanceChar();
        while (isDigit(curChar)) {
            v = static_cast<uint16_t>(v * 10 + (curChar - '0'));
            literal.push_back(static_cast<char>(curChar));
            advanceChar();
        }
        // Neither test moves the cursor. In "5. " no digit follows the dot, so 5 is an integer and
        // the dot is left to end the clause.
        if (exponentFollows()) {
            tok.kind = TK_REAL;
            readRealTail(literal, false);
        } else if (curChar == '.' && isDigit(peekChar())) {
            tok.kind = TK_REAL;
            readRealTail(literal, true);
        } else {
            tok.kind = TK_INT;
            tok.intValue = static_cast<int16_t>(v);
        }
        return;
    }

    if (isLetter(c)) {
        std::string& name = tok.nameText;
        name.clear();
        while (isLetter(curChar) || isDigit(curChar)) {
            // Characters beyond the limit are dropped but still consumed, so a long plain name is
            // shortened, where a long quoted one is an error.
            if (name.size() < term::kMaxAtomLength) name.push_back(static_cast<char>(curChar));
            advanceChar();
        }
        if (name[0] == '_') {
            // The underscore counts towards the limit of 8: _counter1 and _counter2 both become
            // _counter.
            if (name.size() > static_cast<size_t>(kMaxVarName)) name.resize(kMaxVarName);
            tok.kind = TK_VAR;
        } else {
            tok.kind = TK_ATOM;
            tok.atom = intern(name);
        }
        return;
    }

    switch (c) {
    case '\'': {
        std::string& name = tok.nameText;
        name.clear();
        // A change in this count tells the loop that advanceChar has passed the end of the text,
        // so a missing closing quote cannot keep it running.
        uint32_t ends = endLinesDelivered;
        for (;;) {
            advanceChar();
            if (lineInputResult != LineInputEnd::Enter || endLinesDelivered != ends) {  // input ended inside
                errorCode = lineInputResult != LineInputEnd::Enter ? kErrBadCharacter : kErrNoDotAtEnd;
                return;
            }
            if (curChar == '\'') {
                // A doubled quote stands for one quote in the name: 'it''s' gives it's.
                if (peekChar() == '\'' && !lineEndFlag) {
                    advanceChar();
                } else {
                    break;
                }
            }
            if (name.size() >= term::kMaxAtomLength) {
                errorCode = kErrAtomTooLong;
                return;
            }
            name.push_back(static_cast<char>(curChar));
        }
        // The mark is removed from the name, and nextToken then skips both the built-in and the
        // operator lookup, leaving a plain atom. Quoted names without it are looked up like any
        // other.
        if (!name.empty() && name[0] == '#') {
            name.erase(0, 1);
            tok.maySpecial = false;
        }
        tok.kind = TK_ATOM;
        tok.atom = intern(name);
        // nextToken does not advance after TK_ATOM, so the quote is passed here; for a string it
        // does, and the string case stops on its quote.
        advanceChar();  // past the closing quote
        return;
    }
    case '"': {
        std::string& text = tok.stringText;
        text.clear();
        bool tooLong = false;
        uint32_t ends = endLinesDelivered;
        for (;;) {
            advanceChar();
            if (lineInputResult != LineInputEnd::Enter || endLinesDelivered != ends) {
                errorCode = lineInputResult != LineInputEnd::Enter ? kErrBadCharacter : kErrNoDotAtEnd;
                return;
            }
            if (curChar == '"') {
                if (peekChar() == '"' && !lineEndFlag) {
                    advanceChar();
                } else {
                    break;
                }
            }
            if (text.size() >= static_cast<size_t>(kMaxString)) {
                // Scanning goes on to the closing quote, so that a dot inside the literal is not
                // where readClause's skip after the error stops.
                tooLong = true;
                continue;
            }
            text.push_back(static_cast<char>(curChar));
        }
        if (tooLong) errorCode = kErrStringTooLong;
        tok.kind = TK_STRING;
        return;
    }
    case '(':
        tok.kind = TK_LPAREN;
        // In "f(a,b)" the comma separates arguments; in "(a,b)" nothing callable comes before the
        // bracket, so the comma is left to be matched as an operator.
        pushBracket(prevKind == TK_ATOM || prevKind == TK_FUNCTOR);
        return;
    case ')':
        tok.kind = TK_RPAREN;
        popBracket();
        emptyPair = prevKind == TK_LPAREN;
        return;
    case '[':
        tok.kind = TK_LBRACKET;
        pushBracket(true);
        return;
    case ']':
        tok.kind = TK_RBRACKET;
        popBracket();
        emptyPair = prevKind == TK_LBRACKET;
        return;
    case ',':
        // Level 0 holds arguments too, so the commas between a clause's goals are separators.
        if (bracketIsArgs[bracketDepth]) tok.kind = TK_ARGSEP;
        return;
    case '!':
        advanceChar();
        tok.kind = TK_ATOM;
        tok.atom = cutAtom;
        tok.nameText.assign(1, '!');
        return;
    case '|':
        tok.kind = TK_BAR;
        return;
    case '%':
        if (!lineEndFlag && peekChar() == '%') {
            nextLine();
            goto restart;
        }
        return;
    case ':':
        // Where the neck is not allowed the colon stays TK_OTHER, and nextToken tries it as an
        // operator symbol.
        if (peekChar() == '-' && bracketIsArgs[bracketDepth] && store.readingClauses) {
            advanceChar();
            if (bracketDepth > 0) errorCode = kErrBrackets;
            tok.kind = TK_NECK;
        }
        return;
    case '?':
        // The minus is optional: "?" and "?-" give the same token.
        advanceChar();
        if (curChar == '-') advanceChar();
        tok.kind = TK_QUERY;
        return;
    case '.':
        if (lineEndFlag) return;
        if (peekChar() == ' ') {
            tok.kind = TK_END;
            if (bracketDepth > 0) errorCode = kErrBrackets;
            // For "p(a). q(b)." the dot is in column 5, so p starts at 6 and stops at 7; the text
            // kept is "q(b)." with pendingTextStart 7.
            int p = inputPos + 1;  // 1-based column of the blank after the dot
            int len = static_cast<int>(inputLine.size());
            while (p <= len && inputLine[p - 1] == ' ') ++p;
            // The blank appended to every line is no text of its own, and what follows the dot
            // holds no clause when a line beginning so would be a comment line: a "%" there
            // (one or two) is a comment to the line's end, on the last line as on any other.
            const bool* comments = consultDepth > 0 ? fileCommentSet : commentSet;
            if (p > len || comments[static_cast<uint8_t>(inputLine[p - 1])]) {
                pendingTextStart = 0;
                pendingText.clear();
            } else {
                pendingTextStart = p;
                pendingText = inputLine.substr(p - 1);
                while (!pendingText.empty() && pendingText.back() == ' ') pendingText.pop_back();
                if (pendingText.empty()) pendingTextStart = 0;
            }
            return;
        }
        if (isDigit(peekChar())) {
            tok.kind = TK_REAL;
            // The dot comes first here, so a zero is supplied: ".5" is converted as "0.5".
            std::string literal = "0";
            readRealTail(literal, true);
        }
        return;
    default:
        return;
    }
}

void Interpreter::nextToken() {
    scanToken();
    if (hasError()) return;
    // This must come before the lookups, which change tok.kind: a built-in name scanned as TK_ATOM
    // is already behind the cursor, and advancing for it as a TK_FUNCTOR would lose the character
    // after it.
    switch (tok.kind) {
    case TK_INT: case TK_ATOM: case TK_VAR: case TK_QUERY: case TK_OTHER: case TK_REAL:
        break;
    default:
        advanceChar();
        break;
    }
    if (tok.kind == TK_ATOM && tok.maySpecial) {
        int code = lookupBuiltin(tok.atom);
        if (code) {
            tok.kind = TK_FUNCTOR;
            tok.isBuiltin = true;
            tok.code = static_cast<int16_t>(code);
            // For a built-in opType carries the arity, which readClause passes on to builtinGoal.
            tok.opType = builtins[tok.atom->builtinSlot].arity;
            // Names in the rest of this clause are then no longer looked up as operators, so an
            // operator's name can be an argument of op; readClause turns the lookup on again.
            if (tok.atom == opAtom || tok.atom == opRuAtom) operatorsOn = false;
        } else if (operatorsOn) {
            int entry = findOperator(tok.atom);
            if (entry) applyOperator(entry);
        }
    } else if (tok.kind == TK_OTHER) {
        int entry = matchSymbolRun();
        if (entry) applyOperator(entry);
    }
    // Stored after the lookups, so that scanToken sees a built-in before "(" as TK_FUNCTOR and an
    // operator as TK_OPERATOR, which decides what commas in that bracket mean.
    prevKind = tok.kind;
    if (tok.kind == TK_OTHER) {
        advanceChar();
        errorCode = kErrBadCharacter;
        return;
    }
    // Reached only by tokens that were recognised: scan errors and bad characters return earlier,
    // so the watch is not told of them.
    if (tokenWatch) tokenWatch->tokenRead(*this);
}

}  // namespace korventa
