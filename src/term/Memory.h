// The run's memory: the term store with its registries, the atom table on it, and the atoms
// and the node that the reader, the engine and the writer test by address.
#pragma once
#include "term/Atoms.h"
#include "term/Node.h"
#include "term/Store.h"

namespace korventa::term {

struct Memory {
    // Its share of a fresh run: the store emptied and filled permanently, no atom. The atoms
    // tested by address are made afresh by the run object, in the order of its tables.
    void startRun() {
        store.resetAll();
        store.setPermanent(true);
        store.readingClauses = false;
        store.storingClause = false;
        atoms.reset();
    }

    Store store;           // nodes and frames, their registries and arenas
    AtomTable atoms{store};  // every name the run has read or made

    // ---- atoms tested directly --------------------------------------------------------------
    Atom* dotAtom = nullptr;     // "."
    Atom* barAtom = nullptr;     // "! ": the list-tail separator while a list is read
    Atom* spaceAtom = nullptr;   // " "
    Atom* cutAtom = nullptr;     // "!"
    Atom* callAtom = nullptr;    // "call"
    Atom* callRuAtom = nullptr;  // "ВЫП"
    Atom* commaAtom = nullptr;   // ", "
    Atom* opAtom = nullptr;      // "op": reading it turns name operators off
    Atom* opRuAtom = nullptr;    // "ОПЕР": the same
    Node* emptyList = nullptr;   // the shared "." structure without arguments
};

}  // namespace korventa::term
