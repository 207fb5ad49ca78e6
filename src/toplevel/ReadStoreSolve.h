// The read-store-solve loop's view of where its clauses come from: the top level's (the
// negation clauses, the editor's text, then the keyboard) or a consulted file's. The loop does
// what is the same for both; what the system does differently for them is asked of the source.
#pragma once

#include "toplevel/Interpreter.h"

namespace korventa {

// What the loop does after a step.
enum class LoopStep : uint8_t {
    Go,     // on to the next step, or the next clause
    Retry,  // the next clause, keeping the store's mark of this one (its line is read anew)
    End,    // the loop ends; the source holds its outcome
};

// How the first line of a clause was taken.
enum class LineTake : uint8_t {
    Clause,  // handed to the reader: a clause or a query begins on it
    Skip,    // a line that holds none
    End,     // the loop ends; the source holds its outcome
};

// A run's program text line by line, as every source that reads it as a run does takes it: the
// four clauses that define negation, then the editor's lines (blank and comment lines skipped,
// a switched-on comment marker read as a blank).
struct ProgramTextLines {
    int negationRead = 0;  // negation clauses handed out so far

    // The next line into `line`: Clause or Skip; End once the text is used up, where the
    // source's own lines follow (the keyboard's, a check's query).
    LineTake next(Interpreter& in, std::string& line);
};

struct ClauseSource {
    virtual ~ClauseSource() = default;

    // Whether another clause may follow; checked before each one.
    virtual bool more() = 0;
    // Hands the reader the first line of the next clause.
    virtual LineTake firstLine() = 0;
    // After the reader: a stop code or an error it left in errorCode.
    virtual LoopStep afterRead() = 0;
    // A clause the store refused (its error in errorCode).
    virtual void clauseRefused() = 0;
    // After a refused clause: whether the loop goes on. The store stays full, so a source that
    // reads on would have every clause after it refused in turn.
    virtual LoopStep afterRefusal() { return LoopStep::Go; }
    // A query ended in an error (in errorCode, below kStopQueryDone): reports it and says whether
    // the loop ends once the query's store is released.
    virtual bool queryFailed() = 0;
    // After a query's store is released; `failed`: what queryFailed said.
    virtual LoopStep queryDone(bool failed) = 0;
    // The machine refused memory and the line ended in error 111, reported.
    virtual LoopStep memoryRefused() = 0;
    // After each line, also one that held no clause; not after a Retry.
    virtual void lineDone() {}

    // Each line starts a query afresh (failOnUndefined and errorShown cleared), and a query's
    // error already reported where it occurred is not reported again.
    bool freshLines = false;
    // Removed clauses kept for the queries that still used them are released after each query.
    bool recyclesRetired = false;
    // A refusal of memory ends the line here; otherwise it passes on to the caller.
    bool catchesRefusal = false;
};

}  // namespace korventa
