// The one loop that reads a clause, stores it or solves it as a query, and says "Нет" when a
// query fails: for the top level and for consult alike, each a ClauseSource.
#include <new>

#include "toplevel/ReadStoreSolve.h"

namespace korventa {

void Interpreter::readStoreSolve(ClauseSource& source) {
    using Step = LoopStep;
    using Take = LineTake;
    bool keepMark = false;
    uint32_t lineMark = 0;
    while (source.more()) {
        if (!keepMark) {
            store.readingClauses = true;
            store.setPermanent(false);
            lineMark = store.storeMark();
        }
        keepMark = false;
        if (source.freshLines) {
            failOnUndefined = false;
            errorShown = false;
        }
        keyboardQuery = false;
        const TrailMark lineTrail = trailTop;

        const Take take = source.firstLine();
        if (take == Take::End) return;
        if (take == Take::Clause) {
            const Step step = storeOrSolve(source, lineMark, lineTrail);
            if (step == Step::End) return;
            if (step == Step::Retry) {
                keepMark = true;
                continue;
            }
        }
        source.lineDone();
    }
}

LoopStep Interpreter::storeOrSolve(ClauseSource& source, uint32_t lineMark,
                                             TrailMark lineTrail) {
    using Step = LoopStep;
    try {
        startQuery();
        Node* head = readClause();
        if (const Step step = source.afterRead(); step != Step::Go) return step;
        if (source.freshLines) errorShown = false;
        store.readingClauses = false;
        if (!isQuery) {
            store.promoteSince(lineMark);
            if (store.pendingError) takeStoreError();
            addClause(head, head->link, true);  // the reader links the body to the head
            if (!hasError()) {
                if (searchTree) noteClauseNames(head);
                return Step::Go;
            }
            source.clauseRefused();
            return source.afterRefusal();
        }
        pendingText.clear();
        pendingTextStart = 0;
        Frame* queryFrame = nullptr;
        queryFrame = frameInit(queryFrame, nullptr);
        bool solved = false;
        if (!hasError()) {
            if (searchTree) beginTreeQuery(head);
            solved = solve(queryFrame, head);
        }
        const int16_t ended = errorCode;
        bool failed = false;
        if (isError(errorCode)) {
            failed = source.queryFailed();
        } else if (!hasError() && !solved) {
            if (graphicsOn) closeGraphics();
            scr.write("\r\n");
            scr.write(cp("Нет"));
            scr.write("\r\n");
        }
        // The tree after all the query showed; before its storage goes.
        if (searchTree && treeQueries > 0) endTreeQuery(solved, ended);
        store.releaseTo(lineMark);
        if (source.recyclesRetired) recycleRetired();
        return source.queryDone(failed);
    } catch (const std::bad_alloc&) {
        if (!source.catchesRefusal) throw;
        // The machine refused memory (a limit on the address space, or none left): the
        // line ends in error 111 like a heap spent, never in an abort.
        unbindTo(lineTrail);
        solveDepth = 0;
        noBindMode = false;
        store.storingClause = false;
        store.readingClauses = false;
        store.setPermanent(false);
        errorCode = kErrHeapSpent;
        reportError();
        store.releaseTo(lineMark);
        if (source.recyclesRetired) recycleRetired();
        return source.memoryRefused();
    }
}

}  // namespace korventa
